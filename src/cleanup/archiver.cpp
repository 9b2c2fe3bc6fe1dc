#include "cleanup/archiver.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <limits>
#include <optional>

#include "cleanup/limited_walk.h"
#include "cleanup/protected_paths.h"
#include "index/disk_index.h"
#include "index/size_scanner.h"
#include "platform/mount_table.h"
#include "platform/path_normalize.h"
#include "platform/path_parts.h"
#include "platform/rename_without_replacing.h"
#include "platform/safe_remove.h"
#include "platform/tree_copy.h"

namespace korvane {

namespace {

bool existsAt(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Gives the checked copy its final name without replacing anything there. Absent on
// success, else the errno.
std::optional<int> moveIntoPlace(const std::string& copy, const std::string& target) {
    // Moving a folder to another parent rewrites its "..", which needs write permission
    // on the folder itself: a read-only one gets it for the move and loses it after.
    struct stat info {};
    const bool readOnlyFolder = ::lstat(copy.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && !(info.st_mode & S_IWUSR);
    if (readOnlyFolder && ::chmod(copy.c_str(), (info.st_mode & 07777) | S_IWUSR) != 0) return errno;
    const int error = renameWithoutReplacing(copy, target);
    if (readOnlyFolder) ::chmod(error == 0 ? target.c_str() : copy.c_str(), info.st_mode & 07777);
    if (error != 0) return error;
    return std::nullopt;
}

// Copies the item under a temporary folder beside the target, checks the copy and only
// then gives it the final name, so the archive never holds a half copy or an unchecked
// one under the item's name. Absent on success, else the error message.
std::optional<std::string> copyChecked(const std::string& item, const std::string& target, const std::string& name) {
    std::string staging = deletingLastPathComponent(target) + "/.korvane-copy-XXXXXX";
    if (::mkdtemp(staging.data()) == nullptr) return name + ": " + std::strerror(errno);
    const std::string copy = staging + "/copy";
    auto discard = [&] {
        // The copy keeps the item's permissions, so a read-only folder in it must be
        // opened up before what is inside can go.
        if (removeTree(staging)) {
            unlockTree(staging);
            removeTree(staging);
        }
    };

    if (auto reason = TreeCopy::copy(item, copy)) {
        discard();
        return name + ": " + *reason;
    }
    bool matches = Archiver::logicalSize(item) == Archiver::logicalSize(copy);
    if (matches) {
        const std::optional<std::string> original = TreeCopy::contentDigest(item);
        matches = original && original == TreeCopy::contentDigest(copy);
    }
    if (!matches) {
        discard();
        return name + ": the copy didn't match, so the original was kept";
    }
    // The original goes to the Trash next, so the copy must be on the drive first.
    int folder = ::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool synced = folder >= 0 && ::syncfs(folder) == 0;
    int syncError = errno;
    if (folder >= 0) ::close(folder);
    if (!synced) {
        discard();
        return name + ": " + std::strerror(syncError);
    }
    if (auto renameError = moveIntoPlace(copy, target)) {
        discard();
        if (*renameError == EEXIST) return name + " is already in today's archive";
        return name + ": " + std::strerror(*renameError);
    }
    ::rmdir(staging.c_str());
    return std::nullopt;
}

// The item's path with links in its folders resolved but never the item itself: a link
// that is chosen is archived and trashed as the link, not as what it points to.
std::string standardPath(const std::string& item) {
    struct stat info {};
    const std::string name = lastPathComponent(item);
    if (::lstat(item.c_str(), &info) != 0 || !S_ISLNK(info.st_mode) || name.empty() || name == "." || name == "..") {
        return DiskIndex::normalize(item);
    }
    return absolutePath(DiskIndex::normalize(deletingLastPathComponent(item)), name);
}

}  // namespace

std::string Archiver::dayFolderName(Date date) {
    std::time_t seconds = static_cast<std::time_t>(std::floor(date.unixSeconds()));
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

ArchiveResult Archiver::archive(const std::vector<std::string>& items, const std::string& destination,
                                const std::string& home, Date date, const TrashOperation& trash) {
    ArchiveResult result;
    const std::string archiveRoot = DiskIndex::normalize(destination);
    const std::string dayFolder = archiveRoot + "/Korvane Archive/" + dayFolderName(date);
    const std::string h = DiskIndex::normalize(home);
    // Where the archive will be written, even when its folders are still to be made.
    const std::vector<MountEntry> mounts = readMountTable();
    const std::optional<FileSystemPlace> archivePlace = fileSystemPlace(archiveRoot, mounts);

    for (const std::string& item : items) {
        const std::string name = lastPathComponent(item);
        const std::string p = standardPath(item);
        if (p.rfind(h + "/", 0) != 0 || ProtectedPaths::isProtected(item, home)) {
            result.errors.push_back(name + ": only unprotected items in your home folder can be archived");
            continue;
        }
        // Archiving to the same drive frees nothing, and an archive inside the item
        // would be copied into itself and then trashed with it.
        if (archiveRoot == p || archiveRoot.rfind(p + "/", 0) == 0) {
            result.errors.push_back(name + ": the archive can't be inside the item itself");
            continue;
        }
        struct stat itemInfo {};
        if (::lstat(p.c_str(), &itemInfo) != 0) {
            result.errors.push_back(name + ": " + std::strerror(errno));
            continue;
        }
        // A subvolume or a bind mount of the item's own file system is the same disk.
        // A chosen link lives where its folder does, whatever it points to.
        const std::optional<FileSystemPlace> itemPlace =
            fileSystemPlace(S_ISLNK(itemInfo.st_mode) ? deletingLastPathComponent(p) : p, mounts);
        if (!archivePlace || !itemPlace || sameFileSystem(*archivePlace, *itemPlace)) {
            result.errors.push_back(name + ": the archive must be on another drive");
            continue;
        }

        // A drive mounted somewhere inside the item would be copied with it and then go
        // to the Trash with the item, to be emptied from that drive later.
        if (S_ISDIR(itemInfo.st_mode) && std::any_of(mounts.begin(), mounts.end(), [&](const MountEntry& mount) {
                return mount.mountPoint.rfind(p + "/", 0) == 0;
            })) {
            result.errors.push_back(name + ": another drive is mounted inside it, so it was kept");
            continue;
        }

        const std::string target = dayFolder + "/" + p.substr(h.size() + 1);
        if (existsAt(target)) {
            result.errors.push_back(name + " is already in today's archive");
            continue;
        }
        std::error_code folderError;
        std::filesystem::create_directories(deletingLastPathComponent(target), folderError);
        if (folderError) {
            result.errors.push_back(name + ": " + folderError.message());
            continue;
        }
        if (auto error = copyChecked(p, target, name)) {
            result.errors.push_back(*error);
            continue;
        }

        const std::int64_t bytes = SizeScanner::size(p);
        try {
            trash(p);
        } catch (const std::exception& error) {
            result.errors.push_back(name + ": " + error.what());
            continue;
        } catch (...) {
            result.errors.push_back(name + ": " + std::strerror(EIO));
            continue;
        }
        result.freed += bytes;
        result.archived.push_back(target);
    }
    return result;
}

std::int64_t Archiver::logicalSize(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) return 0;
    if (S_ISREG(info.st_mode)) return info.st_size;
    std::int64_t total = 0;
    LimitedWalk::walk(path, std::numeric_limits<int>::max(), [&](const WalkItem& item) {
        struct stat entry {};
        if (!item.isDirectory && !item.isSymbolicLink && ::lstat(item.path.c_str(), &entry) == 0 &&
            S_ISREG(entry.st_mode)) {
            total += entry.st_size;
        }
        return true;
    });
    return total;
}

}  // namespace korvane
