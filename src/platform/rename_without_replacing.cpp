#include "platform/rename_without_replacing.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace korvane {

int renameWithoutReplacing(int fromFolder, const std::string& fromName, int toFolder, const std::string& toName) {
    if (::renameat2(fromFolder, fromName.c_str(), toFolder, toName.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    return renameByLinking(fromFolder, fromName, toFolder, toName);
}

int renameByLinking(int fromFolder, const std::string& fromName, int toFolder, const std::string& toName) {
    struct stat source {};
    if (::fstatat(fromFolder, fromName.c_str(), &source, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISDIR(source.st_mode)) {
        // A second name made with link() fails on a taken name in one step, where a look
        // followed by a rename would replace a file that appeared in between.
        if (::linkat(fromFolder, fromName.c_str(), toFolder, toName.c_str(), 0) == 0) {
            if (::unlinkat(fromFolder, fromName.c_str(), 0) == 0) return 0;
            const int error = errno;
            ::unlinkat(toFolder, toName.c_str(), 0);  // one name, where it was
            return error;
        }
        if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
        // A file system without hard links gets the look and the rename.
    }
    // Folders cannot be linked: a look, then the rename.
    struct stat info {};
    if (::fstatat(toFolder, toName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return ::renameat(fromFolder, fromName.c_str(), toFolder, toName.c_str()) == 0 ? 0 : errno;
}

int renameWithoutReplacing(const std::string& from, const std::string& to) {
    return renameWithoutReplacing(AT_FDCWD, from, AT_FDCWD, to);
}

}  // namespace korvane
