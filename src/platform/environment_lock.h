#pragma once

// The process's environment is one array that setenv() may move and free while another
// thread walks it. Korvane never changes its environment once it runs, but a library may
// (libvips names its install folder in it when it starts), so a walk of the whole array
// and every call into such a library hold this lock.

#include <mutex>

namespace korvane {

std::mutex& environmentLock();

}  // namespace korvane
