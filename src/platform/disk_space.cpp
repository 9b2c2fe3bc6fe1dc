/*
 * Turns the block counts statvfs gives into byte figures for the volume that holds a path, capping
 * each at the largest int64 instead of letting the product wrap.
 */
#include "platform/disk_space.h"

#include <sys/statvfs.h>

#include <limits>

namespace korvane {

namespace {

std::optional<std::int64_t> bytes(unsigned long long blocks, unsigned long long blockSize) {
    if (blockSize == 0) return std::nullopt;
    // Dividing the limit instead of multiplying keeps the test itself from overflowing: with a
    // 4096-byte unit, anything above about 2.25e15 blocks is capped.
    if (blocks > static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max()) / blockSize) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(blocks * blockSize);
}

}  // namespace

std::optional<VolumeSpace> volumeSpace(const std::string& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) return std::nullopt;
    // f_frsize is the unit of the block counts; very old kernels left it 0.
    const unsigned long long unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
    return VolumeSpace{bytes(info.f_blocks, unit), bytes(info.f_bavail, unit)};
}

}  // namespace korvane
