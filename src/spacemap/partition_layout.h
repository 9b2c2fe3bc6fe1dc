#pragma once

// Turns the subtree below the space map's folder into a flat list of partition
// segments for the sunburst and the flame chart. Only items of at least `minFraction`
// of the map folder get a segment of their own, so the work grows with the number of
// visible folders within `depth` levels, not with the size of the tree. Each folder's
// slice is closed by a remainder segment holding its small children and the files the
// index keeps without listing them.
//
// Order of the result: depth-first pre-order; a folder's segment is followed by all of
// its subtree's segments, and a folder's remainder comes after them. So the root's
// remainder, when there is one, is the last segment.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "index/folder_size.h"
#include "spacemap/partition_segment.h"

namespace korvane {

class DiskIndex;

namespace Partition {

constexpr double defaultMinFraction = 0.004;

// Where the layout reads its sizes: a folder's total (0 when unknown) and its children,
// largest first, zero-byte items left out — the disk index's size and children queries.
struct Source {
    std::function<std::int64_t(const std::string&)> size;
    std::function<std::vector<FolderSize>(const std::string&)> children;
};

std::vector<PartitionSegment> layout(const Source& source, const std::string& root, int depth,
                                     double minFraction = defaultMinFraction);
// Over an index snapshot; safe off the main thread, since an index never changes.
std::vector<PartitionSegment> layout(const DiskIndex& index, const std::string& root, int depth,
                                     double minFraction = defaultMinFraction);

}  // namespace Partition

}  // namespace korvane
