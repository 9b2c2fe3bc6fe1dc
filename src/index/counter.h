#pragma once

// The running totals of one walk, shared by its workers for progress reports.

#include <cstdint>
#include <mutex>

namespace korvane {

class Counter {
public:
    std::mutex lock;
    std::int64_t files = 0;
    std::int64_t bytes = 0;
};

}  // namespace korvane
