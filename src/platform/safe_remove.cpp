#include "platform/safe_remove.h"

#include "platform/file_descriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korvane {

namespace {

struct Split {
    std::string parent;
    std::string name;
};

Split splitPath(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    auto slash = trimmed.find_last_of('/');
    if (slash == std::string::npos) return {".", trimmed};
    return {slash == 0 ? "/" : trimmed.substr(0, slash), trimmed.substr(slash + 1)};
}

// What a failed call did, as the sentence the user sees: "Couldn't <action> <path>: <reason>".
std::string failureText(const std::string& action, const std::string& path, int error) {
    return "Couldn't " + action + " " + path + ": " + std::strerror(error);
}

// The names in the folder open as `fd` (which stays open), read fully before anything
// is removed so that removing never disturbs the reading.
std::optional<std::vector<std::string>> namesIn(int fd, int& error) {
    int copy = dup(fd);
    if (copy < 0) {
        error = errno;
        return std::nullopt;
    }
    DIR* folder = fdopendir(copy);
    if (folder == nullptr) {
        error = errno;
        close(copy);
        return std::nullopt;
    }
    rewinddir(folder);
    std::vector<std::string> names;
    errno = 0;
    while (dirent* entry = readdir(folder)) {
        std::string_view name(entry->d_name);
        if (name != "." && name != "..") names.emplace_back(name);
        errno = 0;
    }
    error = errno;
    closedir(folder);
    if (error != 0) return std::nullopt;
    return names;
}

void removeEntries(int folderFd, const std::string& folderPath, std::vector<std::string>& errors);

// Removes `name` inside the folder open as `parentFd`; appends failures to `errors`.
void removeAt(int parentFd, const std::string& name, const std::string& path, std::vector<std::string>& errors) {
    struct stat info;
    if (fstatat(parentFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) errors.push_back(failureText("remove", path, errno));
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        FileDescriptor child(openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!child.isOpen()) {
            errors.push_back(failureText("remove", path, errno));
            return;
        }
        std::size_t before = errors.size();
        removeEntries(child.get(), path, errors);
        if (errors.size() != before) return;  // the folder cannot be empty; its entries said why
        if (unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
            errors.push_back(failureText("remove", path, errno));
        }
        return;
    }
    if (unlinkat(parentFd, name.c_str(), 0) != 0 && errno != ENOENT)
        errors.push_back(failureText("remove", path, errno));
}

void removeEntries(int folderFd, const std::string& folderPath, std::vector<std::string>& errors) {
    int error = 0;
    auto names = namesIn(folderFd, error);
    if (!names) {
        errors.push_back(failureText("read", folderPath, error));
        return;
    }
    for (const auto& name : *names) removeAt(folderFd, name, folderPath + "/" + name, errors);
}

void clearFlags(int fd) {
    int flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return;
    if ((flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) == 0) return;
    flags &= ~(FS_IMMUTABLE_FL | FS_APPEND_FL);
    ioctl(fd, FS_IOC_SETFLAGS, &flags);
}

// Changes the mode through the descriptor's own inode, so a name swapped for a link
// in the meantime cannot redirect the change.
void makeOwnerOnly(int fd) {
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    chmod(self.c_str(), S_IRWXU);
}

void unlockAt(int parentFd, const std::string& name) {
    struct stat info;
    if (fstatat(parentFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(info.st_mode)) return;
    if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) {
        FileDescriptor item(openat(parentFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (item.isOpen()) clearFlags(item.get());
    }
    if (!S_ISDIR(info.st_mode)) return;
    {
        FileDescriptor handle(openat(parentFd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!handle.isOpen()) return;
        makeOwnerOnly(handle.get());
    }
    FileDescriptor folder(openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isOpen()) return;
    int error = 0;
    auto names = namesIn(folder.get(), error);
    if (!names) return;
    for (const auto& child : *names) unlockAt(folder.get(), child);
}

}  // namespace

std::optional<std::string> removeTree(const std::string& path) {
    Split split = splitPath(path);
    // "x/.." names a different folder than its spelling suggests; callers pass clean paths.
    if (split.name.empty() || split.name == "." || split.name == "..") return failureText("remove", path, EINVAL);
    FileDescriptor parent(open(split.parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parent.isOpen()) return failureText("remove", path, errno);
    std::vector<std::string> errors;
    removeAt(parent.get(), split.name, path, errors);
    if (errors.empty()) return std::nullopt;
    return errors.front();
}

std::vector<std::string> removeContents(const std::string& path) {
    std::vector<std::string> errors;
    FileDescriptor folder(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isOpen()) {
        // A place that is already gone has nothing left to remove; any other failure
        // means files stay behind and must not read as a clean that worked.
        if (errno != ENOENT) errors.push_back(failureText("read", path, errno));
        return errors;
    }
    int error = 0;
    auto names = namesIn(folder.get(), error);
    if (!names) {
        errors.push_back(failureText("read", path, error));
        return errors;
    }
    for (const auto& name : *names) {
        // One sentence per entry, however many of its descendants resisted.
        std::vector<std::string> entryErrors;
        removeAt(folder.get(), name, path + "/" + name, entryErrors);
        if (!entryErrors.empty()) errors.push_back(entryErrors.front());
    }
    return errors;
}

void unlockTree(const std::string& path) {
    Split split = splitPath(path);
    FileDescriptor parent(open(split.parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (parent.isOpen()) unlockAt(parent.get(), split.name);
}

}  // namespace korvane
