#include "platform/safe_remove.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/beneath.h"
#include "platform/directory_entries.h"
#include "platform/file_descriptor.h"
#include "platform/xdg.h"

namespace korvane {

namespace {

// Open folders kept while descending; deeper levels close the highest ones and reopen
// them through ".." (checked by device and inode) on the way back up.
constexpr std::size_t openLevelLimit = 48;

std::string failureText(const std::string& action, const std::string& path, const std::string& reason) {
    return "Couldn't " + action + " " + path + ": " + reason;
}

std::string failureText(const std::string& action, const std::string& path, int error) {
    return failureText(action, path, std::strerror(error));
}

// Which mount a folder belongs to: the mount id where statx gives one (a bind mount of
// the same file system has the same device), else the device alone.
struct MountMark {
    std::uint64_t mountId = 0;
    bool hasMountId = false;
    dev_t device = 0;

    bool operator==(const MountMark& other) const {
        if (device != other.device) return false;
        return !hasMountId || !other.hasMountId || mountId == other.mountId;
    }
};

std::optional<MountMark> mountOf(int fd) {
    struct statx about {};
    if (statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &about) != 0) return std::nullopt;
    MountMark mark;
    mark.device = makedev(about.stx_dev_major, about.stx_dev_minor);
    if (about.stx_mask & STATX_MNT_ID) {
        mark.mountId = about.stx_mnt_id;
        mark.hasMountId = true;
    }
    return mark;
}

struct Entry {
    std::string name;
    unsigned char type = DT_UNKNOWN;
};

// The entries of the folder open as `fd` (which stays open), read fully before anything
// is removed so that removing never disturbs the reading.
std::optional<std::vector<Entry>> entriesIn(int fd, int& error) {
    auto listed = listDirectory(fd);
    if (!listed) {
        error = errno;
        return std::nullopt;
    }
    std::vector<Entry> entries;
    entries.reserve(listed->size());
    for (auto& entry : *listed) {
        unsigned char type = !entry.isDirectory     ? DT_UNKNOWN
                             : *entry.isDirectory   ? DT_DIR
                             : entry.isSymbolicLink ? DT_LNK
                                                    : DT_REG;
        entries.push_back(Entry{std::move(entry.name), type});
    }
    return entries;
}

void clearFlags(int fd) {
    int flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return;
    if ((flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) == 0) return;
    flags &= ~(FS_IMMUTABLE_FL | FS_APPEND_FL);
    ioctl(fd, FS_IOC_SETFLAGS, &flags);
}

// Changes the mode through the handle's own inode, so a name swapped for a link in the
// meantime cannot redirect the change.
void makeOwnerOnly(int handle) {
    std::string self = "/proc/self/fd/" + std::to_string(handle);
    chmod(self.c_str(), S_IRWXU);
}

enum class Job { remove, unlock };

// Removes (or unlocks) the entry `name` of the folder open as `parent`, depth first,
// never following a link and never entering another mount than `mount`. Only the first
// failure is kept; the rest of the tree is still tried.
class TreeWalk {
public:
    TreeWalk(Job job, const MountMark& mount, std::optional<std::string>& failure)
        : job_(job), mount_(mount), failure_(failure) {}

    void run(int parent, const std::string& name, const std::string& path, unsigned char type) {
        topPath_ = path;
        if (!isFolder(parent, name, type)) return;
        FileDescriptor folder = openFolder(parent, name);
        if (!folder.isOpen()) return;
        if (!enter(std::move(folder), name)) return;
        while (!levels_.empty()) {
            Level& level = levels_.back();
            if (level.next < level.entries.size()) {
                const Entry& entry = level.entries[level.next++];
                if (!isFolder(level.fd.get(), entry.name, entry.type)) continue;
                FileDescriptor child = openFolder(level.fd.get(), entry.name);
                if (child.isOpen()) enter(std::move(child), entry.name);
                continue;
            }
            if (!leave(parent)) return;
        }
    }

private:
    struct Level {
        std::string name;
        FileDescriptor fd{-1};
        dev_t device = 0;
        ino_t inode = 0;
        std::vector<Entry> entries;
        std::size_t next = 0;
        bool failed = false;
    };

    // The path of the level at `depth` (0 is the top item), or of an entry below it.
    std::string pathAt(std::size_t depth, const std::string& child = {}) const {
        std::string path = topPath_;
        for (std::size_t index = 1; index <= depth && index < levels_.size(); ++index)
            path += "/" + levels_[index].name;
        if (!child.empty()) path += "/" + child;
        return path;
    }

    void fail(std::string text) {
        if (!levels_.empty()) levels_.back().failed = true;
        if (!failure_) failure_ = std::move(text);
    }

    // True for a folder to descend into; anything else is dealt with here.
    bool isFolder(int parent, const std::string& name, unsigned char type) {
        if (type == DT_UNKNOWN || (job_ == Job::unlock && type == DT_REG)) {
            struct stat info;
            if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT && job_ == Job::remove) fail(failureText("remove", childPath(name), errno));
                return false;
            }
            type = S_ISDIR(info.st_mode)   ? DT_DIR
                   : S_ISREG(info.st_mode) ? DT_REG
                   : S_ISLNK(info.st_mode) ? DT_LNK
                                           : DT_UNKNOWN;
        }
        if (type == DT_DIR) return true;
        if (job_ == Job::unlock) {
            if (type == DT_REG) {
                FileDescriptor file(openat(parent, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
                if (file.isOpen()) clearFlags(file.get());
            }
            return false;
        }
        if (unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT) return false;
        if (errno == EISDIR) return true;  // it became a folder since it was listed
        fail(failureText("remove", childPath(name), errno));
        return false;
    }

    std::string childPath(const std::string& name) const {
        if (levels_.empty()) return topPath_;
        return pathAt(levels_.size() - 1, name);
    }

    FileDescriptor openFolder(int parent, const std::string& name) {
        if (job_ == Job::unlock) {
            FileDescriptor handle(openat(parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!handle.isOpen()) return handle;
            auto mark = mountOf(handle.get());
            if (!mark || !(*mark == mount_)) return FileDescriptor(-1);
            makeOwnerOnly(handle.get());
        }
        FileDescriptor folder(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.isOpen()) {
            if (job_ == Job::unlock || errno == ENOENT) return folder;
            if (errno == ELOOP || errno == ENOTDIR) {
                // No longer a folder: whatever took its place goes as itself.
                if (unlinkat(parent, name.c_str(), 0) != 0 && errno != ENOENT) {
                    fail(failureText("remove", childPath(name), errno));
                }
                return folder;
            }
            fail(failureText("remove", childPath(name), errno));
            return folder;
        }
        auto mark = mountOf(folder.get());
        if (!mark || !(*mark == mount_)) {
            if (job_ == Job::remove) {
                fail(failureText("remove", childPath(name), "another file system is mounted there"));
            }
            return FileDescriptor(-1);
        }
        if (job_ == Job::unlock) clearFlags(folder.get());
        return folder;
    }

    bool enter(FileDescriptor folder, const std::string& name) {
        struct stat info;
        int error = 0;
        auto entries = fstat(folder.get(), &info) == 0 ? entriesIn(folder.get(), error) : std::nullopt;
        if (!entries) {
            if (job_ == Job::remove) fail(failureText("read", childPath(name), error != 0 ? error : errno));
            return false;
        }
        if (openCount_ >= openLevelLimit) {
            while (!levels_[lowestOpen_].fd.isOpen()) ++lowestOpen_;
            levels_[lowestOpen_].fd.reset();
            --openCount_;
        }
        Level level;
        level.name = name;
        level.fd = std::move(folder);
        level.device = info.st_dev;
        level.inode = info.st_ino;
        level.entries = std::move(*entries);
        levels_.push_back(std::move(level));
        ++openCount_;
        return true;
    }

    // Finishes the deepest level: reopens its parent when that was closed, then removes
    // the emptied folder from it. False when the walk must stop.
    bool leave(int topParent) {
        Level done = std::move(levels_.back());
        levels_.pop_back();
        int parent = topParent;
        if (!levels_.empty()) {
            Level& above = levels_.back();
            if (!above.fd.isOpen()) {
                FileDescriptor reopened(openat(done.fd.get(), "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                struct stat info;
                if (!reopened.isOpen() || fstat(reopened.get(), &info) != 0 || info.st_dev != above.device ||
                    info.st_ino != above.inode) {
                    // Moved away while we were below it: its old place can no longer be
                    // reached safely, so stop rather than remove anything elsewhere.
                    if (job_ == Job::remove) {
                        fail(failureText("remove", pathAt(levels_.size() - 1), "it was moved while being removed"));
                    }
                    levels_.clear();
                    return false;
                }
                above.fd = std::move(reopened);
                lowestOpen_ = levels_.size() - 1;
            } else {
                --openCount_;
            }
            parent = above.fd.get();
        } else {
            --openCount_;
        }
        done.fd.reset();
        if (job_ == Job::unlock) return true;
        if (done.failed) {
            if (!levels_.empty()) levels_.back().failed = true;  // it cannot be empty; its entries said why
            return true;
        }
        if (unlinkat(parent, done.name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
            std::string path = levels_.empty() ? topPath_ : pathAt(levels_.size() - 1, done.name);
            fail(failureText("remove", path, errno));
        }
        return true;
    }

    Job job_;
    MountMark mount_;
    std::optional<std::string>& failure_;
    std::string topPath_;
    std::vector<Level> levels_;
    std::size_t openCount_ = 0;
    std::size_t lowestOpen_ = 0;
};

std::optional<std::string> walkEntry(Job job, int folder, const std::string& folderPath, const std::string& name,
                                     unsigned char type = DT_UNKNOWN) {
    std::optional<std::string> failure;
    auto mount = mountOf(folder);
    if (!mount) return failureText("remove", folderPath, errno);
    std::string path = folderPath == "/" ? "/" + name : folderPath + "/" + name;
    TreeWalk(job, *mount, failure).run(folder, name, path, type);
    return failure;
}

// The parent of `path` reached without links; a refusal when it cannot be, nothing
// (and no folder) when it is already gone.
struct Reached {
    ParentReach parent;
    std::optional<std::string> refusal;
};

Reached reach(const std::string& home, const std::string& path, const std::string& action) {
    Reached reached{reachParent(home, path), std::nullopt};
    switch (reached.parent.error) {
        case 0:
        case ENOENT:
            break;
        case ELOOP:
            reached.refusal = symbolicLinkRefusal(path);
            break;
        default:
            reached.refusal = failureText(action, path, reached.parent.error);
    }
    return reached;
}

}  // namespace

std::optional<std::string> removeEntry(int folder, const std::string& folderPath, const std::string& name) {
    return walkEntry(Job::remove, folder, folderPath, name);
}

void unlockEntry(int folder, const std::string& name) {
    walkEntry(Job::unlock, folder, "", name);
}

std::optional<std::string> removeTree(const std::string& home, const std::string& path) {
    Reached reached = reach(home, path, "remove");
    if (reached.refusal) return reached.refusal;
    const ParentReach& parent = reached.parent;
    if (!parent.folder.isOpen()) return std::nullopt;
    return removeEntry(parent.folder.get(), parent.folderPath, parent.name);
}

std::optional<std::string> removeTree(const std::string& path) {
    return removeTree(currentHome(), path);
}

std::vector<std::string> removeContents(const std::string& home, const std::string& path, bool removeFile) {
    std::vector<std::string> errors;
    Reached reached = reach(home, path, "read");
    if (reached.refusal) {
        errors.push_back(*reached.refusal);
        return errors;
    }
    const ParentReach& parent = reached.parent;
    if (!parent.folder.isOpen()) return errors;
    FileDescriptor folder(
        openat(parent.folder.get(), parent.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isOpen()) {
        int error = errno;
        struct stat info;
        bool known = fstatat(parent.folder.get(), parent.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
        if (known && S_ISLNK(info.st_mode)) {
            // Emptying through it would empty the folder it points to, which no one chose.
            errors.push_back(symbolicLinkRefusal(path));
        } else if (known && removeFile && !S_ISDIR(info.st_mode)) {
            if (auto failure = removeEntry(parent.folder.get(), parent.folderPath, parent.name)) {
                errors.push_back(*failure);
            }
        } else if (error != ENOENT) {
            // Any other failure means files stay behind and must not read as a clean that worked.
            errors.push_back(failureText("read", path, error));
        }
        return errors;
    }
    int error = 0;
    auto entries = entriesIn(folder.get(), error);
    if (!entries) {
        errors.push_back(failureText("read", path, error));
        return errors;
    }
    auto mount = mountOf(folder.get());
    if (!mount) {
        errors.push_back(failureText("read", path, errno));
        return errors;
    }
    for (const auto& entry : *entries) {
        // One sentence per entry, however many of its descendants resisted.
        std::optional<std::string> failure;
        std::string entryPath = path + "/" + entry.name;
        TreeWalk(Job::remove, *mount, failure).run(folder.get(), entry.name, entryPath, entry.type);
        if (failure) errors.push_back(*failure);
    }
    return errors;
}

std::vector<std::string> removeContents(const std::string& path) {
    return removeContents(currentHome(), path);
}

void unlockTree(const std::string& home, const std::string& path) {
    ParentReach parent = reachParent(home, path);
    if (parent.folder.isOpen()) unlockEntry(parent.folder.get(), parent.name);
}

void unlockTree(const std::string& path) {
    unlockTree(currentHome(), path);
}

}  // namespace korvane
