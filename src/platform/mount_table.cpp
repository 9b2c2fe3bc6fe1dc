#include "platform/mount_table.h"

#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace korvane {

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

std::vector<MountEntry> readMountTable() {
    std::vector<MountEntry> entries;
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    while (std::getline(table, line)) {
        // id parent major:minor root mount-point options [optional fields...] - type source super-options
        std::istringstream fields(line);
        std::string id, parent, numbers, root, mountPoint, options, word;
        fields >> id >> parent >> numbers >> root >> mountPoint >> options;
        while (fields >> word && word != "-") {
        }
        MountEntry entry;
        std::string source;
        fields >> entry.fileSystem >> source;
        unsigned major = 0, minor = 0;
        if (entry.fileSystem.empty() || std::sscanf(numbers.c_str(), "%u:%u", &major, &minor) != 2) continue;
        entry.device = makedev(major, minor);
        entry.mountPoint = decodeMountField(mountPoint);
        entry.source = decodeMountField(source);
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace korvane
