#include "apps/link_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include "apps/startup_items.h"
#include "apps/unit_install.h"
#include "platform/directory_entries.h"
#include "platform/file_descriptor.h"

namespace korvane::LaunchControl {

namespace {

FolderIdentity identityOf(const struct stat& info) {
    return {info.st_dev, info.st_ino};
}

std::optional<FolderIdentity> identityOf(int descriptor) {
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) return std::nullopt;
    return identityOf(info);
}

std::optional<std::string> linkTarget(int folder, const std::string& name) {
    std::array<char, 4096> target{};
    const ssize_t length = ::readlinkat(folder, name.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return std::nullopt;
    return std::string(target.data(), static_cast<std::size_t>(length));
}

std::string parentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string lastComponent(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

std::string joined(const std::string& below, const std::string& name) {
    return below.empty() ? name : below + "/" + name;
}

// The folders of the unit folder as `after` noted them, and those put back since,
// opened from the unit folder a component at a time: one noted as a folder without
// following a link, one noted as the user's link to a folder through it, and each only
// while it is the very folder noted. Closed when the way is not as noted.
class Reach {
public:
    Reach(int root, const LinkTree& after) : root_(root), known_(after.folders) {}

    FileDescriptor folder(const std::string& path) const {
        FileDescriptor current(::fcntl(root_, F_DUPFD_CLOEXEC, 0));
        std::size_t start = 0;
        while (current.isOpen() && start < path.size()) {
            const std::size_t end = std::min(path.find('/', start), path.size());
            const auto known = known_.find(path.substr(0, end));
            if (known == known_.end()) return FileDescriptor(-1);
            const int follow = known->second.throughLink ? 0 : O_NOFOLLOW;
            current = FileDescriptor(::openat(current.get(), path.substr(start, end - start).c_str(),
                                              O_RDONLY | O_DIRECTORY | O_CLOEXEC | follow));
            if (current.isOpen() && identityOf(current.get()) != known->second.identity) return FileDescriptor(-1);
            start = end + 1;
        }
        return current;
    }

    void putBack(const std::string& path, const LinkTree::Folder& folder) { known_[path] = folder; }

private:
    int root_;
    std::map<std::string, LinkTree::Folder> known_;
};

void putBack(int root, const LinkTree& before, const LinkTree& after, const std::set<std::string>& names) {
    Reach reach(root, after);
    // Only a name that stays inside its folder ever acts, whatever `names` holds: a
    // target "..", "." or ending in "/" is not a unit of the switch's.
    const auto named = [&](const std::string& name) { return UnitInstall::isLinkName(name) && names.contains(name); };
    // An instance's link leads to its template's file, as the links of its other
    // instances do: it is the switch's only by its own name.
    const auto ours = [&](const std::string& path, const std::string& target) {
        const std::string name = lastComponent(path);
        return named(name) || (named(lastComponent(target)) && !StartupItems::templateOf(name));
    };
    std::set<std::string> removed;
    for (const auto& [path, target] : after.links) {
        const auto was = before.links.find(path);
        if ((was != before.links.end() && was->second == target) || !ours(path, target)) continue;
        const FileDescriptor parent = reach.folder(parentOf(path));
        const std::string name = lastComponent(path);
        // Only while it is still the link noted.
        if (parent.isOpen() && linkTarget(parent.get(), name) == target &&
            ::unlinkat(parent.get(), name.c_str(), 0) == 0)
            removed.insert(path);
    }
    // Deepest first: "a/b" sorts after "a".
    for (auto made = after.folders.rbegin(); made != after.folders.rend(); ++made) {
        if (before.folders.contains(made->first)) continue;
        const FileDescriptor parent = reach.folder(parentOf(made->first));
        const std::string name = lastComponent(made->first);
        struct stat info {};
        if (parent.isOpen() && ::fstatat(parent.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(info.st_mode) && identityOf(info) == made->second.identity)
            ::unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR);
    }
    for (const auto& [path, folder] : before.folders) {
        if (after.folders.contains(path) || folder.throughLink) continue;
        const FileDescriptor parent = reach.folder(parentOf(path));
        const std::string name = lastComponent(path);
        if (!parent.isOpen() || ::mkdirat(parent.get(), name.c_str(), folder.mode) != 0) continue;
        const FileDescriptor made(
            ::openat(parent.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!made.isOpen()) continue;
        // As it was, whatever the umask.
        ::fchmod(made.get(), folder.mode);
        if (auto identity = identityOf(made.get())) reach.putBack(path, {folder.mode, *identity, false});
    }
    for (const auto& [path, target] : before.links) {
        const auto now = after.links.find(path);
        if (now != after.links.end() && now->second == target && !removed.contains(path)) continue;
        if (!ours(path, target) && !removed.contains(path)) continue;
        const FileDescriptor parent = reach.folder(parentOf(path));
        if (parent.isOpen()) ::symlinkat(target.c_str(), parent.get(), lastComponent(path).c_str());
    }
}

}  // namespace

std::optional<LinkTree> noteLinks(const std::string& folder, const LinkTree* before) {
    LinkTree tree;
    FileDescriptor root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const auto rootIdentity = root.isOpen() ? identityOf(root.get()) : std::nullopt;
    if (!rootIdentity) {
        // There but not to be read: nothing of it can be put back.
        if (errno != ENOENT) return tree;
        // What a switch may make on the way down to the folder.
        std::vector<std::string> missing;
        for (std::string above = folder; above.size() > 1;) {
            missing.insert(missing.begin(), lastComponent(above));
            above = parentOf(above);
            if (above.empty()) above = "/";
            struct stat info {};
            if (::stat(above.c_str(), &info) == 0) {
                if (!S_ISDIR(info.st_mode)) break;
                tree.ancestor = above;
                tree.ancestorIdentity = identityOf(info);
                tree.missing = std::move(missing);
                break;
            }
            if (errno != ENOENT) break;
        }
        return tree;
    }
    tree.exists = true;
    tree.identity = *rootIdentity;
    struct Frame {
        std::string path;
        FileDescriptor folder;
        FolderIdentity identity;
        std::vector<DirectoryEntry> entries;
        std::size_t next = 0;
    };
    std::vector<Frame> way;
    std::size_t entries = 0;
    std::size_t bytes = 0;  // of the paths and targets kept
    const auto keep = [&](std::size_t more) {
        bytes += more;
        return bytes <= linkTreeBytes;
    };
    // A folder of millions of names is not read whole to learn it is past the limit.
    const auto enter = [&](std::string path, FileDescriptor opened, FolderIdentity identity) {
        auto listing = listDirectory(opened.get(), linkTreeLimit);
        if (!listing && errno == E2BIG) return false;
        entries += listing ? listing->size() : 0;
        if (entries > linkTreeLimit || way.size() >= linkTreeDepth) return false;
        way.push_back({std::move(path), std::move(opened), identity,
                       listing ? std::move(*listing) : std::vector<DirectoryEntry>{}});
        return true;
    };
    if (!enter("", std::move(root), tree.identity)) return std::nullopt;
    while (!way.empty()) {
        Frame& frame = way.back();
        if (frame.next == frame.entries.size()) {
            way.pop_back();
            continue;
        }
        const std::string name = frame.entries[frame.next++].name;
        const std::string path = joined(frame.path, name);
        struct stat info {};
        if (::fstatat(frame.folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        int follow = O_NOFOLLOW;
        if (S_ISLNK(info.st_mode)) {
            const auto target = linkTarget(frame.folder.get(), name);
            if (!target) continue;
            if (!keep(path.size() + target->size())) return std::nullopt;
            tree.links.emplace(path, *target);
            // Only the links the user made before the switch lead further.
            if (before) {
                const auto link = before->links.find(path);
                const auto followed = before->folders.find(path);
                if (link == before->links.end() || link->second != *target || followed == before->folders.end() ||
                    !followed->second.throughLink)
                    continue;
            }
            follow = 0;
        } else if (!S_ISDIR(info.st_mode)) {
            continue;
        }
        FileDescriptor child(::openat(frame.folder.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | follow));
        struct stat childInfo {};
        if (!child.isOpen() || ::fstat(child.get(), &childInfo) != 0) continue;
        const FolderIdentity identity = identityOf(childInfo);
        // A link back up would lead round for ever.
        if (std::any_of(way.begin(), way.end(), [&](const Frame& up) { return up.identity == identity; })) continue;
        // The same link text may lead elsewhere since (a folder on its way swapped), and
        // what is there now is not what the switch changed.
        if (before) {
            const auto noted = before->folders.find(path);
            if (noted != before->folders.end() && noted->second.identity != identity) continue;
        }
        if (!keep(path.size())) return std::nullopt;
        tree.folders.emplace(path, LinkTree::Folder{childInfo.st_mode & 07777, identity, follow == 0});
        if (!enter(path, std::move(child), identity)) return std::nullopt;
    }
    return tree;
}

void restoreLinks(const std::string& folder, const LinkTree& before, const LinkTree& after,
                  const std::set<std::string>& names) {
    // The unit folder as noted: by its path when it was there (the user's links on the
    // way followed); else a component at a time, links not followed, from the folder
    // above it that was, keeping what the switch made on the way to take it away again.
    FileDescriptor root(-1);
    std::vector<std::pair<FileDescriptor, std::string>> made;  // each folder's parent, its name
    if (before.exists) {
        root = FileDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!root.isOpen() || identityOf(root.get()) != before.identity) return;
    } else {
        FileDescriptor current(::open(before.ancestor.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!current.isOpen() || identityOf(current.get()) != before.ancestorIdentity) return;
        for (const auto& name : before.missing) {
            FileDescriptor next(::openat(current.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!next.isOpen()) break;
            made.emplace_back(std::move(current), name);
            current = std::move(next);
        }
        if (made.size() == before.missing.size()) root = std::move(current);
    }
    if (root.isOpen() && after.exists && identityOf(root.get()) == after.identity)
        putBack(root.get(), before, after, names);
    root.reset();
    // The deepest first, each only while empty.
    for (auto step = made.rbegin(); step != made.rend(); ++step) {
        if (::unlinkat(step->first.get(), step->second.c_str(), AT_REMOVEDIR) != 0) break;
    }
}

}  // namespace korvane::LaunchControl
