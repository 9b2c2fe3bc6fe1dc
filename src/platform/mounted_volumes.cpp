#include "platform/mounted_volumes.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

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
    if (path.rfind("/run/media/", 0) == 0) return false;
    for (std::string_view prefix : systemPrefixes) {
        if (path.size() >= prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
            (path.size() == prefix.size() || path[prefix.size()] == '/')) {
            return true;
        }
    }
    return false;
}

// Labels the udev database links to their devices: /dev/disk/by-label/<label> -> ../../sdb1.
std::map<std::string, std::string> labelsByDevice() {
    std::map<std::string, std::string> labels;
    DIR* folder = ::opendir("/dev/disk/by-label");
    if (folder == nullptr) return labels;
    while (dirent* entry = ::readdir(folder)) {
        const std::string label = entry->d_name;
        if (label == "." || label == "..") continue;
        char resolved[PATH_MAX];
        if (::realpath(("/dev/disk/by-label/" + label).c_str(), resolved) != nullptr) {
            labels[resolved] = decodeMountField(label);
        }
    }
    ::closedir(folder);
    return labels;
}

}  // namespace

std::string decodeMountField(const std::string& field) {
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    std::string decoded;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2]) &&
            isOctal(field[i + 3])) {
            decoded += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            decoded += field[i];
        }
    }
    return decoded;
}

std::vector<MountedVolume> mountedVolumes() {
    std::ifstream table("/proc/self/mountinfo");
    std::vector<MountedVolume> volumes;
    const auto labels = labelsByDevice();
    std::string line;
    while (std::getline(table, line)) {
        // id parent major:minor root mount-point options [optional fields...] - type source super-options
        std::istringstream fields(line);
        std::string id, parent, deviceNumbers, root, mountPoint, options;
        fields >> id >> parent >> deviceNumbers >> root >> mountPoint >> options;
        std::string word;
        while (fields >> word && word != "-") {
        }
        std::string type, source;
        fields >> type >> source;
        if (type.empty()) continue;
        const std::string path = decodeMountField(mountPoint);
        if (std::find(pseudoFileSystems.begin(), pseudoFileSystems.end(), type) != pseudoFileSystems.end()) continue;
        if (isSystemMount(path)) continue;
        struct stat info;
        if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
        struct statvfs capacity;
        if (::statvfs(path.c_str(), &capacity) != 0 || capacity.f_blocks == 0) continue;
        MountedVolume volume;
        volume.path = path;
        volume.fileSystem = type;
        volume.total = static_cast<std::int64_t>(capacity.f_blocks * capacity.f_frsize);
        volume.available = static_cast<std::int64_t>(capacity.f_bavail * capacity.f_frsize);
        const std::string decodedSource = decodeMountField(source);
        char resolved[PATH_MAX];
        const std::string device = ::realpath(decodedSource.c_str(), resolved) != nullptr ? resolved : decodedSource;
        if (const auto label = labels.find(device); label != labels.end()) {
            volume.name = label->second;
        } else {
            volume.name = path == "/" ? "/" : path.substr(path.find_last_of('/') + 1);
        }
        volumes.erase(std::remove_if(volumes.begin(), volumes.end(),
                                     [&](const MountedVolume& earlier) { return earlier.path == path; }),
                      volumes.end());
        volumes.push_back(std::move(volume));
    }
    return volumes;
}

}  // namespace korvane
