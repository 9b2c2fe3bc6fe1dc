/*
 * Reads the kernel's mount table into entries and uses it to tell whether two paths lie on one
 * file system. readMountTable parses each row and decodes the escaped fields. fileSystemPlace then
 * stats a path, or the nearest ancestor that exists, and resolves its links with realpath.
 * mountHolding finds the mount above that resolved path. sameFileSystem compares the resulting
 * places by stat device, mount device or source device. The caller reads the table once and passes
 * it to every lookup.
 */
#include "platform/mount_table.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/path_parts.h"

namespace korvane {

std::string decodeMountField(const std::string& field) {
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    std::string decoded;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2]) &&
            isOctal(field[i + 3])) {
            // Each escape is a backslash and three octal digits: "\040" gives 0*64 + 4*8 + 0 = 32,
            // a space. A backslash without three octal digits after it is copied as written.
            decoded += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            decoded += field[i];
        }
    }
    return decoded;
}

std::vector<MountEntry> readMountTable() {
    std::vector<MountEntry> entries;
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    while (std::getline(table, line)) {
        // id parent major:minor root mount-point options [optional fields...] - type source super-options
        std::istringstream fields(line);
        std::string id, parent, numbers, root, mountPoint, options, word;
        fields >> id >> parent >> numbers >> root >> mountPoint >> options;
        // Skips any number of optional fields (such as "shared:1") up to the "-" separator, so the
        // type, source and options are read from their fixed places after it.
        while (fields >> word && word != "-") {
        }
        MountEntry entry;
        std::string source;
        fields >> entry.fileSystem >> source >> entry.options;
        unsigned major = 0, minor = 0;
        // A row without a type after the separator, or with an unreadable major:minor, is dropped
        // rather than stored with device 0.
        if (entry.fileSystem.empty() || std::sscanf(numbers.c_str(), "%u:%u", &major, &minor) != 2) continue;
        entry.device = makedev(major, minor);
        entry.mountPoint = decodeMountField(mountPoint);
        entry.source = decodeMountField(source);
        entries.push_back(std::move(entry));
    }
    return entries;
}

namespace {

bool atOrBelow(const std::string& path, const std::string& folder) {
    // The root holds every absolute path. Other folders need a "/" right after them, so "/home2/x"
    // is not taken to be below "/home".
    if (folder == "/") return !path.empty() && path[0] == '/';
    return path == folder ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

}  // namespace

const MountEntry* mountHolding(const std::vector<MountEntry>& table, const std::string& resolvedPath) {
    const MountEntry* holding = nullptr;
    for (const MountEntry& mount : table) {
        if (!atOrBelow(resolvedPath, mount.mountPoint)) continue;
        // ">=" lets a deeper point win, and lets the later of two mounts on one point win. For
        // "/home/u/f" with "/" and "/home" mounted, the result is "/home".
        if (!holding || mount.mountPoint.size() >= holding->mountPoint.size()) holding = &mount;
    }
    return holding;
}

std::optional<FileSystemPlace> fileSystemPlace(const std::string& path, const std::vector<MountEntry>& table) {
    std::string at = path;
    while (!at.empty()) {
        struct stat info {};
        if (::stat(at.c_str(), &info) == 0) {
            FileSystemPlace place;
            place.device = info.st_dev;
            // realpath gives the same spelling the kernel uses for mount points, so prefix
            // matching works through links.
            if (char* resolved = ::realpath(at.c_str(), nullptr)) {
                if (const MountEntry* mount = mountHolding(table, resolved)) {
                    place.mountDevice = mount->device;
                    place.mountSource = mount->source;
                }
                std::free(resolved);
            }
            return place;
        }
        // deletingLastPathComponent maps "/" to itself, so without this stop the loop would never
        // end. A relative path shrinks to "", which ends the loop.
        if (at == "/") break;
        at = deletingLastPathComponent(at);
    }
    return std::nullopt;
}

bool sameFileSystem(const FileSystemPlace& a, const FileSystemPlace& b) {
    if (a.device == b.device) return true;
    if (a.mountDevice && b.mountDevice && *a.mountDevice == *b.mountDevice) return true;
    // Two separate mounts of one device (a subvolume each) share their source.
    return a.mountSource.starts_with("/dev/") && a.mountSource == b.mountSource;
}

}  // namespace korvane
