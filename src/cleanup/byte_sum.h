#pragma once

// Byte totals over lists that come from files and callers we do not control: a
// hand-edited history or a tool's odd answer can hold values near the 64-bit limits,
// and a wrapped total would be a plainly wrong figure, so sums stop at the limits.

#include <cstdint>
#include <limits>

namespace korvane {

inline std::int64_t addBytes(std::int64_t sum, std::int64_t bytes) {
    std::int64_t result = 0;
    if (!__builtin_add_overflow(sum, bytes, &result)) return result;
    return bytes > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

inline std::int64_t subtractBytes(std::int64_t minuend, std::int64_t subtrahend) {
    std::int64_t result = 0;
    if (!__builtin_sub_overflow(minuend, subtrahend, &result)) return result;
    return subtrahend < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

}  // namespace korvane
