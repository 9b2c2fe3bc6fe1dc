#pragma once

// inotify watches one folder, not a tree, so keeping a whole tree in view means one
// watch per folder: placed on every folder at the start, added for every folder that
// appears (moved in or created), dropped for every folder that leaves. This class keeps
// that bookkeeping and turns the raw event stream into folder paths.
//
// A folder that appears is reported as a subtree: files may have been created in it
// before its watch was in place, so only a walk of it can tell what it holds. Events the
// kernel dropped (queue overflow) are reported as lost, and the tree is walked again to
// place the watches of folders made meanwhile. A tree with more folders than the system
// allows watches is kept in view as far as the watches go: the folders left over are
// not lost events, only out of view; they are listed (`outOfView`) so that whoever
// keeps an index of the tree walks them, since no event speaks for them.
//
// Not thread-safe: the owner serialises every call.

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace korvane {

// How many folders one user may watch: the smaller of the system's limit and that of
// the user namespace the process runs in; none when neither can be read.
std::optional<long long> inotifyWatchLimit();

// True when `path` is `folder` or lies below it ("/a/bc" is not below "/a/b"); every
// absolute path lies below "/".
bool isAtOrUnder(std::string_view path, std::string_view folder);

struct InotifyChanges {
    std::vector<std::string> folders;   // folders whose listing changed, in event order (may repeat)
    std::vector<std::string> subtrees;  // folders to walk again as a whole
    bool lost = false;                  // events were dropped
    bool rootChanged = false;           // a watched root itself was deleted or moved
    bool limitReached = false;          // a new folder found no watch left; it is reported all the same

    bool empty() const { return folders.empty() && subtrees.empty() && !lost && !rootChanged && !limitReached; }
};

class InotifyTree {
public:
    // Opens the inotify instance; places no watch yet. `roots` are absolute paths.
    explicit InotifyTree(std::vector<std::string> roots);
    ~InotifyTree();
    InotifyTree(const InotifyTree&) = delete;
    InotifyTree& operator=(const InotifyTree&) = delete;

    // Places at most `most` watches (0: as many as the system lets the user place), as
    // if the system's limit were that low. Set it before the first walk.
    void setWatchLimit(std::size_t most) { watchLimit_ = most; }

    // False when the kernel refused an inotify instance; nothing is ever reported then.
    bool valid() const { return descriptor_ >= 0; }
    // Readable when events wait; for poll().
    int descriptor() const { return descriptor_; }

    // Places a watch on every folder below every root. False when the watches ran out,
    // so that part of the tree is not in view, or when a root itself cannot be watched.
    bool watchAll();
    // True when the last walk placed every watch it wanted.
    bool complete() const { return complete_; }
    // True once a folder found no watch left (the system's limit, or its memory); every
    // root is still in view when `rootsWatched()` holds.
    bool limitReached() const { return limitReached_; }
    bool rootsWatched() const;
    std::size_t watchCount() const { return pathOf_.size(); }
    // The folders that found no watch left, each with everything below it out of view;
    // none below another.
    const std::set<std::string>& outOfView() const { return outOfView_; }

    // Reads every event waiting now without blocking and appends what it means to
    // `changes`. After a loss it walks the tree again before returning.
    void readAvailable(InotifyChanges& changes);

private:
    // Watches `folder` and every folder below it; false when watches ran out.
    bool watchTree(const std::string& folder);
    // inotify_add_watch of the folder, at any path length.
    int addWatch(const std::string& folder) const;
    void unwatchTree(const std::string& folder);
    // Whether the folder, or one below it, could not be entered or watched for lack of
    // permission.
    bool holdsUnentered(const std::string& folder) const;
    void forget(int watch);

    std::vector<std::string> roots_;
    int descriptor_ = -1;
    bool complete_ = true;
    bool limitReached_ = false;
    std::size_t watchLimit_ = 0;
    std::unordered_map<int, std::string> pathOf_;
    std::map<std::string, int> watchOf_;  // ordered, so a folder's subtree is one range
    // Folders with subfolders that may lack a watch for lack of permission: not entered
    // (it could not be opened), or a subfolder refused its watch. Walked again when their
    // permissions, or an ancestor's, change.
    std::unordered_set<std::string> unentered_;
    std::set<std::string> outOfView_;
};

}  // namespace korvane
