#include "platform/freedesktop_trash.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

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

// Creates the folder (owner-only) when missing; true when it is then a real folder
// (not a link) that we own.
bool ensureOwnFolder(const std::string& path) {
    if (mkdir(path.c_str(), S_IRWXU) != 0 && errno != EEXIST) return false;
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid();
}

bool ensureFolderWithParents(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode) || (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
    }
    std::string parent = parentOf(path);
    if (parent != path && !ensureFolderWithParents(parent)) return false;
    return mkdir(path.c_str(), S_IRWXU) == 0 || errno == EEXIST;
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

struct Destination {
    std::string trash;      // the folder holding files/ and info/
    std::string pathValue;  // what goes after "Path="
};

Destination destinationFor(const std::string& path, const struct stat& item, const std::string& home) {
    std::string homeTrashFolder = homeTrash(home);
    if (!ensureFolderWithParents(parentOf(homeTrashFolder)) || !ensureFolderWithParents(homeTrashFolder)) {
        fail(path, "the Trash folder " + homeTrashFolder + " could not be created");
    }
    struct stat trashInfo;
    if (stat(homeTrashFolder.c_str(), &trashInfo) == 0 && trashInfo.st_dev == item.st_dev) {
        return {homeTrashFolder, encodePath(path)};
    }
    std::string physical = realParent(path);
    std::string top = mountTop(physical, item.st_dev);
    std::string uid = std::to_string(geteuid());
    std::string topPrefix = top == "/" ? "/" : top + "/";
    std::string relative = (physical + "/" + lastPathComponent(path)).substr(topPrefix.size());
    std::string shared = topPrefix + ".Trash";
    struct stat sharedInfo;
    // A shared ".Trash" counts only when it is a real sticky folder; a link there could
    // send our files anywhere.
    if (lstat(shared.c_str(), &sharedInfo) == 0 && S_ISDIR(sharedInfo.st_mode) && (sharedInfo.st_mode & S_ISVTX)) {
        std::string own = shared + "/" + uid;
        if (ensureOwnFolder(own)) return {own, encodePath(relative)};
    }
    std::string own = topPrefix + ".Trash-" + uid;
    if (ensureOwnFolder(own)) return {own, encodePath(relative)};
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

std::string moveToTrash(const std::string& givenPath, const std::string& home) {
    std::string path = givenPath;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path.empty() || path.front() != '/') fail(givenPath, "the path is not absolute");
    struct stat item;
    if (lstat(path.c_str(), &item) != 0) fail(path, std::strerror(errno));
    Destination destination = destinationFor(path, item, home);
    std::string files = destination.trash + "/files", info = destination.trash + "/info";
    if (!ensureOwnFolder(files) || !ensureOwnFolder(info)) fail(path, "the Trash folder is not usable");
    std::string text = infoText(destination.pathValue, std::time(nullptr));
    std::string name = lastPathComponent(path);
    for (int number = 1; number < 10000; ++number) {
        std::string candidate = candidateName(name, number);
        std::string infoPath = info + "/" + candidate + ".trashinfo";
        int fd = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            fail(path, std::strerror(errno));
        }
        bool written = writeAll(fd, text) && fsync(fd) == 0;
        int writeError = errno;
        close(fd);
        if (!written) {
            unlink(infoPath.c_str());
            fail(path, std::strerror(writeError));
        }
        std::string target = files + "/" + candidate;
        int error = renameWithoutReplacing(path, target);
        if (error == 0) return target;
        unlink(infoPath.c_str());
        if (error == EEXIST || error == ENOTEMPTY) continue;  // an item without its info holds the name
        fail(path, std::strerror(error));
    }
    fail(path, "no free name in the Trash");
}

std::optional<std::string> putBack(const std::string& trashedPath, const std::string& original) {
    int error = renameWithoutReplacing(trashedPath, original);
    if (error != 0) return std::string(std::strerror(error));
    if (auto infoPath = infoFileFor(trashedPath)) unlink(infoPath->c_str());
    return std::nullopt;
}

std::optional<std::string> infoFileFor(const std::string& trashedPath) {
    std::string folder = parentOf(trashedPath);
    if (lastPathComponent(folder) != "files") return std::nullopt;
    return parentOf(folder) + "/info/" + lastPathComponent(trashedPath) + ".trashinfo";
}

}  // namespace korvane::FreedesktopTrash
