#pragma once

// Adding byte counts without wrapping. Sizes come from the disk and from saved files,
// and a damaged file or an odd file system must not turn a total negative: a sum that
// would pass the largest 64-bit value stays at that value.

#include <cstdint>
#include <limits>

namespace korvane {

// The most bytes one file or one folder's own files may claim in a saved index. No file
// system holds an exbibyte in one folder; a value beyond it marks the file as damaged.
inline constexpr std::int64_t largestPlausibleBytes = std::int64_t{1} << 60;

inline std::int64_t addBytes(std::int64_t sum, std::int64_t bytes) {
    std::int64_t result = 0;
    if (!__builtin_add_overflow(sum, bytes, &result)) return result;
    return bytes > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

}  // namespace korvane
