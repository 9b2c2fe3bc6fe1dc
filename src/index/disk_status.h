#pragma once

// The free-space reading of the volume that holds a folder and its grade against the
// user's low-space threshold. The app model reads it on every refresh; the explorer
// takes `used` as the number of bytes a scan is expected to walk.

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

enum class DiskLevel { ok, warning, critical };

struct DiskStatus {
    std::int64_t total = 0;
    std::int64_t free = 0;  // bytes available to the user, not the blocks kept for root

    std::int64_t used() const { return total - free; }

    // The volume holding `path` (default: the home folder). None when the volume cannot
    // be read, and also when it gives no available figure: reading that as 0 free
    // bytes would raise a false critical alert.
    static std::optional<DiskStatus> read(const std::string& path);
    static std::optional<DiskStatus> read();
    static std::optional<DiskStatus> from(std::optional<std::int64_t> total, std::optional<std::int64_t> available);

    // critical below half the threshold (integer halving), warning below it, else ok.
    DiskLevel level(std::int64_t threshold) const;

    // The start-up volume's file-system label, else the name of its mount folder, "/".
    static std::string volumeName();

    bool operator==(const DiskStatus&) const = default;
};

}  // namespace korvane
