#include "cleanup/limited_walk.h"

#include <algorithm>

#include "platform/directory_entries.h"
#include "platform/path_normalize.h"

namespace korvane {

namespace {

void walkFolder(const std::string& folder, int level, int maxDepth, const std::function<bool(const WalkItem&)>& visit) {
    if (level > maxDepth) return;
    auto entries = listDirectory(folder);
    if (!entries) return;
    std::sort(entries->begin(), entries->end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    for (const DirectoryEntry& entry : *entries) {
        if (!entry.isDirectory) continue;  // its type could not be read
        const std::string path = absolutePath(folder, entry.name);
        WalkItem item{path, entry.name, folder, level, *entry.isDirectory, entry.isSymbolicLink};
        // Only real folders are entered: a link is reported as a link, never followed.
        if (visit(item) && *entry.isDirectory) walkFolder(path, level + 1, maxDepth, visit);
    }
}

}  // namespace

void LimitedWalk::walk(const std::string& root, int maxDepth, const std::function<bool(const WalkItem&)>& visit) {
    walkFolder(root, 1, maxDepth, visit);
}

}  // namespace korvane
