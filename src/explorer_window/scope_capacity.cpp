#include "explorer_window/scope_capacity.h"

#include <sys/stat.h>

#include <optional>
#include <set>

#include "platform/mounted_volumes.h"

namespace korvane {

namespace {

// The name of the drive that holds a folder: the deepest mounted volume on the folder's
// device (a separate /home drive has a name of its own), else the start-up volume's.
std::string nameOfVolumeHolding(const std::string& folder) {
    struct stat about {};
    if (::stat(folder.c_str(), &about) == 0) {
        std::optional<MountedVolume> holder;
        for (const MountedVolume& volume : mountedVolumes()) {
            struct stat mount {};
            if (::stat(volume.path.c_str(), &mount) != 0 || mount.st_dev != about.st_dev) continue;
            if (!holder || volume.path.size() > holder->path.size()) holder = volume;
        }
        if (holder && !holder->name.empty()) return holder->name;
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
