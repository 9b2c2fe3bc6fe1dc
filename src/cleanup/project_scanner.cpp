/*
 * Finds project build and dependency folders. Each root is walked with LimitedWalk, and each
 * folder name is matched against the markers table. A match counts only when the marker file sits
 * in the same parent folder. For each match, lastTouched lists that parent's direct entries to
 * find the project's newest change. defaultRoots only keeps the fixed home subfolders that exist,
 * and nothing is kept between calls.
 */
#include "cleanup/project_scanner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

#include "cleanup/limited_walk.h"

namespace korvane {

// The std::less<> comparator lets lookups take a string_view, as lastTouched does, without
// building a std::string.
const std::map<std::string, std::string, std::less<>>& ProjectScanner::markers() {
    static const std::map<std::string, std::string, std::less<>> table = {
        {"node_modules", "package.json"}, {".next", "package.json"},  {".nuxt", "package.json"},
        {".svelte-kit", "package.json"},  {".turbo", "package.json"}, {".parcel-cache", "package.json"},
        {"target", "Cargo.toml"},
    };
    return table;
}

std::vector<std::string> ProjectScanner::defaultRoots(const std::string& home) {
    static const char* const names[] = {"Documents", "Developer", "Projects", "code",
                                        "src",       "dev",       "repos",    "workspace"};
    std::vector<std::string> roots;
    for (const char* name : names) {
        std::string path = home + "/" + name;
        struct stat info {};
        // lstat succeeds for a symbolic link even when what it points to is missing, so such a
        // root is still returned.
        if (::lstat(path.c_str(), &info) == 0) roots.push_back(std::move(path));
    }
    return roots;
}

std::vector<ProjectArtifact> ProjectScanner::artifacts(const std::vector<std::string>& roots, int maxDepth) {
    const auto& table = markers();
    std::vector<ProjectArtifact> found;
    for (const std::string& root : roots) {
        // The callback's result decides whether the walk enters the item. Files always return
        // false.
        LimitedWalk::walk(root, maxDepth, [&](const WalkItem& item) {
            if (!item.isDirectory) return false;
            auto marker = table.find(item.name);
            if (marker != table.end()) {
                struct stat info {};
                // The marker is looked for beside the folder. A "target" with no Cargo.toml beside
                // it is not recorded, yet it is still not entered, because of the return below.
                std::string markerPath = item.parent + "/" + marker->second;
                if (::lstat(markerPath.c_str(), &info) == 0) {
                    found.push_back({item.path, item.name, lastTouched(item.parent)});
                }
                return false;
            }
            // Hidden folders such as ".git" are not entered. Hidden names that are in the table,
            // like ".next", were already handled above.
            return item.name.front() != '.';
        });
    }
    return found;
}

std::optional<Date> ProjectScanner::lastTouched(const std::string& projectFolder) {
    // closedir runs on every return path.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(projectFolder.c_str()), ::closedir);
    if (!dir) return std::nullopt;
    const auto& table = markers();
    std::optional<Date> latest;
    while (const dirent* entry = ::readdir(dir.get())) {
        std::string_view name = entry->d_name;
        // Any table name is skipped, even one that belongs to another ecosystem. For example, with
        // package.json changed on day 1 and node_modules on day 10, the result is day 1.
        if (name == "." || name == ".." || table.contains(name)) continue;
        struct stat info {};
        // The link's own time counts, not its target's. Entries that cannot be stat'ed are passed
        // over.
        if (::fstatat(::dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        Date modified = Date::fromTimespec(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
        if (!latest || modified > *latest) latest = modified;
    }
    return latest;
}

}  // namespace korvane
