#pragma once

// The kernel's table of mounts (/proc/self/mountinfo), one row per mount in mount order.

#include <sys/types.h>

#include <string>
#include <vector>

namespace korvane {

struct MountEntry {
    dev_t device = 0;        // the device number files on this mount report
    std::string mountPoint;  // decoded (the kernel writes a space as \040)
    std::string fileSystem;  // type as the kernel names it ("ext4", "devtmpfs", ...)
    std::string source;      // decoded; a device path for disk-backed mounts
};

// Empty when the table cannot be read.
std::vector<MountEntry> readMountTable();

// Decodes the octal escapes the kernel writes in mount tables.
std::string decodeMountField(const std::string& field);

}  // namespace korvane
