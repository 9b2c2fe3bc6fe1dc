#pragma once

// The kernel's table of mounts (/proc/self/mountinfo), one row per mount in mount order.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace korvane {

struct MountEntry {
    dev_t device = 0;        // the device number files on this mount report
    std::string mountPoint;  // decoded (the kernel writes a space as \040)
    std::string fileSystem;  // type as the kernel names it ("ext4", "devtmpfs", ...)
    std::string source;      // decoded; a device path for disk-backed mounts
    std::string options;     // the file system's own options, as written ("rw,compress=zstd:3")
};

// Empty when the table cannot be read.
std::vector<MountEntry> readMountTable();

// Decodes the octal escapes the kernel writes in mount tables.
std::string decodeMountField(const std::string& field);

// The mount that holds an absolute path with its links resolved: the deepest mount point
// at or above it, the later of two mounts on one point (it hides the earlier). None
// when the table holds no mount above the path.
const MountEntry* mountHolding(const std::vector<MountEntry>& table, const std::string& resolvedPath);

// What tells one file system from another. A btrfs subvolume or a bind mount gives its
// files a device number of its own, yet it is the same file system underneath: its
// mount's device number and source are those of the file system.
struct FileSystemPlace {
    dev_t device = 0;                  // what stat() reports for the path
    std::optional<dev_t> mountDevice;  // the holding mount's, when one was found
    std::string mountSource;           // the holding mount's source
};

// The place of an existing path, or of the nearest folder on the way to it that exists;
// none when nothing on the way can be read.
std::optional<FileSystemPlace> fileSystemPlace(const std::string& path, const std::vector<MountEntry>& table);

// Whether two places lie on one file system: the same device number, the same mount
// device number, or the same source device (a path under /dev).
bool sameFileSystem(const FileSystemPlace& a, const FileSystemPlace& b);

}  // namespace korvane
