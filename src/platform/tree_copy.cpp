#include "platform/tree_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/sha256.h"

namespace korvane {

namespace {

std::string failure(const std::string& path) {
    return path + ": " + std::strerror(errno);
}

// A folder's entry names, sorted, without following a link in its place.
std::optional<std::vector<std::string>> entryNames(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    const bool complete = errno == 0;
    ::closedir(dir);
    if (!complete) return std::nullopt;
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> linkTarget(const std::string& path) {
    std::string target(4096, '\0');
    ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) == target.size()) return std::nullopt;
    target.resize(static_cast<std::size_t>(length));
    return target;
}

// Permission bits and modification time, where the target's file system keeps them: an
// archive drive formatted without Unix permissions still gets the content.
void copyAttributes(const std::string& target, const struct stat& info) {
    if (!S_ISLNK(info.st_mode)) ::chmod(target.c_str(), info.st_mode & 07777);
    const std::array<timespec, 2> times = {info.st_atim, info.st_mtim};
    ::utimensat(AT_FDCWD, target.c_str(), times.data(), AT_SYMLINK_NOFOLLOW);
}

std::optional<std::string> copyFileContent(const std::string& source, const std::string& target) {
    int in = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return failure(source);
    int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        std::string reason = failure(target);
        ::close(in);
        return reason;
    }
    std::optional<std::string> reason;
    std::vector<char> buffer(1 << 20);
    while (true) {
        ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            reason = failure(source);
            break;
        }
        if (got == 0) break;
        std::size_t written = 0;
        while (written < static_cast<std::size_t>(got)) {
            ssize_t put = ::write(out, buffer.data() + written, static_cast<std::size_t>(got) - written);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) break;
            written += static_cast<std::size_t>(put);
        }
        if (written < static_cast<std::size_t>(got)) {
            reason = failure(target);
            break;
        }
    }
    if (::close(out) != 0 && !reason) reason = failure(target);
    ::close(in);
    return reason;
}

std::optional<std::string> copyItem(const std::string& source, const std::string& target) {
    struct stat info {};
    if (::lstat(source.c_str(), &info) != 0) return failure(source);
    if (S_ISREG(info.st_mode)) {
        if (auto reason = copyFileContent(source, target)) return reason;
    } else if (S_ISLNK(info.st_mode)) {
        auto destination = linkTarget(source);
        if (!destination) return failure(source);
        if (::symlink(destination->c_str(), target.c_str()) != 0) return failure(target);
    } else if (S_ISDIR(info.st_mode)) {
        if (::mkdir(target.c_str(), 0700) != 0) return failure(target);
        auto names = entryNames(source);
        if (!names) return failure(source);
        for (const std::string& name : *names) {
            if (auto reason = copyItem(source + "/" + name, target + "/" + name)) return reason;
        }
    } else if (S_ISFIFO(info.st_mode)) {
        if (::mkfifo(target.c_str(), 0600) != 0) return failure(target);
    } else {
        errno = ENOTSUP;
        return failure(source);
    }
    copyAttributes(target, info);
    return std::nullopt;
}

bool addToDigest(const std::string& path, const std::string& relative, std::string& record) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return false;
    record += relative;
    record += '\0';
    if (S_ISREG(info.st_mode)) {
        auto digest = sha256OfFile(path);
        if (!digest) return false;
        record += "file:";
        record += digest->hex;
    } else if (S_ISLNK(info.st_mode)) {
        auto destination = linkTarget(path);
        if (!destination) return false;
        record += "link:";
        record += *destination;
    } else if (S_ISDIR(info.st_mode)) {
        record += "folder";
    } else {
        record += "other";
    }
    record += '\n';
    if (!S_ISDIR(info.st_mode)) return true;
    auto names = entryNames(path);
    if (!names) return false;
    for (const std::string& name : *names) {
        if (!addToDigest(path + "/" + name, relative + "/" + name, record)) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> TreeCopy::copy(const std::string& source, const std::string& target) {
    return copyItem(source, target);
}

std::optional<std::string> TreeCopy::contentDigest(const std::string& root) {
    std::string record;
    if (!addToDigest(root, ".", record)) return std::nullopt;
    return sha256Hex(record.data(), record.size());
}

}  // namespace korvane
