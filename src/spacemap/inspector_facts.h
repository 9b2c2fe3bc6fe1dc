#pragma once

// The figures of the inspector panel that need no display: the item's share of its
// parent folder, the largest items inside a folder and the widths of their bars.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "index/folder_size.h"
#include "platform/date.h"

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

// The line that tells an item's bytes on disk from the lengths of its files, or none
// when they are equal. More on disk is "Block overhead". Less is "Saved by compression"
// only on a file system that compresses; elsewhere it is the holes of sparse files,
// which take no room at all: "Sparse, not stored".
struct StorageLine {
    std::string title;
    std::int64_t bytes = 0;
    bool operator==(const StorageLine&) const = default;
};
std::optional<StorageLine> storageLine(std::int64_t size, std::int64_t logical, bool compressing);
// Whether a mount of this file system type with these options (the file system's own,
// comma-separated, as the mount table gives them) stores files compressed. btrfs does
// only when mounted with compress or compress-force; ZFS, bcachefs, F2FS, NTFS,
// SquashFS and EROFS are taken to by their type.
bool compresses(const std::string& fileSystemType, const std::string& mountOptions);
// Whether the item at `path` is stored compressed: its mount compresses, or (btrfs) the
// item itself is marked for compression (chattr +c, or btrfs property compression).
// Reads the mount table: never on the window's thread.
bool compressesAt(const std::string& path);

// The newest change the index knows of, in words. The index keeps the day of a change,
// not its hour: a change of the current day reads "today", one of the day before
// "yesterday", older ones count whole days from the start of today.
std::string changeText(Date newestChangeDay, Date now);

}  // namespace InspectorFacts

}  // namespace korvane
