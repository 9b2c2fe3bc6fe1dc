#pragma once

// What the index knows of one file or folder: the inspector and the age map read it.

#include <cstdint>
#include <optional>

#include "platform/date.h"

namespace korvane {

struct ItemDetails {
    std::int64_t size = 0;             // bytes on disk: a folder's total, or a file row's counted bytes
    std::int64_t logical = 0;          // sum of the logical lengths of the file rows concerned
    int files = 0;                     // every file row concerned, not only large files
    int folders = 0;                   // folders below the item; 0 for a file
    std::optional<Date> newestChange;  // start of the newest modification day; none without rows

    bool operator==(const ItemDetails&) const = default;
};

}  // namespace korvane
