#pragma once

// One file as a folder listing gave it: the value in which a file travels from the walk
// into the file table and back out to the queries. Modification dates travel as whole
// day numbers so that a table row can keep them in 16 bits.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/date.h"

namespace korvane {

struct FileEntry {
    std::string name;          // within its folder, no path
    std::int64_t size = 0;     // counted bytes on the disk
    std::int64_t logical = 0;  // logical length
    std::int32_t modifiedDay = 0;

    // The start of the modification day.
    Date modified() const { return Date::fromReference(static_cast<double>(modifiedDay) * 86400.0); }

    // Whole days since 2001-01-01 00:00:00 UTC, rounded down and clamped to ±1,000,000.
    // An absent date counts as the most distant past.
    static std::int32_t day(std::optional<Date> date);

    bool operator==(const FileEntry&) const = default;
};

}  // namespace korvane
