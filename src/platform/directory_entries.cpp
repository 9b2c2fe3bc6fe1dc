#include "platform/directory_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>

#include "platform/long_path.h"

namespace korvane {

std::optional<std::vector<DirectoryEntry>> listDirectory(const std::string& folder) {
    const int opened = openAnyLength(folder, O_RDONLY | O_DIRECTORY);
    if (opened < 0) return std::nullopt;
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(::fdopendir(opened), ::closedir);
    if (!directory) {
        ::close(opened);
        return std::nullopt;
    }
    std::vector<DirectoryEntry> entries;
    // readdir tells the end of the folder from a failed read only through errno; a
    // listing cut short must not pass for the whole folder.
    errno = 0;
    while (const dirent* entry = ::readdir(directory.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        DirectoryEntry listed{std::string(name), std::nullopt, false};
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {  // some file systems leave the type to a stat
            struct stat info {};
            if (::fstatat(::dirfd(directory.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
                type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : DT_REG;
            }
        }
        if (type != DT_UNKNOWN) {
            listed.isDirectory = type == DT_DIR;
            listed.isSymbolicLink = type == DT_LNK;
        }
        entries.push_back(std::move(listed));
        errno = 0;
    }
    if (errno != 0) return std::nullopt;
    return entries;
}

}  // namespace korvane
