#include "platform/rename_without_replacing.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>

namespace korvane {

int renameWithoutReplacing(int fromFolder, const std::string& fromName, int toFolder, const std::string& toName) {
    if (::renameat2(fromFolder, fromName.c_str(), toFolder, toName.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    struct stat info {};
    if (::fstatat(toFolder, toName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return ::renameat(fromFolder, fromName.c_str(), toFolder, toName.c_str()) == 0 ? 0 : errno;
}

int renameWithoutReplacing(const std::string& from, const std::string& to) {
    return renameWithoutReplacing(AT_FDCWD, from, AT_FDCWD, to);
}

}  // namespace korvane
