#pragma once

// One arc of the sunburst or one bar of the flame chart: an item of the map folder's
// subtree as a slice [start, end) of the interval 0…1 that stands for the whole folder.
// A remainder segment ("smaller items") closes a folder's slice with everything too
// small to get a segment of its own; its url is that folder.

#include <cstdint>
#include <string>

#include "index/folder_size.h"

namespace korvane {

struct PartitionSegment {
    std::string url;  // absolute path
    std::string name;
    std::int64_t bytes = 0;
    bool isFolder = false;
    bool isRemainder = false;
    int depth = 0;  // 1 for the map folder's children
    double start = 0;
    double end = 0;

    // Unique within one layout: depth, ":", path, ":", start in its shortest exact form.
    std::string id() const;
    // What a click hands to the page: the item itself (never called for a remainder).
    FolderSize item() const { return FolderSize{url, bytes, isFolder}; }

    bool operator==(const PartitionSegment&) const = default;
};

}  // namespace korvane
