/*
 * Lists the mounts a user sees as drives. Rows come from readMountTable. Rows are dropped when
 * they have a pseudo file-system type, sit under a system folder, are not a folder (a file
 * bind-mounted alone), or report no blocks. Capacities come from statvfs. A volume's name comes
 * from the udev by-label links, matched against the mount's source device with its links resolved,
 * or else from the mount folder's name. A later mount on the same folder replaces the earlier
 * entry.
 */
#include "platform/mounted_volumes.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <map>
#include <string_view>

#include "platform/mount_table.h"
#include "platform/path_parts.h"

namespace korvane {
namespace {

constexpr std::array<std::string_view, 26> pseudoFileSystems = {
    "proc",        "sysfs",          "devtmpfs", "devpts",     "tmpfs",    "cgroup",  "cgroup2",   "debugfs",
    "tracefs",     "securityfs",     "pstore",   "bpf",        "configfs", "mqueue",  "hugetlbfs", "fusectl",
    "autofs",      "binfmt_misc",    "efivarfs", "rpc_pipefs", "nsfs",     "overlay", "squashfs",  "ramfs",
    "fuse.portal", "fuse.gvfsd-fuse"};

// Folders whose mounts belong to the system rather than to the user's drives.
constexpr std::array<std::string_view, 7> systemPrefixes = {"/proc", "/sys",     "/dev", "/boot",
                                                            "/snap", "/var/lib", "/run"};

bool isSystemMount(const std::string& path) {
    // Mounts below "/run/media/" are let through here, before the loop, because the "/run" prefix
    // below would otherwise drop them.
    if (path.rfind("/run/media/", 0) == 0) return false;
    for (std::string_view prefix : systemPrefixes) {
        // The boundary test matches "/dev" and "/dev/pts" but not "/devices".
        if (path.size() >= prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
            (path.size() == prefix.size() || path[prefix.size()] == '/')) {
            return true;
        }
    }
    return false;
}

// udev writes unsafe characters of a label as "\xHH" (a space is "\x20").
std::string decodeUdevLabel(const std::string& name) {
    std::string decoded;
    for (std::size_t i = 0; i < name.size(); ++i) {
        unsigned value = 0;
        // Needs two hex digits: "\x20" gives 0x20, a space. sscanf's "%2x" also accepts a single
        // digit, as in "\x2z", so isxdigit on the second character rejects that and the text is
        // copied as written.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
            std::sscanf(name.substr(i + 2, 2).c_str(), "%2x", &value) == 1 &&
            std::isxdigit(static_cast<unsigned char>(name[i + 3]))) {
            decoded += static_cast<char>(value);
            i += 3;
        } else {
            decoded += name[i];
        }
    }
    return decoded;
}

// Labels the udev database links to their devices: /dev/disk/by-label/<label> -> ../../sdb1.
std::map<std::string, std::string> labelsByDevice() {
    std::map<std::string, std::string> labels;
    DIR* folder = ::opendir("/dev/disk/by-label");
    // Without the by-label folder (no labelled disks), the map stays empty and every volume is
    // named after its folder.
    if (folder == nullptr) return labels;
    while (dirent* entry = ::readdir(folder)) {
        const std::string label = entry->d_name;
        if (label == "." || label == "..") continue;
        char resolved[PATH_MAX];
        if (::realpath(("/dev/disk/by-label/" + label).c_str(), resolved) != nullptr) {
            // The key is the resolved device path, such as "/dev/sdb1", which is how the mount
            // source is looked up below.
            labels[resolved] = decodeUdevLabel(label);
        }
    }
    ::closedir(folder);
    return labels;
}

}  // namespace

std::vector<MountedVolume> mountedVolumes() {
    std::vector<MountedVolume> volumes;
    const auto labels = labelsByDevice();
    for (const auto& mount : readMountTable()) {
        const std::string& path = mount.mountPoint;
        const std::string& type = mount.fileSystem;
        // The type must equal an entry exactly, so "fuse.portal" is matched whole, not by its
        // "fuse" prefix.
        if (std::find(pseudoFileSystems.begin(), pseudoFileSystems.end(), type) != pseudoFileSystems.end()) continue;
        if (isSystemMount(path)) continue;
        struct stat info;
        // stat follows links. Requiring a folder excludes files bind-mounted on their own.
        if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
        struct statvfs capacity;
        // A mount with zero blocks carries no capacity to show and is skipped.
        if (::statvfs(path.c_str(), &capacity) != 0 || capacity.f_blocks == 0) continue;
        MountedVolume volume;
        volume.path = path;
        volume.fileSystem = type;
        // Block counts are in f_frsize units: 1000 blocks of 4096 bytes give 4096000. f_bavail
        // counts only the blocks an unprivileged user may take.
        volume.total = static_cast<std::int64_t>(capacity.f_blocks * capacity.f_frsize);
        volume.available = static_cast<std::int64_t>(capacity.f_bavail * capacity.f_frsize);
        char resolved[PATH_MAX];
        // A source such as a by-uuid link resolves to "/dev/sdb1". A source that is not a path
        // fails realpath and is used as written.
        const std::string device = ::realpath(mount.source.c_str(), resolved) != nullptr ? resolved : mount.source;
        if (const auto label = labels.find(device); label != labels.end()) {
            volume.name = label->second;
        } else {
            // With no label, "/mnt/backup" is named "backup".
            volume.name = lastPathComponent(path);
        }
        // Removes any earlier entry for this folder before appending, so each folder appears once,
        // at the position of its latest mount.
        volumes.erase(std::remove_if(volumes.begin(), volumes.end(),
                                     [&](const MountedVolume& earlier) { return earlier.path == path; }),
                      volumes.end());
        volumes.push_back(std::move(volume));
    }
    return volumes;
}

}  // namespace korvane
