#pragma once

// The mounted volumes a user would recognise as drives, read from /proc/self/mountinfo
// with their capacities from statvfs. Pseudo file systems, system-internal mounts and
// bind mounts of single files are left out.

#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

struct MountedVolume {
    std::string path;        // the mount folder
    std::string name;        // the file-system label when it has one, else the mount folder's name
    std::string fileSystem;  // type as the kernel names it ("ext4", "vfat", ...)
    std::int64_t total = 0;  // bytes
    std::int64_t available = 0;
};

// In mount order, each mount folder once (a later mount on the same folder hides the
// earlier one), only volumes whose total capacity is known and above zero.
std::vector<MountedVolume> mountedVolumes();

}  // namespace korvane
