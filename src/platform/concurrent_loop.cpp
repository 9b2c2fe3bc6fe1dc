#include "platform/concurrent_loop.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace korvane {

unsigned concurrentWidth() {
    return std::max(1u, std::thread::hardware_concurrency());
}

void concurrentPerform(std::size_t count, const std::function<void(std::size_t)>& body) {
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) body(i);
    };
    const std::size_t helpers = std::min<std::size_t>(concurrentWidth(), count) - (count > 0 ? 1 : 0);
    std::vector<std::jthread> threads;
    threads.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i) threads.emplace_back(work);
    work();
}

}  // namespace korvane
