#include "platform/path_normalize.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <string_view>
#include <vector>

namespace korvane {
namespace {

std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

std::optional<std::string> resolved(const std::string& path) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) == nullptr) return std::nullopt;
    return std::string(buffer);
}

std::string currentFolder() {
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr) return "/";
    return buffer;
}

}  // namespace

std::string normalizePath(const std::string& path) {
    const std::string absolute = !path.empty() && path.front() == '/' ? path : currentFolder() + "/" + path;
    if (auto whole = resolved(absolute)) return *whole;

    // Resolve the longest prefix that exists, then add the rest lexically: "." is
    // dropped and ".." takes back one component (never above "/").
    const std::vector<std::string_view> parts = components(absolute);
    // A prefix resolves only when the one before it does, so the longest that resolves is
    // found by halving: a path thousands of components deep (or longer than one call
    // takes) costs a few dozen resolutions, not one per component.
    const auto prefixOf = [&](std::size_t count) {
        std::string prefix;
        for (std::size_t i = 0; i < count; ++i) {
            prefix += '/';
            prefix += parts[i];
        }
        return prefix;
    };
    std::size_t used = 0, failing = parts.size();  // prefixes of `used` resolve, of `failing` do not
    std::optional<std::string> real;
    while (used + 1 < failing) {
        const std::size_t middle = used + (failing - used) / 2;
        if (auto answer = resolved(prefixOf(middle))) {
            used = middle;
            real = std::move(answer);
        } else {
            failing = middle;
        }
    }
    std::vector<std::string> result;  // components of the answer so far
    if (real) {
        for (std::string_view part : components(*real)) result.emplace_back(part);
    }
    bool climbed = false;
    for (; used < parts.size(); ++used) {
        if (parts[used] == ".") continue;
        if (parts[used] == "..") {
            if (!result.empty()) result.pop_back();
            climbed = true;
            continue;
        }
        result.emplace_back(parts[used]);
    }
    if (result.empty()) return "/";
    std::string joined;
    for (const std::string& part : result) {
        joined += '/';
        joined += part;
    }
    // ".." after a missing folder can lead back onto existing folders and links
    // ("missing/../link/x"); those must be resolved too. The path now holds no "." or
    // "..", so this goes one level deep at most.
    return climbed ? normalizePath(joined) : joined;
}

void appendAbsolutePath(std::string& out, std::string_view root, std::string_view relative) {
    if (relative.empty()) {
        out += root;
        return;
    }
    if (root != "/") out += root;
    out += '/';
    out += relative;
}

std::string absolutePath(std::string_view root, std::string_view relative) {
    std::string path;
    path.reserve(root.size() + 1 + relative.size());
    appendAbsolutePath(path, root, relative);
    return path;
}

std::optional<std::vector<std::string_view>> plainComponents(std::string_view path) {
    if (path.empty() || path.front() != '/') return std::nullopt;
    std::vector<std::string_view> result;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view piece = path.substr(start, end - start);
        start = end + 1;
        if (piece.empty() || piece == ".") continue;
        if (piece == "..") return std::nullopt;
        result.push_back(piece);
    }
    return result;
}

std::string tidyPath(const std::string& path) {
    auto parts = plainComponents(path);
    if (!parts) return path;
    if (parts->empty()) return "/";
    std::string result;
    for (auto part : *parts) {
        result += '/';
        result += part;
    }
    return result;
}

}  // namespace korvane
