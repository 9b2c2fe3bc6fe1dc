#pragma once

// The process's environment is one array that setenv() may move and free while another
// thread walks it. Korvane changes its environment only while it is one thread (libvips'
// install folder is named before main, so that libvips finds it and leaves the environment
// alone), but a library may still change it later; so a walk of the whole array and every
// start of such a library hold this lock. A single getenv() takes no lock: nothing may
// change the environment once threads run.

#include <mutex>

namespace korvane {

std::mutex& environmentLock();

}  // namespace korvane
