#pragma once

// A depth-limited walk of a folder tree for the small scanners that look for one
// kind of folder (project build folders, git repositories). Unlike the index's
// parallel walk it visits entries in a fixed order, one thread, and lets the caller
// decide at every folder whether to go further down. Symbolic links are reported,
// never followed.

#include <functional>
#include <string>

namespace korvane {

struct WalkItem {
    const std::string& path;    // absolute path of the entry
    const std::string& name;    // its last component
    const std::string& parent;  // the folder it was listed in
    int level;                  // 1 for an entry directly inside the root
    bool isDirectory;           // a real folder, not a link to one
    bool isSymbolicLink;
};

namespace LimitedWalk {

// Calls `visit` for every entry below `root` (names sorted within each folder,
// parents before children) whose level is at most `maxDepth`; a folder is entered
// only when `visit` returns true for it. Folders that cannot be listed are passed
// over, and so are entries whose type cannot be read. The root may be reached
// through a link (the user chose it); nothing below it is.
void walk(const std::string& root, int maxDepth, const std::function<bool(const WalkItem&)>& visit);

}  // namespace LimitedWalk

}  // namespace korvane
