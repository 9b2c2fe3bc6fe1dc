#include "spacemap/inspector_facts.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "cleanup/relative_date.h"
#include "index/disk_index.h"
#include "index/file_entry.h"
#include "platform/mount_table.h"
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

std::optional<StorageLine> storageLine(std::int64_t size, std::int64_t logical, bool compressing) {
    if (logical < size) return StorageLine{"Block overhead", size - logical};
    if (logical > size) return StorageLine{compressing ? "Saved by compression" : "Sparse, not stored", logical - size};
    return std::nullopt;
}

bool compresses(const std::string& fileSystemType) {
    static constexpr std::array<std::string_view, 8> compressing = {"btrfs", "zfs",   "bcachefs", "f2fs",
                                                                    "ntfs",  "ntfs3", "squashfs", "erofs"};
    return std::find(compressing.begin(), compressing.end(), fileSystemType) != compressing.end();
}

bool compressesAt(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return false;
    const std::vector<MountEntry> table = readMountTable();
    const MountEntry* mount = mountHolding(table, resolved);
    std::free(resolved);
    return mount && compresses(mount->fileSystem);
}

std::string changeText(Date newestChangeDay, Date now) {
    const std::int32_t today = FileEntry::day(now);
    const std::int32_t day = FileEntry::day(newestChangeDay);
    if (day >= today) return "today";
    if (day == today - 1) return "yesterday";
    // Both at the start of their days, so the words count whole days.
    return RelativeDate::string(newestChangeDay, Date::fromReference(static_cast<double>(today) * 86400.0));
}

}  // namespace korvane::InspectorFacts
