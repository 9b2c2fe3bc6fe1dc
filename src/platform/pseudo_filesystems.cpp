#include "platform/pseudo_filesystems.h"

#include <sys/stat.h>
#include <sys/statfs.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_set>

#include "platform/mount_table.h"

namespace korvane {
namespace {

// Magic numbers from linux/magic.h, spelled out so the list reads as one decision.
constexpr std::uint32_t procMagic = 0x9fa0;
constexpr std::uint32_t sysfsMagic = 0x62656572;
constexpr std::uint32_t cgroupMagic = 0x27e0eb;
constexpr std::uint32_t cgroup2Magic = 0x63677270;
constexpr std::uint32_t debugfsMagic = 0x64626720;
constexpr std::uint32_t tracefsMagic = 0x74726163;
constexpr std::uint32_t securityfsMagic = 0x73636673;
constexpr std::uint32_t pstoreMagic = 0x6165676c;
constexpr std::uint32_t bpfMagic = 0xcafe4a11;
constexpr std::uint32_t configfsMagic = 0x62656570;
constexpr std::uint32_t tmpfsMagic = 0x01021994;

// devtmpfs reports the tmpfs magic number, so it is told apart by device: the kernel has
// one devtmpfs instance, whose device number stays the same for the whole boot.
const std::unordered_set<dev_t>& devtmpfsDevices() {
    static std::unordered_set<dev_t> devices;
    static std::once_flag once;
    std::call_once(once, [] {
        for (const auto& mount : readMountTable()) {
            if (mount.fileSystem == "devtmpfs") devices.insert(mount.device);
        }
    });
    return devices;
}

}  // namespace

bool isPseudoFileSystem(int descriptor) {
    struct statfs about;
    if (::fstatfs(descriptor, &about) != 0) return false;
    switch (static_cast<std::uint32_t>(about.f_type)) {
        case procMagic:
        case sysfsMagic:
        case cgroupMagic:
        case cgroup2Magic:
        case debugfsMagic:
        case tracefsMagic:
        case securityfsMagic:
        case pstoreMagic:
        case bpfMagic:
        case configfsMagic:
            return true;
        case tmpfsMagic: {
            struct stat self;
            return ::fstat(descriptor, &self) == 0 && devtmpfsDevices().contains(self.st_dev);
        }
        default:
            return false;
    }
}

}  // namespace korvane
