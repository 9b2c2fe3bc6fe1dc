#include "index/file_entry.h"

#include <cmath>

namespace korvane {

std::int32_t FileEntry::day(std::optional<Date> date) {
    const double seconds = date.value_or(Date::distantPast()).secondsSinceReference;
    const double days = std::floor(seconds / 86400.0);
    // The comparisons also catch a NaN date, which lands on the lower bound.
    if (days > 1'000'000.0) return 1'000'000;
    if (!(days > -1'000'000.0)) return -1'000'000;
    return static_cast<std::int32_t>(days);
}

}  // namespace korvane
