#include "cleanup/path_display.h"

#include "platform/xdg.h"

namespace korvane::PathDisplay {

std::string tilde(const std::string& path) {
    return tilde(path, currentHome());
}

std::string tilde(const std::string& path, const std::string& home) {
    std::string prefix = home;
    while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
    // A home of "/" (or none) would turn every path into "~…": leave paths alone then.
    if (prefix.empty() || prefix == "/") return path;
    if (path == prefix) return "~";
    if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 && path[prefix.size()] == '/')
        return "~" + path.substr(prefix.size());
    return path;
}

}  // namespace korvane::PathDisplay
