#pragma once

// The last component of a path and the folder above it, the way file URLs split:
// trailing "/" ignored, "/" is its own parent.

#include <string>
#include <string_view>

namespace korvane {

// "/a/b/" → "b"; "/" → "/"; a bare name is its own last component.
std::string lastPathComponent(std::string_view path);
// "/a/b" → "/a"; "/a" → "/"; a bare name has no folder: "".
std::string deletingLastPathComponent(std::string_view path);

}  // namespace korvane
