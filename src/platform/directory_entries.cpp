#include "platform/directory_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/long_path.h"

namespace korvane {

namespace {

std::optional<std::vector<DirectoryEntry>> listOpened(int descriptor, std::size_t limit = SIZE_MAX) {
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(descriptor >= 0 ? ::fdopendir(descriptor) : nullptr,
                                                        ::closedir);
    if (!directory) {
        const int error = errno;
        if (descriptor >= 0) ::close(descriptor);
        errno = error;
        return std::nullopt;
    }
    std::vector<DirectoryEntry> entries;
    // readdir tells the end of the folder from a failed read only through errno; a
    // listing cut short must not pass for the whole folder.
    errno = 0;
    while (const dirent* entry = ::readdir(directory.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (entries.size() == limit) {
            errno = E2BIG;
            return std::nullopt;
        }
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

}  // namespace

// Folders of any path length: the path is walked a piece at a time where one call
// cannot name it.
std::optional<std::vector<DirectoryEntry>> listDirectory(const std::string& folder) {
    return listOpened(openAnyLength(folder, O_RDONLY | O_DIRECTORY));
}

std::optional<std::vector<DirectoryEntry>> listDirectory(const std::string& folder, std::size_t limit) {
    return listOpened(openAnyLength(folder, O_RDONLY | O_DIRECTORY), limit);
}

std::optional<std::vector<DirectoryEntry>> listDirectory(int folder) {
    return listOpened(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

std::optional<std::vector<DirectoryEntry>> listDirectory(int folder, std::size_t limit) {
    return listOpened(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC), limit);
}

}  // namespace korvane
