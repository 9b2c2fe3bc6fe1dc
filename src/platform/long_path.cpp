#include "platform/long_path.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/file_descriptor.h"

namespace korvane {
namespace {

// Stretches stay clear of the limit with room for the terminating zero.
constexpr std::size_t stretchLimit = PATH_MAX - 1;

// One open relative to `folder`; with links refused, through openat2 where the kernel
// has it, else guarding the last component only (kernels before 5.6, or sandboxes whose
// syscall filter predates openat2 and answer EPERM).
int openOne(int folder, const std::string& path, int flags, LinksOnTheWay links) {
    flags |= O_CLOEXEC;
    if (links == LinksOnTheWay::followed) return ::openat(folder, path.c_str(), flags);
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_NOFOLLOW);
    how.resolve = RESOLVE_NO_SYMLINKS;
    const int opened = static_cast<int>(::syscall(SYS_openat2, folder, path.c_str(), &how, sizeof how));
    if (opened >= 0 || (errno != ENOSYS && errno != EPERM)) return opened;
    return ::openat(folder, path.c_str(), flags | O_NOFOLLOW);
}

// The end of the next stretch of `path` from `start`: at a "/" so that the stretch fits,
// or the end of the path. npos when a single component is too long to fit (the system
// refuses such names anyway).
std::size_t stretchEnd(std::string_view path, std::size_t start) {
    if (path.size() - start <= stretchLimit) return path.size();
    const std::size_t slash = path.rfind('/', start + stretchLimit);
    return slash == std::string_view::npos || slash <= start ? std::string_view::npos : slash;
}

}  // namespace

int openAnyLength(const std::string& path, int flags, LinksOnTheWay links) {
    if (path.size() <= stretchLimit) return openOne(AT_FDCWD, path, flags, links);

    int folder = AT_FDCWD;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = stretchEnd(path, start);
        if (end == std::string_view::npos) {
            if (folder != AT_FDCWD) ::close(folder);
            errno = ENAMETOOLONG;
            return -1;
        }
        const std::string stretch = path.substr(start, end - start);
        const bool last = end == path.size();
        const int opened =
            openOne(folder, stretch.empty() ? std::string("/") : stretch, last ? flags : O_PATH | O_DIRECTORY, links);
        const int failure = errno;
        if (folder != AT_FDCWD) ::close(folder);
        if (opened < 0 || last) {
            errno = failure;
            return opened;
        }
        folder = opened;
        start = end + 1;
        while (start < path.size() && path[start] == '/') ++start;
        if (start == path.size()) return folder;  // the path ended in "/"
    }
}

bool statxAnyLength(const std::string& path, unsigned mask, struct statx& about) {
    constexpr int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;
    if (path.size() <= stretchLimit) return ::statx(AT_FDCWD, path.c_str(), flags, mask, &about) == 0;
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        errno = ENAMETOOLONG;
        return false;
    }
    const FileDescriptor folder(openAnyLength(path.substr(0, slash), O_PATH | O_DIRECTORY));
    if (!folder.isOpen()) return false;
    const std::string name = path.substr(slash + 1);
    return ::statx(folder.get(), name.empty() ? "." : name.c_str(), flags, mask, &about) == 0;
}

}  // namespace korvane
