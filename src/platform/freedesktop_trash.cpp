#include "platform/freedesktop_trash.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/beneath.h"
#include "platform/mount_table.h"
#include "platform/path_normalize.h"
#include "platform/path_parts.h"
#include "platform/rename_without_replacing.h"
#include "platform/xdg.h"

namespace korvane::FreedesktopTrash {

namespace {

// The folder holding `path`; a bare name lies in the current folder.
std::string parentOf(const std::string& path) {
    std::string parent = deletingLastPathComponent(path);
    return parent.empty() ? "." : parent;
}

[[noreturn]] void fail(const std::string& path, const std::string& reason) {
    throw std::runtime_error("Couldn't move " + path + " to the Trash: " + reason);
}

[[noreturn]] void refuse(const std::string& refusal) {
    throw std::runtime_error(refusal);
}

// Opens (making it when missing, owner-only) the folder `name` inside `folder`; it must
// be a real folder, not a link. Not open on failure, with errno set.
FileDescriptor ownFolderIn(int folder, const char* name) {
    if (mkdirat(folder, name, S_IRWXU) != 0 && errno != EEXIST) return FileDescriptor(-1);
    return openBeneath(folder, name, O_PATH | O_DIRECTORY);
}

// The absolute folder `path` reached from `home`'s anchor without links, made when
// missing. Not open on failure, with errno set.
FileDescriptor folderFromAnchor(const std::string& home, const std::string& path, bool create) {
    auto anchor = anchorFor(home, path);
    if (!anchor) {
        errno = EINVAL;
        return FileDescriptor(-1);
    }
    FileDescriptor from = openAnchor(anchor->folder);
    if (!from.isOpen()) return from;
    if (create) return makeFoldersBeneath(from.get(), anchor->relative, S_IRWXU);
    return openBeneath(from.get(), anchor->relative, O_PATH | O_DIRECTORY);
}

std::string realParent(const std::string& path) {
    char* resolved = realpath(parentOf(path).c_str(), nullptr);
    if (resolved == nullptr) return parentOf(path);
    std::string result(resolved);
    std::free(resolved);
    return result;
}

// The highest folder above `folder` (itself included) that is still on `device`.
std::string mountTop(std::string folder, dev_t device) {
    while (folder != "/") {
        std::string parent = parentOf(folder);
        struct stat info;
        if (stat(parent.c_str(), &info) != 0 || info.st_dev != device) break;
        folder = parent;
    }
    return folder;
}

// Whether two open places lie on one mount. A bind mount of the same file system has
// the same device number, so the mount id tells them apart where the kernel gives one.
bool onOneMount(int first, int second) {
    struct statx a{};
    struct statx b{};
    if (statx(first, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &a) != 0 ||
        statx(second, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &b) != 0) {
        return false;
    }
    if (a.stx_dev_major != b.stx_dev_major || a.stx_dev_minor != b.stx_dev_minor) return false;
    return !(a.stx_mask & STATX_MNT_ID) || !(b.stx_mask & STATX_MNT_ID) || a.stx_mnt_id == b.stx_mnt_id;
}

struct Destination {
    FileDescriptor folder{-1}, files{-1}, info{-1};
    std::string filesPath;
    std::string pathValue;  // what goes after "Path="
};

// A volume trash ("$topdir/.Trash/$uid" or "$topdir/.Trash-$uid") we may use: a real
// folder owned by us, reached without links.
bool openVolumeTrash(const std::string& home, const std::string& trash, Destination& destination) {
    FileDescriptor folder = folderFromAnchor(home, trash, true);
    struct stat info;
    if (!folder.isOpen() || fstat(folder.get(), &info) != 0 || info.st_uid != geteuid()) return false;
    destination.files = ownFolderIn(folder.get(), "files");
    destination.info = ownFolderIn(folder.get(), "info");
    destination.folder = std::move(folder);
    destination.filesPath = trash + "/files";
    return destination.files.isOpen() && destination.info.isOpen();
}

Destination destinationFor(const std::string& path, dev_t device, const std::string& home) {
    HomeTrash trash = openHomeTrash(home, true);
    if (trash.refusal) refuse(*trash.refusal);
    if (!trash.folder.isOpen()) fail(path, "the Trash folder " + trash.path + " could not be created");
    struct stat trashInfo;
    if (fstat(trash.folder.get(), &trashInfo) == 0 && trashInfo.st_dev == device) {
        if (!trash.files.isOpen() || !trash.info.isOpen()) fail(path, "the Trash folder is not usable");
        return {std::move(trash.folder), std::move(trash.files), std::move(trash.info), trash.path + "/files",
                encodePath(path)};
    }
    std::string physical = realParent(path);
    std::string top = mountTop(physical, device);
    std::string uid = std::to_string(geteuid());
    std::string topPrefix = top == "/" ? "/" : top + "/";
    std::string relative = (physical + "/" + lastPathComponent(path)).substr(topPrefix.size());
    Destination destination;
    destination.pathValue = encodePath(relative);
    std::string shared = topPrefix + ".Trash";
    struct stat sharedInfo;
    // A shared ".Trash" counts only when it is a real sticky folder; a link there could
    // send our files anywhere.
    if (lstat(shared.c_str(), &sharedInfo) == 0 && S_ISDIR(sharedInfo.st_mode) && (sharedInfo.st_mode & S_ISVTX) &&
        openVolumeTrash(home, shared + "/" + uid, destination)) {
        return destination;
    }
    if (openVolumeTrash(home, topPrefix + ".Trash-" + uid, destination)) return destination;
    fail(path, "its volume has no Trash Korvane may use");
}

// The name in files/ for attempt `number` (1 is the plain name), short enough that
// "<name>.trashinfo" still fits in a directory entry.
std::string candidateName(const std::string& name, int number) {
    std::string suffix = number == 1 ? "" : "." + std::to_string(number);
    std::string stem = name, extension;
    auto dot = name.find_last_of('.');
    if (number > 1 && dot != std::string::npos && dot != 0) {
        stem = name.substr(0, dot);
        extension = name.substr(dot);
    }
    std::size_t limit = NAME_MAX - std::strlen(".trashinfo");
    std::string candidate = stem + suffix + extension;
    if (candidate.size() > limit) {
        std::size_t keep = limit - suffix.size() - std::min(extension.size(), std::size_t{16});
        extension = extension.substr(0, std::min(extension.size(), std::size_t{16}));
        candidate = stem.substr(0, keep) + suffix + extension;
    }
    return candidate;
}

// Whether another file system is mounted somewhere below the folder at `path`.
bool holdsAMount(const std::string& path) {
    std::string physical = realParent(path) + "/" + lastPathComponent(path);
    if (physical.starts_with("//")) physical.erase(0, 1);
    const std::string prefix = physical + "/";
    const auto mounts = readMountTable();
    return std::any_of(mounts.begin(), mounts.end(),
                       [&](const MountEntry& mount) { return mount.mountPoint.starts_with(prefix); });
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t count = write(fd, text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        done += static_cast<std::size_t>(count);
    }
    return true;
}

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '~' || c == '/';
}

}  // namespace

std::string homeTrash(const std::string& home) {
    return xdgDataHome(home) + "/Trash";
}

FileDescriptor holdTrash(int trashFolder, bool alone) {
    FileDescriptor held(openat(trashFolder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!held.isOpen()) return held;
    while (flock(held.get(), alone ? LOCK_EX : LOCK_SH) != 0) {
        if (errno != EINTR) return FileDescriptor(-1);
    }
    return held;
}

std::string encodePath(std::string_view path) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string result;
    for (char c : path) {
        auto byte = static_cast<unsigned char>(c);
        if (isUnreserved(byte)) {
            result += c;
        } else {
            result += '%';
            result += digits[byte >> 4];
            result += digits[byte & 15];
        }
    }
    return result;
}

std::optional<std::string> decodePath(std::string_view value) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string result;
    for (std::size_t index = 0; index < value.size(); ++index) {
        if (value[index] != '%') {
            result += value[index];
            continue;
        }
        if (index + 2 >= value.size()) return std::nullopt;
        int high = digit(value[index + 1]), low = digit(value[index + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        result += static_cast<char>(high * 16 + low);
        index += 2;
    }
    return result;
}

std::string infoText(const std::string& encodedPath, std::time_t deletedAt) {
    std::tm local{};
    localtime_r(&deletedAt, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + encodedPath + "\nDeletionDate=" + date + "\n";
}

HomeTrash openHomeTrash(const std::string& home, bool create) {
    HomeTrash trash;
    trash.path = homeTrash(home);
    trash.folder = folderFromAnchor(home, trash.path, create);
    if (!trash.folder.isOpen()) {
        trash.error = errno;
        if (errno == ELOOP || errno == ENOTDIR) trash.refusal = symbolicLinkRefusal(trash.path);
        return trash;
    }
    for (auto [name, handle] : {std::pair{"files", &trash.files}, std::pair{"info", &trash.info}}) {
        *handle = create ? ownFolderIn(trash.folder.get(), name)
                         : openBeneath(trash.folder.get(), name, O_PATH | O_DIRECTORY);
        if (handle->isOpen()) {
            // Emptying what is mounted there would delete another file system's files.
            if (!onOneMount(trash.folder.get(), handle->get()) && !trash.refusal) {
                trash.refusal = "Refused, another file system is mounted at " + trash.path + "/" + name;
            }
            continue;
        }
        if (handle == &trash.files) trash.filesError = errno;
        if ((errno == ELOOP || errno == ENOTDIR) && !trash.refusal) {
            trash.refusal = symbolicLinkRefusal(trash.path + "/" + name);
        }
    }
    return trash;
}

namespace {

// The device of `path`, or of its nearest existing folder above it.
std::optional<dev_t> deviceOfNearest(std::string path) {
    for (;;) {
        struct stat info;
        if (stat(path.c_str(), &info) == 0) return info.st_dev;
        if (path == "/" || path.empty() || path == ".") return std::nullopt;
        path = parentOf(path);
    }
}

// Kernel file systems, where no user keeps a trash, and views of other places.
constexpr std::string_view noTrashFileSystems[] = {
    "proc",    "sysfs",       "devtmpfs", "devpts",     "cgroup",   "cgroup2",     "debugfs",
    "tracefs", "securityfs",  "pstore",   "bpf",        "configfs", "mqueue",      "hugetlbfs",
    "fusectl", "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs",     "fuse.portal", "fuse.gvfsd-fuse"};

// The tops of the file systems of `mounts` whose trashes may hold the user's items: every
// mount, for a move goes to the trash of whatever file system the item is on (a drive, a
// btrfs subvolume, a tmpfs /tmp or /dev/shm).
std::vector<std::string> volumeTops(const std::string& home, const std::vector<MountEntry>& mounts) {
    std::vector<std::string> tops;
    std::string realHome = home;
    if (char* resolved = realpath(home.c_str(), nullptr)) {
        realHome = resolved;
        std::free(resolved);
    }
    // With the data folder (and so the home trash) on another file system, what is
    // trashed from the home itself goes to the trash of the home's own file system.
    if (struct stat homeInfo; stat(realHome.c_str(), &homeInfo) == 0) {
        // Only when the mount that holds it on this machine is one of those given.
        const std::string top = mountTop(realHome, homeInfo.st_dev);
        const MountEntry* given = mountHolding(mounts, top);
        const auto machine = given != nullptr ? readMountTable() : std::vector<MountEntry>{};
        const MountEntry* holding = mountHolding(machine, top);
        if (holding != nullptr && holding->mountPoint == given->mountPoint && holding->device == given->device) {
            tops.push_back(top);
        }
    }
    for (const auto& mount : mounts) {
        // An automount point would be mounted by merely looking into it.
        if (mount.fileSystem == "autofs") continue;
        if (std::find(std::begin(noTrashFileSystems), std::end(noTrashFileSystems), mount.fileSystem) !=
            std::end(noTrashFileSystems)) {
            continue;
        }
        tops.push_back(mount.mountPoint);
    }
    return tops;
}

}  // namespace

std::vector<HomeTrash> openVolumeTrashes(const std::string& home, const std::vector<MountEntry>& mounts) {
    std::vector<HomeTrash> trashes;
    const auto homeDevice = deviceOfNearest(homeTrash(home));
    const std::string uid = std::to_string(geteuid());
    std::vector<std::pair<dev_t, ino_t>> seen;
    for (const std::string& top : volumeTops(home, mounts)) {
        struct stat topInfo;
        if (stat(top.c_str(), &topInfo) != 0 || (homeDevice && topInfo.st_dev == *homeDevice)) continue;
        const FileDescriptor topFolder(open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!topFolder.isOpen()) continue;
        const std::string prefix = top == "/" ? "/" : top + "/";
        std::vector<std::string> candidates;
        struct stat shared;
        if (lstat((prefix + ".Trash").c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX)) {
            candidates.push_back(prefix + ".Trash/" + uid);
        }
        candidates.push_back(prefix + ".Trash-" + uid);
        for (const std::string& candidate : candidates) {
            HomeTrash trash;
            trash.path = candidate;
            trash.folder = folderFromAnchor(home, candidate, false);
            struct stat info;
            if (!trash.folder.isOpen() || fstat(trash.folder.get(), &info) != 0 || !S_ISDIR(info.st_mode) ||
                info.st_uid != geteuid() || info.st_dev != topInfo.st_dev ||
                !onOneMount(topFolder.get(), trash.folder.get())) {
                continue;
            }
            // A drive mounted read-only keeps its trash whatever is asked: counting it
            // would show bytes that no emptying can free.
            struct statvfs fileSystem;
            if (fstatvfs(trash.folder.get(), &fileSystem) == 0 && (fileSystem.f_flag & ST_RDONLY)) continue;
            const std::pair identity{info.st_dev, info.st_ino};
            if (std::find(seen.begin(), seen.end(), identity) != seen.end()) continue;
            seen.push_back(identity);
            trash.files = openBeneath(trash.folder.get(), "files", O_PATH | O_DIRECTORY);
            if (!trash.files.isOpen()) trash.filesError = errno;
            const bool filesLink = !trash.files.isOpen() && (errno == ELOOP || errno == ENOTDIR);
            trash.info = openBeneath(trash.folder.get(), "info", O_PATH | O_DIRECTORY);
            const bool infoLink = !trash.info.isOpen() && (errno == ELOOP || errno == ENOTDIR);
            // A link in a trash could send an emptying anywhere, and a mount there would
            // take it onto another file system: such a trash is left alone.
            if (filesLink || infoLink) continue;
            if ((trash.files.isOpen() && !onOneMount(trash.folder.get(), trash.files.get())) ||
                (trash.info.isOpen() && !onOneMount(trash.folder.get(), trash.info.get()))) {
                continue;
            }
            trashes.push_back(std::move(trash));
        }
    }
    return trashes;
}

std::string moveToTrash(const std::string& givenPath, const std::string& home) {
    std::string path = givenPath;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path.empty() || path.front() != '/') fail(givenPath, "the path is not absolute");
    ParentReach parent = reachParent(home, path);
    if (parent.error == ELOOP) refuse(symbolicLinkRefusal(path));
    if (parent.error != 0) fail(path, std::strerror(parent.error));
    struct stat item;
    if (fstatat(parent.folder.get(), parent.name.c_str(), &item, AT_SYMLINK_NOFOLLOW) != 0) {
        fail(path, std::strerror(errno));
    }
    // The top folder of a file system of its own (where a drive is mounted, a btrfs
    // subvolume) is an entry of the folder above it, so only that folder's trash can
    // take it; looking for a trash on its own file system would make one beside it.
    dev_t device = item.st_dev;
    struct stat parentInfo;
    const bool ownFileSystem =
        S_ISDIR(item.st_mode) && fstat(parent.folder.get(), &parentInfo) == 0 && parentInfo.st_dev != item.st_dev;
    if (ownFileSystem) device = parentInfo.st_dev;
    if (S_ISDIR(item.st_mode) && !ownFileSystem && holdsAMount(path)) {
        refuse(parent.name + ": another drive is mounted inside it, so it was kept");
    }
    Destination destination = destinationFor(path, device, home);
    // An emptying of this trash waits until the item and its record are both in.
    const FileDescriptor turn = holdTrash(destination.folder.get(), false);
    std::string text = infoText(destination.pathValue, std::time(nullptr));
    for (int number = 1; number < 10000; ++number) {
        std::string candidate = candidateName(parent.name, number);
        std::string infoName = candidate + ".trashinfo";
        int fd = openat(destination.info.get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        S_IRUSR | S_IWUSR);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            fail(path, std::strerror(errno));
        }
        bool written = writeAll(fd, text) && fsync(fd) == 0;
        int writeError = errno;
        close(fd);
        if (!written) {
            unlinkat(destination.info.get(), infoName.c_str(), 0);
            fail(path, std::strerror(writeError));
        }
        int error = renameWithoutReplacing(parent.folder.get(), parent.name, destination.files.get(), candidate);
        if (error == 0) return destination.filesPath + "/" + candidate;
        unlinkat(destination.info.get(), infoName.c_str(), 0);
        if (error == EEXIST || error == ENOTEMPTY) continue;  // an item without its info holds the name
        if (error == EBUSY && ownFileSystem) fail(path, "a drive is mounted there");
        fail(path, std::strerror(error));
    }
    fail(path, "no free name in the Trash");
}

std::optional<std::string> putBack(const std::string& trashedPath, const std::string& original,
                                   const std::string& home) {
    ParentReach from = reachParent(home, trashedPath);
    if (from.error == ELOOP) return symbolicLinkRefusal(trashedPath);
    if (from.error != 0) return std::string(std::strerror(from.error));
    auto anchor = anchorFor(home, original);
    if (!anchor || anchor->relative.empty()) return std::string(std::strerror(EINVAL));
    auto [parentPart, name] = splitLast(anchor->relative);
    // The item leaves "files/" before its record goes: an emptying meanwhile must not
    // see the one without the other.
    const bool inTrash = lastPathComponent(from.folderPath) == "files";
    ParentReach trash = inTrash ? reachParent(home, from.folderPath) : ParentReach{};
    const FileDescriptor turn = inTrash && trash.error == 0 ? holdTrash(trash.folder.get(), false) : FileDescriptor(-1);
    FileDescriptor root = openAnchor(anchor->folder);
    FileDescriptor to = root.isOpen() ? makeFoldersBeneath(root.get(), parentPart, 0755) : FileDescriptor(-1);
    if (!to.isOpen()) {
        if (errno == ELOOP || errno == ENOTDIR) return symbolicLinkRefusal(original);
        return std::string(std::strerror(errno));
    }
    int error = renameWithoutReplacing(from.folder.get(), from.name, to.get(), std::string(name));
    if (error != 0) return std::string(std::strerror(error));
    if (inTrash && trash.error == 0) {
        FileDescriptor info = openBeneath(trash.folder.get(), "info", O_PATH | O_DIRECTORY);
        if (info.isOpen()) unlinkat(info.get(), (from.name + ".trashinfo").c_str(), 0);
    }
    return std::nullopt;
}

namespace {

// Our records are a few hundred bytes and the longest path fits in a few kilobytes: a
// bigger one (or a pipe that never ends) is no record of ours.
constexpr std::size_t infoSizeLimit = 64 * 1024;

std::optional<std::string> readInfo(int infoFolder, const std::string& name) {
    FileDescriptor file(openat(infoFolder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info;
    if (!file.isOpen() || fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    std::string text;
    char buffer[8192];
    for (;;) {
        ssize_t count = read(file.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return std::nullopt;
        if (count == 0) return text;
        text.append(buffer, static_cast<std::size_t>(count));
        if (text.size() > infoSizeLimit) return std::nullopt;
    }
}

// The path as written without empty components and "."; absent for a relative path or a "..".
std::optional<std::string> plainAbsolute(std::string_view path) {
    auto parts = plainComponents(path);
    if (!parts) return std::nullopt;
    std::string result;
    for (std::string_view piece : *parts) {
        result += '/';
        result += piece;
    }
    return result.empty() ? std::string("/") : result;
}

// The path with the links of its deepest existing folder resolved.
std::string resolvedPlace(const std::string& path) {
    std::string head = path, tail;
    while (head != "/" && !head.empty()) {
        if (char* resolved = realpath(head.c_str(), nullptr)) {
            std::string result(resolved);
            std::free(resolved);
            return (result == "/" ? "" : result) + tail;
        }
        tail = "/" + lastPathComponent(head) + tail;
        head = parentOf(head);
    }
    return path;
}

}  // namespace

std::optional<std::string> recordedPath(std::string_view text) {
    std::optional<std::string> value;
    bool inGroup = false, sawGroup = false;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // The record's group comes first; any other group before it makes it no record.
            inGroup = line == "[Trash Info]" && !sawGroup;
            if (!sawGroup && !inGroup) return std::nullopt;
            sawGroup = true;
            continue;
        }
        if (!sawGroup) return std::nullopt;
        // Spaces around "=" are allowed, as desktop-entry readers allow them.
        std::size_t equals = line.find('=');
        if (!inGroup || equals == std::string_view::npos) continue;
        std::string_view key = line.substr(0, equals), raw = line.substr(equals + 1);
        while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
        while (!raw.empty() && raw.front() == ' ') raw.remove_prefix(1);
        if (key != "Path") continue;
        auto decoded = decodePath(raw);
        if (!decoded || decoded->empty() || decoded->find('\0') != std::string::npos) return std::nullopt;
        if (value && *value != *decoded) return std::nullopt;  // two places: neither can be trusted
        value = std::move(decoded);
    }
    return value;
}

std::optional<std::string> recordedOriginal(const std::string& trashedPath, const std::string& home) {
    ParentReach item = reachParent(home, trashedPath);
    if (item.error != 0 || lastPathComponent(item.folderPath) != "files") return std::nullopt;
    const std::string trash = parentOf(item.folderPath);
    ParentReach trashReach = reachParent(home, item.folderPath);
    if (trashReach.error != 0) return std::nullopt;
    FileDescriptor info = openBeneath(trashReach.folder.get(), "info", O_PATH | O_DIRECTORY);
    if (!info.isOpen()) return std::nullopt;
    auto text = readInfo(info.get(), item.name + ".trashinfo");
    auto path = text ? recordedPath(*text) : std::nullopt;
    if (!path) return std::nullopt;
    if (path->front() == '/') return path;
    // A volume trash records the place below the volume's top folder.
    std::string top;
    if (lastPathComponent(trash).starts_with(".Trash-")) {
        top = parentOf(trash);
    } else if (lastPathComponent(parentOf(trash)) == ".Trash") {
        top = parentOf(parentOf(trash));
    } else {
        return std::nullopt;  // the home trash records absolute paths only
    }
    return (top == "/" ? "" : top) + "/" + *path;
}

bool samePlace(const std::string& first, const std::string& second) {
    auto a = plainAbsolute(first), b = plainAbsolute(second);
    if (!a || !b) return false;
    return *a == *b || resolvedPlace(*a) == resolvedPlace(*b);
}

std::optional<std::string> infoFileFor(const std::string& trashedPath) {
    std::string folder = parentOf(trashedPath);
    if (lastPathComponent(folder) != "files") return std::nullopt;
    return parentOf(folder) + "/info/" + lastPathComponent(trashedPath) + ".trashinfo";
}

}  // namespace korvane::FreedesktopTrash
