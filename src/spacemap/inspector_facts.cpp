/*
 * Computes the inspector panel's figures without drawing anything. Share and bar-width helpers
 * turn byte counts into fractions and points, and storageLine compares bytes on disk with file
 * lengths. compresses reads a mount's type and options, and compressesAt resolves a path to its
 * mount and falls back to the item's own compression flag on btrfs. changeText turns day numbers
 * into words. Every function depends only on its arguments, the index, the mount table or the file
 * system, so there is no call order to keep.
 */
#include "spacemap/inspector_facts.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "cleanup/relative_date.h"
#include "index/disk_index.h"
#include "index/file_entry.h"
#include "platform/file_descriptor.h"
#include "platform/mount_table.h"
#include "platform/path_parts.h"

namespace korvane::InspectorFacts {

std::optional<double> shareOfParent(const DiskIndex& index, const std::string& path, std::int64_t size) {
    // The root's parent is outside the index, so the root has no share to report.
    if (path == index.rootPath) return std::nullopt;
    const std::int64_t parent = index.size(deletingLastPathComponent(path));
    // A parent below 1 byte would leave the division with no meaningful denominator, so no share
    // is given.
    if (parent < 1) return std::nullopt;
    // The size can be the loaded details' size rather than the index's figure, so it may exceed
    // the parent's. For example, 120 over 100 is capped to 1.
    return std::min(static_cast<double>(size) / static_cast<double>(parent), 1.0);
}

std::string shareText(double share, const std::string& path) {
    char percent[32];
    // The share is rounded to a whole percent, so 0.416 reads "42%".
    std::snprintf(percent, sizeof percent, "%.0f%%", share * 100);
    // The name is that of the item's parent folder: for /home/a/Music/song.mp3 the text reads "…
    // of Music".
    return std::string(percent) + " of " + lastPathComponent(deletingLastPathComponent(path));
}

std::vector<FolderSize> largestItems(const DiskIndex& index, const std::string& folder) {
    std::vector<FolderSize> children = index.children(folder);
    // The children keep the index's order, and only the first maxLargestItems of them are kept.
    if (children.size() > maxLargestItems) children.resize(maxLargestItems);
    return children;
}

double largestBarWidth(double rowWidth, std::int64_t bytes, std::int64_t total) {
    // A total of 0 counts as 1. In a 200-point row, 50 of 1000 bytes gives 10 points, while 1 of
    // 1000 gives 0.2, which is raised to minBarWidth.
    const double share = static_cast<double>(bytes) / static_cast<double>(std::max<std::int64_t>(total, 1));
    return std::max(rowWidth * share, minBarWidth);
}

double listBarWidth(double slotWidth, std::int64_t bytes, std::int64_t mapSize) {
    // Unlike the largest-item bar, this width has no floor, so a tiny item's bar can be nearly
    // zero wide.
    return slotWidth * static_cast<double>(bytes) / static_cast<double>(std::max<std::int64_t>(mapSize, 1));
}

std::optional<StorageLine> storageLine(std::int64_t size, std::int64_t logical, bool compressing) {
    // Here size is the bytes on disk and logical is the file lengths. A size of 4096 with a
    // logical length of 100 gives "Block overhead" of 3996.
    if (logical < size) return StorageLine{"Block overhead", size - logical};
    if (logical > size) return StorageLine{compressing ? "Saved by compression" : "Sparse, not stored", logical - size};
    return std::nullopt;
}

bool compresses(const std::string& fileSystemType, const std::string& mountOptions) {
    if (fileSystemType == "btrfs") {
        bool compressing = false;  // the last word counts
        // The condition is <= so that an empty string, or a trailing comma, still visits one empty
        // option. After the last field, start becomes size + 1 and the loop ends.
        for (std::size_t start = 0; start <= mountOptions.size();) {
            std::size_t end = mountOptions.find(',', start);
            if (end == std::string::npos) end = mountOptions.size();
            const std::string_view option(mountOptions.data() + start, end - start);
            start = end + 1;
            const std::size_t equals = option.find('=');
            const std::string_view name = option.substr(0, equals);
            if (name != "compress" && name != "compress-force") continue;
            // "compress=no" turns it off again; a bare name means zlib.
            const std::string_view method = equals == std::string_view::npos ? "zlib" : option.substr(equals + 1);
            // Each matching option overwrites the previous one, so "compress=zstd,compress=no"
            // yields false. Any other method, such as "zstd:3", counts as compressing.
            compressing = method != "no" && method != "none";
        }
        return compressing;
    }
    static constexpr std::array<std::string_view, 7> compressing = {"zfs",   "bcachefs", "f2fs", "ntfs",
                                                                    "ntfs3", "squashfs", "erofs"};
    // For these types the options are ignored and the type alone decides.
    return std::find(compressing.begin(), compressing.end(), fileSystemType) != compressing.end();
}

namespace {

// The item's own compression mark (FS_COMPR_FL), which btrfs honours on any mount.
bool markedForCompression(const std::string& path) {
    // Opening anything but a file or a folder (a device, a pipe) may do more than read.
    struct stat about {};
    // lstat does not follow a symlink, so a link to a device is refused here.
    if (::lstat(path.c_str(), &about) != 0 || !(S_ISREG(about.st_mode) || S_ISDIR(about.st_mode))) return false;
    // O_NOFOLLOW and O_NONBLOCK keep the open from following a link swapped in after the check, or
    // from waiting.
    const FileDescriptor item(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    int flags = 0;
    // A failed open or ioctl reads as not marked.
    return item.isOpen() && ::ioctl(item.get(), FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_COMPR_FL) != 0;
}

}  // namespace

bool compressesAt(const std::string& path) {
    // Symlinks are resolved so that the mount lookup sees where the item really lives. A path that
    // cannot be resolved reads as not compressed, and the buffer realpath allocates must be freed.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return false;
    const std::string real = resolved;
    std::free(resolved);
    const std::vector<MountEntry> table = readMountTable();
    const MountEntry* mount = mountHolding(table, real);
    if (!mount) return false;
    // Compression at the mount level answers first. Only btrfs also consults the item's own flag.
    if (compresses(mount->fileSystem, mount->options)) return true;
    return mount->fileSystem == "btrfs" && markedForCompression(real);
}

std::string changeText(Date newestChangeDay, Date now) {
    const std::int32_t today = FileEntry::day(now);
    const std::int32_t day = FileEntry::day(newestChangeDay);
    // A day at or after today, including one ahead of the clock, reads "today".
    if (day >= today) return "today";
    if (day == today - 1) return "yesterday";
    // Both at the start of their days, so the words count whole days.
    return RelativeDate::string(newestChangeDay, Date::fromReference(static_cast<double>(today) * 86400.0));
}

}  // namespace korvane::InspectorFacts
