#pragma once

// Capacity figures of the volume that holds a path, straight from statvfs.

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

struct VolumeSpace {
    std::optional<std::int64_t> total;      // capacity in bytes
    std::optional<std::int64_t> available;  // bytes an unprivileged user may still write
};

// None when the volume cannot be asked at all.
std::optional<VolumeSpace> volumeSpace(const std::string& path);

}  // namespace korvane
