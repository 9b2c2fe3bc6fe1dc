/*
 * Splits slash-separated paths by plain string work, reading nothing from disk. Trailing slashes
 * are stripped first, keeping "/" whole, so "/a/b/" and "/a/b" give the same name and parent.
 * foldersBelow lists the folders from just under a top folder down to the path itself.
 */
#include "platform/path_parts.h"

namespace korvane {

namespace {

std::string_view withoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

}  // namespace

std::string lastPathComponent(std::string_view path) {
    path = withoutTrailingSlashes(path);
    if (path == "/") return "/";
    std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string deletingLastPathComponent(std::string_view path) {
    path = withoutTrailingSlashes(path);
    std::size_t slash = path.rfind('/');
    // A bare name such as "file" has no parent and gives "".
    if (slash == std::string_view::npos) return std::string();
    // The parent of "/a" is "/", not an empty string.
    return std::string(slash == 0 ? std::string_view("/") : path.substr(0, slash));
}

std::optional<std::vector<std::string>> foldersBelow(std::string_view top, std::string_view path) {
    if (top.empty()) return std::nullopt;
    if (path == top) return std::vector<std::string>{};
    const bool topIsRoot = top == "/";
    // Requires a "/" right after the top, so top "/home" rejects "/homework".
    if (path.size() <= top.size() || !path.starts_with(top) || (!topIsRoot && path[top.size()] != '/')) {
        return std::nullopt;
    }
    std::vector<std::string> folders;
    std::size_t start = topIsRoot ? 1 : top.size() + 1;
    while (true) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        // An empty component, from "//" or a trailing "/", makes the whole answer absent.
        if (end == start) return std::nullopt;
        // Each entry is a full path: top "/home" with path "/home/u/docs" gives "/home/u", then
        // "/home/u/docs".
        folders.emplace_back(path.substr(0, end));
        if (slash == std::string_view::npos) return folders;
        start = slash + 1;
    }
}

}  // namespace korvane
