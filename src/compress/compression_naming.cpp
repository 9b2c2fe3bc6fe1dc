#include "compress/compression_naming.h"

#include <sys/stat.h>

#include "platform/path_parts.h"

namespace korvane::CompressionNaming {

namespace {

// The name without its extension, as file URLs split it: "a.b.png" → "a.b", "scan" and
// ".profile" stay as they are.
std::string baseName(const std::string& source) {
    std::string name = lastPathComponent(source);
    auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0 && dot + 1 < name.size()) name.erase(dot);
    return name;
}

bool itemExists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

std::string outputFolder(const std::string& source, const std::optional<std::string>& folder) {
    return folder ? *folder : deletingLastPathComponent(source);
}

std::string candidate(const std::string& source, const std::string& fileExtension,
                      const std::optional<std::string>& folder, long long n) {
    std::string parent = outputFolder(source, folder);
    std::string name = baseName(source) + "-compressed";
    if (n >= 2) name += "-" + std::to_string(n);
    if (!fileExtension.empty()) name += "." + fileExtension;
    if (parent.empty()) return name;
    return parent.back() == '/' ? parent + name : parent + "/" + name;
}

std::string outputURL(const std::string& source, const std::string& fileExtension,
                      const std::optional<std::string>& folder) {
    for (long long n = 1;; ++n) {
        std::string path = candidate(source, fileExtension, folder, n);
        if (!itemExists(path)) return path;
    }
}

}  // namespace korvane::CompressionNaming
