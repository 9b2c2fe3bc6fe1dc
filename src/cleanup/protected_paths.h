#pragma once

// The places a clean must never touch, whatever a caller asks: version-control
// folders, cloud-synced folders, the system's own folders, and the home folder's
// top-level personal, XDG and key folders. The rules are about the places
// themselves: the contents of, say, the Downloads or ~/.cache folder may be chosen.

#include <string>

namespace korvane::ProtectedPaths {

// True when `path` must never be removed. Both paths are normalised first (links
// resolved, "." and ".." removed). `home` defaults to the current user's home.
bool isProtected(const std::string& path, const std::string& home);
bool isProtected(const std::string& path);

}  // namespace korvane::ProtectedPaths
