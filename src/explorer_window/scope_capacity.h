#pragma once

// The space a scope's index covers: the home folder's volume for the home scope, the
// chosen drive for a volume scope, and for the whole system every mounted drive the walk
// can reach, each counted once. The Overview's storage bar shows the home scope's,
// whatever the Explorer's scope: the volume the user's own files live on.

#include <optional>
#include <string>

#include "explorer/scan_scope.h"
#include "index/disk_status.h"

namespace korvane {

struct ScopeCapacity {
    // The volume name the bar's header shows.
    std::string name;
    // None when no capacity could be read.
    std::optional<DiskStatus> status;

    static ScopeCapacity read(const ScanScope& scope, const std::string& home);
};

}  // namespace korvane
