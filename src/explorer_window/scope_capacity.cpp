#include "explorer_window/scope_capacity.h"

#include <sys/stat.h>

#include <set>

#include "platform/mounted_volumes.h"

namespace korvane {

ScopeCapacity ScopeCapacity::read(const ScanScope& scope, const std::string& home) {
    ScopeCapacity capacity;
    switch (scope.kind) {
        case ScanScope::Kind::home:
            capacity.name = DiskStatus::volumeName();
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
