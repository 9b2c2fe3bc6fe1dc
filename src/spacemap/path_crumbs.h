#pragma once

// The path bar's crumbs: one per folder of the map path, from the scope's root to the
// folder on show. The root crumb reads as its path with "~" for the home folder ("~",
// or "/" for the whole computer); the others by their last path component. Clicking a
// crumb moves the map to the path cut after it.

#include <string>
#include <vector>

namespace korvane {

struct PathCrumb {
    std::string path;
    std::string name;
    std::vector<std::string> target;  // the map path up to and including this crumb
    bool isLast = false;              // drawn in the primary style; clicking it changes nothing
    bool hasChevron = false;          // every crumb after the first
};

std::vector<PathCrumb> pathCrumbs(const std::vector<std::string>& mapPath, const std::string& home);
std::vector<PathCrumb> pathCrumbs(const std::vector<std::string>& mapPath);

}  // namespace korvane
