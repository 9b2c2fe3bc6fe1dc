#pragma once

// The last component of a path and the folder above it, the way file URLs split:
// trailing "/" ignored, "/" is its own parent.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// "/a/b/" → "b"; "/" → "/"; a bare name is its own last component.
std::string lastPathComponent(std::string_view path);
// "/a/b" → "/a"; "/a" → "/"; a bare name has no folder: "".
std::string deletingLastPathComponent(std::string_view path);

// The folders from the one directly below `top` down to `path`, each directly below the
// one before: "/a", "/a/b/c" → "/a/b", "/a/b/c". Empty when `path` is `top`; none when
// it is not below it, whole names compared ("/a/bc" is not below "/a/b"), or when it
// holds an empty name ("/a//b", a trailing "/").
std::optional<std::vector<std::string>> foldersBelow(std::string_view top, std::string_view path);

}  // namespace korvane
