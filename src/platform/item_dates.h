#pragma once

// The dates of one item as the file system keeps them, read with statx without
// following a final symbolic link. Access times stand in for "last used", and the
// birth time for "added to its folder", where the file system records one.

#include <optional>
#include <string>

#include "platform/date.h"

namespace korvane {

struct ItemDates {
    std::optional<Date> accessed;
    std::optional<Date> modified;
    std::optional<Date> born;  // none on file systems without birth times
};

std::optional<ItemDates> readItemDates(const std::string& path);

// The last time the file was read: its access time.
std::optional<Date> lastUsed(const std::string& path);

}  // namespace korvane
