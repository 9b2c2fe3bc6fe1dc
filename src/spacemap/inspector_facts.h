#pragma once

// The figures of the inspector panel that need no display: the item's share of its
// parent folder, the largest items inside a folder and the widths of their bars.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "index/folder_size.h"

namespace korvane {

class DiskIndex;

namespace InspectorFacts {

constexpr std::size_t maxLargestItems = 6;
constexpr double minBarWidth = 3;

// The item's size over its parent folder's index size, at most 1; none for the index's
// root, or when the parent's size is below 1 byte. `size` is the details' size when
// loaded, else the item's own bytes.
std::optional<double> shareOfParent(const DiskIndex& index, const std::string& path, std::int64_t size);
// "42% of Music".
std::string shareText(double share, const std::string& path);
// The first six children the index lists for a folder, largest first.
std::vector<FolderSize> largestItems(const DiskIndex& index, const std::string& folder);
// A largest-item bar: its share of the total across the row, never narrower than 3 points.
double largestBarWidth(double rowWidth, std::int64_t bytes, std::int64_t total);
// A list row's size bar: its share of the whole map folder (a folder of 0 bytes counts 1).
double listBarWidth(double slotWidth, std::int64_t bytes, std::int64_t mapSize);

}  // namespace InspectorFacts

}  // namespace korvane
