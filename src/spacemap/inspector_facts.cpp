#include "spacemap/inspector_facts.h"

#include <algorithm>
#include <cstdio>

#include "index/disk_index.h"
#include "platform/path_parts.h"

namespace korvane::InspectorFacts {

std::optional<double> shareOfParent(const DiskIndex& index, const std::string& path, std::int64_t size) {
    if (path == index.rootPath) return std::nullopt;
    const std::int64_t parent = index.size(deletingLastPathComponent(path));
    if (parent < 1) return std::nullopt;
    return std::min(static_cast<double>(size) / static_cast<double>(parent), 1.0);
}

std::string shareText(double share, const std::string& path) {
    char percent[32];
    std::snprintf(percent, sizeof percent, "%.0f%%", share * 100);
    return std::string(percent) + " of " + lastPathComponent(deletingLastPathComponent(path));
}

std::vector<FolderSize> largestItems(const DiskIndex& index, const std::string& folder) {
    std::vector<FolderSize> children = index.children(folder);
    if (children.size() > maxLargestItems) children.resize(maxLargestItems);
    return children;
}

double largestBarWidth(double rowWidth, std::int64_t bytes, std::int64_t total) {
    const double share = static_cast<double>(bytes) / static_cast<double>(std::max<std::int64_t>(total, 1));
    return std::max(rowWidth * share, minBarWidth);
}

double listBarWidth(double slotWidth, std::int64_t bytes, std::int64_t mapSize) {
    return slotWidth * static_cast<double>(bytes) / static_cast<double>(std::max<std::int64_t>(mapSize, 1));
}

}  // namespace korvane::InspectorFacts
