/*
 * Builds the path bar's crumbs from the map path. Both public overloads share one helper and
 * differ only in whether a home folder is passed to the tilde form of the root's name.
 */
#include "spacemap/path_crumbs.h"

#include "cleanup/path_display.h"
#include "platform/path_parts.h"

namespace korvane {

namespace {

std::vector<PathCrumb> crumbs(const std::vector<std::string>& mapPath, const std::string& rootName) {
    std::vector<PathCrumb> result;
    result.reserve(mapPath.size());
    for (std::size_t i = 0; i < mapPath.size(); ++i) {
        PathCrumb crumb;
        crumb.path = mapPath[i];
        crumb.name = i == 0 ? rootName : lastPathComponent(mapPath[i]);
        // For the map path [A, A/B], crumb 1 targets [A, A/B], is last and has a chevron, while
        // crumb 0 targets only [A].
        crumb.target.assign(mapPath.begin(), mapPath.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        crumb.isLast = i + 1 == mapPath.size();
        crumb.hasChevron = i >= 1;
        result.push_back(std::move(crumb));
    }
    return result;
}

}  // namespace

std::vector<PathCrumb> pathCrumbs(const std::vector<std::string>& mapPath, const std::string& home) {
    // An empty map path yields no crumbs, so the front entry is read only when it exists.
    return crumbs(mapPath, mapPath.empty() ? std::string() : PathDisplay::tilde(mapPath.front(), home));
}

std::vector<PathCrumb> pathCrumbs(const std::vector<std::string>& mapPath) {
    return crumbs(mapPath, mapPath.empty() ? std::string() : PathDisplay::tilde(mapPath.front()));
}

}  // namespace korvane
