#pragma once

// A moment in time, kept as seconds since 2001-01-01 00:00:00 UTC: the reference date
// of every stored file (history records are found again by their exact date, so the
// value must survive a round trip through JSON as the very same double).

#include <compare>
#include <cstdint>

namespace korvane {

struct Date {
    // Seconds from 1970-01-01 to 2001-01-01.
    static constexpr double unixOffset = 978307200.0;

    double secondsSinceReference = 0;

    static Date now();
    static constexpr Date fromReference(double seconds) { return Date{seconds}; }
    static constexpr Date fromUnix(double seconds) { return Date{seconds - unixOffset}; }
    static Date fromTimespec(std::int64_t seconds, std::int64_t nanoseconds);
    // The earliest and latest representable moments, for values that were not returned.
    static constexpr Date distantPast() { return Date{-63114076800.0}; }
    static constexpr Date distantFuture() { return Date{63113904000.0}; }

    constexpr double unixSeconds() const { return secondsSinceReference + unixOffset; }
    constexpr Date adding(double seconds) const { return Date{secondsSinceReference + seconds}; }
    // Seconds from `earlier` to this date (negative when this date comes first).
    constexpr double since(Date earlier) const { return secondsSinceReference - earlier.secondsSinceReference; }

    constexpr auto operator<=>(const Date&) const = default;
};

}  // namespace korvane
