#pragma once

// The one-line texts of the space map: what the pointer rests on (shown in the path
// bar in place of the item count) and the status line itself. Paths read with "~" for
// the home folder; sizes use the common long byte text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "index/folder_size.h"
#include "spacemap/partition_segment.h"

namespace korvane::SpaceText {

// "~/Music — 3.2 GB", with " — folder" after a folder's size when `markFolders` (the
// treemap and the bubbles mark folders; the mind map does not).
std::string hover(const FolderSize& item, bool markFolders, const std::string& home);
std::string hover(const FolderSize& item, bool markFolders);
// The sunburst's and the flame chart's text; a remainder reads "Smaller items in ~/…".
std::string hover(const PartitionSegment& segment, const std::string& home);
std::string hover(const PartitionSegment& segment);
// "1,204 items, 3.2 GB": `countText` is the count written with the locale's grouping,
// the size is always the whole map folder's.
std::string status(std::size_t count, std::string_view countText, std::int64_t mapSize);

}  // namespace korvane::SpaceText
