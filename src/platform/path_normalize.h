#pragma once

// One spelling per place: symbolic links of the existing part resolved, "." and ".."
// removed, no trailing "/" except for "/" itself. Works for paths that do not exist
// (yet): the missing rest is appended to the resolved existing prefix.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// A relative path is taken from the current folder.
std::string normalizePath(const std::string& path);

// The absolute path of a path relative to `root` ("" is the root itself); no double "/"
// when the root is "/". The first form appends to `out`, so a loop can reuse one buffer.
void appendAbsolutePath(std::string& out, std::string_view root, std::string_view relative);
std::string absolutePath(std::string_view root, std::string_view relative);

// The components of an absolute path as written, without empty ones and "."; absent for a
// relative path or one with "..", whose meaning depends on the links on the way.
std::optional<std::vector<std::string_view>> plainComponents(std::string_view path);

// `path` without empty components, "." and a trailing "/", as written otherwise (links are
// not resolved, nothing is read); a path with ".." or a relative one stays as it is.
std::string tidyPath(const std::string& path);

}  // namespace korvane
