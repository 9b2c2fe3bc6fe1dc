/*
 * Spreads loop indices over threads and runs work below normal priority. Every thread started here
 * is a std::jthread, which joins before the function returns.
 */
#include "platform/concurrent_loop.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <thread>
#include <vector>

namespace korvane {

unsigned concurrentWidth() {
    return std::max(1u, std::thread::hardware_concurrency());
}

void concurrentPerform(std::size_t count, const std::function<void(std::size_t)>& body) {
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // Each thread claims the next index until it gets one at or past count; the shared counter
        // keeps any index from running twice.
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) body(i);
    };
    // The caller is one of the workers: with 8 processors and a count of 3 it starts 2 helpers,
    // and with a count of 0 it starts none.
    const std::size_t helpers = std::min<std::size_t>(concurrentWidth(), count) - (count > 0 ? 1 : 0);
    std::vector<std::jthread> threads;
    threads.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i) threads.emplace_back(work);
    work();
}

void lowerThisThreadPriority() {
    thread_local bool lowered = false;
    if (lowered) return;
    lowered = true;
    // Should the system refuse, the thread simply stays at its priority.
    const auto self = static_cast<id_t>(::gettid());
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, self);
    // 19 is the lowest priority, so a thread already at nice 15 goes to 19, not 25.
    if (errno == 0) ::setpriority(PRIO_PROCESS, self, std::min(nice + 10, 19));
}

void runBelowNormalPriority(const std::function<void()>& work) {
    std::exception_ptr failure;
    {
        std::jthread thread([&] {
            lowerThisThreadPriority();
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        });
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace korvane
