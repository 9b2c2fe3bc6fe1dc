#pragma once

// Runs body(i) for every i in [0, count) on up to one thread per processor, the calling
// thread included, and returns when every iteration has returned. Iterations are
// handed out one at a time in index order; the order in which they finish is not
// defined. The body must not throw.

#include <cstddef>
#include <functional>

namespace korvane {

void concurrentPerform(std::size_t count, const std::function<void(std::size_t)>& body);

// The number of threads such a loop uses: the processor count, at least 1.
unsigned concurrentWidth();

// Lowers the calling thread's scheduling priority by 10 nice steps, once per thread. For
// threads that only ever run background work, such as a shared pool's: Linux keeps a nice
// value per thread, an unprivileged thread cannot raise it again, and the threads a
// lowered thread starts inherit it.
void lowerThisThreadPriority();

// Runs `work` on a thread of its own below the normal scheduling priority and returns
// when it has; the threads it starts inherit that priority, and what it throws is thrown
// here. For background work whose many threads would otherwise keep the user's window
// waiting for a processor.
void runBelowNormalPriority(const std::function<void()>& work);

}  // namespace korvane
