#include "explorer_window/scope_capacity.h"

#include <sys/stat.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "platform/mount_table.h"
#include "platform/mounted_volumes.h"

namespace korvane {

namespace {

// The name of the drive that holds a folder: the mount whose folder is the longest prefix
// of the folder's real path (a separate /home drive has a name of its own), else the
// start-up volume's. Other mounts of the same device elsewhere (a folder of the home
// bind-mounted under /media) hold nothing of the home and give it no name.
std::string nameOfVolumeHolding(const std::string& folder) {
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (resolved == nullptr) return DiskStatus::volumeName();
    const std::string realPath = resolved;
    std::free(resolved);
    const std::vector<MountEntry> table = readMountTable();
    if (const MountEntry* holding = mountHolding(table, realPath)) {
        for (const MountedVolume& volume : mountedVolumes()) {
            if (volume.path == holding->mountPoint && !volume.name.empty()) return volume.name;
        }
    }
    return DiskStatus::volumeName();
}

}  // namespace

ScopeCapacity ScopeCapacity::read(const ScanScope& scope, const std::string& home) {
    ScopeCapacity capacity;
    switch (scope.kind) {
        case ScanScope::Kind::home:
            capacity.name = nameOfVolumeHolding(home);
            capacity.status = DiskStatus::read(home);
            break;
        case ScanScope::Kind::volume:
            capacity.name = scope.title();
            capacity.status = DiskStatus::read(scope.volumePath);
            break;
        case ScanScope::Kind::wholeMac: {
            capacity.name = scope.title();
            // A drive mounted at several folders (bind mounts) is one drive.
            std::set<dev_t> seen;
            DiskStatus sum;
            for (const MountedVolume& volume : mountedVolumes()) {
                struct stat about {};
                if (::stat(volume.path.c_str(), &about) != 0 || !seen.insert(about.st_dev).second) continue;
                sum.total += volume.total;
                sum.free += volume.available;
            }
            if (sum.total > 0) {
                capacity.status = sum;
            } else {
                capacity.status = DiskStatus::read("/");
            }
            break;
        }
    }
    return capacity;
}

}  // namespace korvane
