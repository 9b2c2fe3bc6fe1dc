#include "platform/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/path_normalize.h"

namespace korvane {

namespace {

// The rest of `path` below `folder` when `folder`'s components begin it.
std::optional<std::string> below(const std::vector<std::string_view>& path, const std::string& folder) {
    auto prefix = plainComponents(folder);
    if (!prefix || prefix->size() > path.size()) return std::nullopt;
    for (std::size_t index = 0; index < prefix->size(); ++index) {
        if ((*prefix)[index] != path[index]) return std::nullopt;
    }
    std::string rest;
    for (std::size_t index = prefix->size(); index < path.size(); ++index) {
        if (!rest.empty()) rest += '/';
        rest += path[index];
    }
    return rest;
}

// Remembers a kernel that refuses openat2 (before 5.6, or a filter that blocks it).
std::atomic<bool> openat2Refused{false};

int openat2Call(int from, const char* relative, int flags) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(syscall(SYS_openat2, from, relative, &how, sizeof how));
}

// One component at a time, each opened as a handle without following it, so a link
// shows itself as a link rather than as its target. The result is a handle (O_PATH) on
// the last component, which may itself be a link.
FileDescriptor handleByComponents(int from, std::string_view relative) {
    auto [parentPart, last] = splitLast(relative);
    int current = from;
    FileDescriptor held(-1);
    std::size_t start = 0;
    while (start < parentPart.size()) {
        std::size_t end = parentPart.find('/', start);
        if (end == std::string_view::npos) end = parentPart.size();
        std::string name(parentPart.substr(start, end - start));
        start = end + 1;
        FileDescriptor next(openat(current, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!next.isOpen()) return FileDescriptor(-1);
        struct stat info;
        if (fstat(next.get(), &info) != 0) return FileDescriptor(-1);
        if (S_ISLNK(info.st_mode)) {
            errno = ELOOP;
            return FileDescriptor(-1);
        }
        if (!S_ISDIR(info.st_mode)) {
            errno = ENOTDIR;
            return FileDescriptor(-1);
        }
        held = std::move(next);
        current = held.get();
    }
    std::string name = last.empty() ? "." : std::string(last);
    return FileDescriptor(openat(current, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

// A handle (O_PATH) on `relative`, the last component not followed: openat2 refuses a
// link anywhere before it, the fallback looks at every component.
FileDescriptor handleBeneath(int from, std::string_view relative) {
    if (!openat2Refused.load(std::memory_order_relaxed)) {
        std::string text = relative.empty() ? std::string(".") : std::string(relative);
        int fd = -1;
        for (int attempt = 0; attempt < 8; ++attempt) {
            fd = openat2Call(from, text.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0 || (errno != EAGAIN && errno != EINTR)) break;  // EAGAIN: a rename raced the lookup
        }
        if (fd >= 0 || errno != ENOSYS) return FileDescriptor(fd);
        openat2Refused.store(true, std::memory_order_relaxed);
    }
    return handleByComponents(from, relative);
}

}  // namespace

std::string symbolicLinkRefusal(const std::string& path) {
    return "Refused, symbolic link: " + path;
}

std::pair<std::string_view, std::string_view> splitLast(std::string_view relative) {
    std::size_t slash = relative.rfind('/');
    if (slash == std::string_view::npos) return {std::string_view(), relative};
    return {relative.substr(0, slash), relative.substr(slash + 1)};
}

std::optional<Anchor> anchorFor(const std::string& home, const std::string& path) {
    auto parts = plainComponents(path);
    if (!parts) return std::nullopt;
    if (!home.empty() && home.front() == '/') {
        if (auto rest = below(*parts, home)) return Anchor{home, *rest};
        // A path spelled through the home's real place (the home itself may be a link).
        if (char* resolved = realpath(home.c_str(), nullptr)) {
            std::string real(resolved);
            std::free(resolved);
            if (auto rest = below(*parts, real)) return Anchor{real, *rest};
        }
    }
    return Anchor{"/", *below(*parts, "/")};
}

FileDescriptor openAnchor(const std::string& folder) {
    return FileDescriptor(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

FileDescriptor openBeneath(int from, std::string_view relative, int flags) {
    // The handle pins the item first; whatever is then opened is that very item, so
    // nothing swapped in meanwhile can be opened in its place.
    FileDescriptor handle = handleBeneath(from, relative);
    if (!handle.isOpen()) return handle;
    struct stat info;
    if (fstat(handle.get(), &info) != 0) return FileDescriptor(-1);
    if (S_ISLNK(info.st_mode)) {
        errno = ELOOP;
        return FileDescriptor(-1);
    }
    if ((flags & O_DIRECTORY) && !S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return FileDescriptor(-1);
    }
    if (flags & O_PATH) return handle;
    if (S_ISDIR(info.st_mode)) return FileDescriptor(openat(handle.get(), ".", flags | O_CLOEXEC));
    std::string self = "/proc/self/fd/" + std::to_string(handle.get());
    return FileDescriptor(open(self.c_str(), (flags & ~O_NOFOLLOW) | O_CLOEXEC));
}

ParentReach reachParent(const std::string& home, const std::string& path) {
    ParentReach reached;
    auto anchor = anchorFor(home, path);
    if (!anchor || anchor->relative.empty()) {
        reached.error = EINVAL;
        return reached;
    }
    auto [parentPart, name] = splitLast(anchor->relative);
    FileDescriptor from = openAnchor(anchor->folder);
    if (from.isOpen()) reached.folder = openBeneath(from.get(), parentPart, O_PATH | O_DIRECTORY);
    if (!reached.folder.isOpen()) {
        reached.error = errno;
        return reached;
    }
    reached.name = std::string(name);
    std::string prefix = anchor->folder == "/" ? "" : anchor->folder;
    reached.folderPath = parentPart.empty() ? anchor->folder : prefix + "/" + std::string(parentPart);
    return reached;
}

FileDescriptor makeFoldersBeneath(int from, std::string_view relative, unsigned mode) {
    FileDescriptor current(fcntl(from, F_DUPFD_CLOEXEC, 0));
    std::size_t start = 0;
    while (current.isOpen() && start < relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        std::string name(relative.substr(start, end - start));
        start = end + 1;
        if (mkdirat(current.get(), name.c_str(), mode) != 0 && errno != EEXIST) return FileDescriptor(-1);
        FileDescriptor next = openBeneath(current.get(), name, O_PATH | O_DIRECTORY);
        if (!next.isOpen()) return FileDescriptor(-1);
        current = std::move(next);
    }
    return current;
}

}  // namespace korvane
