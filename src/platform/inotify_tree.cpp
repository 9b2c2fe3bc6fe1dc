#include "platform/inotify_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/file_descriptor.h"
#include "platform/long_path.h"
#include "platform/path_normalize.h"
#include "platform/path_parts.h"
#include "platform/pseudo_filesystems.h"

namespace korvane {

namespace {

// Folder-level changes only: every change of an entry shows up on its folder's watch.
// IN_ATTRIB covers touched modification times and permission changes (a folder that
// becomes readable has contents to walk); IN_DONT_FOLLOW and IN_ONLYDIR keep a folder
// replaced by a link from being watched through it.
constexpr std::uint32_t watchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO |
                                    IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

// The subfolders of an open folder (not followed through links), by name.
std::vector<std::string> subfolderNames(int folder) {
    std::vector<std::string> names;
    int listing = dup(folder);
    if (listing < 0) return names;
    DIR* directory = fdopendir(listing);
    if (directory == nullptr) {
        close(listing);
        return names;
    }
    while (const dirent* entry = readdir(directory)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat status {};
            isFolder = fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
        }
        if (isFolder) names.emplace_back(entry->d_name);
    }
    closedir(directory);
    return names;
}

}  // namespace

std::optional<long long> inotifyWatchLimit() {
    std::optional<long long> limit;
    for (const char* file : {"/proc/sys/fs/inotify/max_user_watches", "/proc/sys/user/max_inotify_watches"}) {
        std::ifstream in(file);
        long long value = 0;
        if (in >> value && value >= 0 && (!limit || value < *limit)) limit = value;
    }
    return limit;
}

bool isAtOrUnder(std::string_view path, std::string_view folder) {
    if (folder == "/" || path == folder) return true;
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

InotifyTree::InotifyTree(std::vector<std::string> roots) : roots_(std::move(roots)) {
    descriptor_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
}

InotifyTree::~InotifyTree() {
    if (descriptor_ >= 0) close(descriptor_);
}

bool InotifyTree::watchAll() {
    complete_ = true;
    outOfView_.clear();  // the walk finds them again
    for (const auto& root : roots_) {
        // A root that cannot be watched (missing, unreadable) leaves its whole tree out of
        // view: nothing it gains later would ever be reported.
        if (!watchTree(root) || !watchOf_.contains(root)) complete_ = false;
    }
    return complete_;
}

int InotifyTree::addWatch(const std::string& folder) const {
    if (folder.size() < PATH_MAX) return inotify_add_watch(descriptor_, folder.c_str(), watchMask);
    // Too long for one call: the folder is opened in stretches and watched through its
    // descriptor's name in /proc, which the kernel resolves to the folder itself.
    const FileDescriptor opened(openAnyLength(folder, O_PATH | O_DIRECTORY | O_NOFOLLOW));
    if (!opened.isOpen()) return -1;
    const std::string byDescriptor = "/proc/self/fd/" + std::to_string(opened.get());
    // The /proc name is a link by nature; the open above already refused a linked folder.
    return inotify_add_watch(descriptor_, byDescriptor.c_str(), watchMask & ~IN_DONT_FOLLOW);
}

bool InotifyTree::watchTree(const std::string& top) {
    if (descriptor_ < 0) return false;
    std::vector<std::string> pending{top};
    bool placedAll = true;
    while (!pending.empty()) {
        std::string folder = std::move(pending.back());
        pending.pop_back();
        // Watch first, list second: whatever appears after the listing raises an event.
        int watch = -1;
        if (watchLimit_ != 0 && pathOf_.size() >= watchLimit_ && !watchOf_.contains(folder)) {
            errno = ENOSPC;  // the owner's own limit counts as the system's
        } else {
            watch = addWatch(folder);
        }
        if (watch < 0) {
            if (errno == ENOSPC || errno == ENOMEM) {
                placedAll = false;
                limitReached_ = true;
                outOfView_.insert(folder);
            } else if (errno == EACCES) {
                // Shut, or inside a folder shut since it was listed: watched once it opens up.
                unentered_.insert(deletingLastPathComponent(folder));
            }
            continue;  // unreadable, vanished or replaced by a link: nothing to watch
        }
        auto known = pathOf_.find(watch);
        if (known != pathOf_.end() && known->second != folder) watchOf_.erase(known->second);
        pathOf_[watch] = folder;
        watchOf_[folder] = watch;
        outOfView_.erase(folder);

        int opened = openAnyLength(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        if (opened < 0) {
            unentered_.insert(folder);
            continue;
        }
        unentered_.erase(folder);
        if (isPseudoFileSystem(opened)) {
            close(opened);
            forget(watch);
            inotify_rm_watch(descriptor_, watch);
            continue;
        }
        for (const auto& name : subfolderNames(opened)) pending.push_back(absolutePath(folder, name));
        close(opened);
    }
    return placedAll;
}

bool InotifyTree::rootsWatched() const {
    return std::all_of(roots_.begin(), roots_.end(),
                       [this](const std::string& root) { return watchOf_.contains(root); });
}

bool InotifyTree::holdsUnentered(const std::string& folder) const {
    return std::any_of(unentered_.begin(), unentered_.end(),
                       [&](const std::string& path) { return isAtOrUnder(path, folder); });
}

void InotifyTree::forget(int watch) {
    auto known = pathOf_.find(watch);
    if (known == pathOf_.end()) return;
    auto byPath = watchOf_.find(known->second);
    if (byPath != watchOf_.end() && byPath->second == watch) {
        watchOf_.erase(byPath);
        unentered_.erase(known->second);
    }
    pathOf_.erase(known);
}

void InotifyTree::unwatchTree(const std::string& folder) {
    std::vector<int> watches;
    for (auto it = watchOf_.lower_bound(folder); it != watchOf_.end(); ++it) {
        if (!isAtOrUnder(it->first, folder)) {
            // Paths sort with "/" (0x2f) after some other bytes ("a b" < "a/b"), so names that
            // merely share the prefix may sit between the subtree's entries: skip, don't stop.
            if (it->first.compare(0, folder.size(), folder) != 0) break;
            continue;
        }
        watches.push_back(it->second);
    }
    for (int watch : watches) {
        forget(watch);
        inotify_rm_watch(descriptor_, watch);
    }
    // Gone from here: what was out of view below it is nobody's to read again.
    for (auto it = outOfView_.lower_bound(folder); it != outOfView_.end();) {
        if (isAtOrUnder(*it, folder)) {
            it = outOfView_.erase(it);
        } else if (it->compare(0, folder.size(), folder) == 0) {
            ++it;
        } else {
            break;
        }
    }
}

void InotifyTree::readAvailable(InotifyChanges& changes) {
    if (descriptor_ < 0) return;
    alignas(inotify_event) char buffer[64 * 1024];
    bool lostNow = false;
    for (;;) {
        ssize_t length = read(descriptor_, buffer, sizeof buffer);
        if (length <= 0) {
            if (length < 0 && errno == EINTR) continue;
            break;
        }
        for (char* at = buffer; at < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            at += sizeof(inotify_event) + event->len;
            if (event->mask & IN_Q_OVERFLOW) {
                lostNow = true;
                continue;
            }
            if (event->mask & IN_IGNORED) {
                forget(event->wd);
                continue;
            }
            auto known = pathOf_.find(event->wd);
            if (known == pathOf_.end()) continue;  // a watch dropped a moment ago
            const std::string folder = known->second;
            if (event->len == 0 || event->name[0] == '\0') {
                if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
                    changes.folders.push_back(folder);
                    if (std::find(roots_.begin(), roots_.end(), folder) != roots_.end()) changes.rootChanged = true;
                }
                continue;
            }
            std::string child = absolutePath(folder, event->name);
            changes.folders.push_back(folder);
            if (!(event->mask & IN_ISDIR)) continue;
            if (event->mask & (IN_MOVED_FROM | IN_DELETE)) {
                unwatchTree(child);
            } else if ((event->mask & IN_ATTRIB) && watchOf_.count(child) != 0 && !holdsUnentered(child)) {
                // Permissions of a folder in view changed: it may no longer be readable.
                changes.folders.push_back(child);
            } else if (event->mask & (IN_CREATE | IN_MOVED_TO | IN_ATTRIB)) {
                // New, or readable for the first time: an unreadable folder has no watch, or
                // has folders below it without one.
                // A folder moved in keeps its old watches under old paths: drop them first.
                if (event->mask & IN_MOVED_TO) unwatchTree(child);
                // Out of watches: the folder is still walked as a subtree below; its later
                // changes are not seen live, and it is listed out of view for whoever
                // walks such folders. Walking the whole tree again would not find a watch
                // either.
                if (!watchTree(child)) {
                    complete_ = false;
                    changes.limitReached = true;
                }
                changes.folders.push_back(child);
                changes.subtrees.push_back(child);
            }
        }
    }
    if (lostNow) {
        changes.lost = true;
        // Folders created while events were dropped have no watch yet.
        watchAll();
    }
}

}  // namespace korvane
