/*
 * Reads a volume's size and available bytes into a DiskStatus and grades the free bytes against a
 * threshold. Both read forms go through from, so a missing figure yields none.
 */
#include "index/disk_status.h"

#include "platform/disk_space.h"
#include "platform/mounted_volumes.h"
#include "platform/xdg.h"

namespace korvane {

std::optional<DiskStatus> DiskStatus::from(std::optional<std::int64_t> total, std::optional<std::int64_t> available) {
    if (!total || !available) return std::nullopt;
    return DiskStatus{*total, *available};
}

std::optional<DiskStatus> DiskStatus::read(const std::string& path) {
    const auto space = volumeSpace(path);
    if (!space) return std::nullopt;
    return from(space->total, space->available);
}

std::optional<DiskStatus> DiskStatus::read() {
    return read(currentHome());
}

DiskLevel DiskStatus::level(std::int64_t threshold) const {
    // With threshold 5, half is 2: free 1 is critical, 4 is warning, 5 is ok.
    const std::int64_t half = threshold / 2;
    if (free < half) return DiskLevel::critical;
    if (free < threshold) return DiskLevel::warning;
    return DiskLevel::ok;
}

std::string DiskStatus::volumeName() {
    for (const auto& volume : mountedVolumes()) {
        // Takes the first named volume mounted at "/"; unnamed entries are passed over.
        if (volume.path == "/" && !volume.name.empty()) return volume.name;
    }
    return "/";
}

}  // namespace korvane
