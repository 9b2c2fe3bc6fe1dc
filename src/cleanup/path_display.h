#pragma once

// A path as people read it: the home folder written as "~" ("~/Downloads/big.iso"),
// every other path unchanged. Paths are plain text here, so PathText is the same thing.

#include <string>

namespace korvane {

namespace PathDisplay {

// With the current user's home folder.
std::string tilde(const std::string& path);
// With a given home folder (the one a scan or a test works on).
std::string tilde(const std::string& path, const std::string& home);

}  // namespace PathDisplay

namespace PathText = PathDisplay;

}  // namespace korvane
