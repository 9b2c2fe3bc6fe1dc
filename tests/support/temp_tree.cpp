#include "support/temp_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace korvane::test {
namespace {

std::string defaultParent() {
    for (const char* name : {"KORVANE_TEST_TMP", "TMPDIR"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return value;
    }
    return "/var/tmp";
}

void makeParents(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), 0755);
    }
}

// The reason matters most on a crowded test machine: "No space left on device".
void fail(const std::string& what, const std::string& path) {
    const int error = errno;
    throw std::runtime_error(what + " failed: " + path + (error != 0 ? ": " + std::string(std::strerror(error)) : ""));
}

}  // namespace

TempTree::TempTree() : TempTree(defaultParent()) {}

TempTree::TempTree(const std::string& parent) {
    std::string pattern = parent + "/korvane-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) fail("mkdtemp", pattern);
    char resolved[PATH_MAX];
    root_ = ::realpath(buffer.data(), resolved) != nullptr ? std::string(resolved) : std::string(buffer.data());
}

TempTree::~TempTree() {
    removeTree(root_);
}

std::string TempTree::operator/(std::string_view relative) const {
    if (relative.empty()) return root_;
    return root_ + "/" + std::string(relative);
}

std::string TempTree::write(std::string_view relative, std::string_view content) {
    const std::string path = *this / relative;
    makeParents(path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("open", path);
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            errno = error;
            fail("write", path);
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return path;
}

std::string TempTree::writeSize(std::string_view relative, std::int64_t bytes, char fill) {
    return write(relative, std::string(static_cast<std::size_t>(bytes), fill));
}

std::string TempTree::sparse(std::string_view relative, std::int64_t length) {
    const std::string path = write(relative);
    if (::truncate(path.c_str(), length) != 0) fail("truncate", path);
    return path;
}

std::string TempTree::mkdir(std::string_view relative) {
    const std::string path = *this / relative;
    makeParents(path + "/");
    return path;
}

std::string TempTree::symlink(std::string_view target, std::string_view relative) {
    const std::string path = *this / relative;
    makeParents(path);
    if (::symlink(std::string(target).c_str(), path.c_str()) != 0) fail("symlink", path);
    return path;
}

std::string TempTree::hardlink(std::string_view existing, std::string_view relative) {
    const std::string path = *this / relative;
    makeParents(path);
    if (::link((*this / existing).c_str(), path.c_str()) != 0) fail("link", path);
    return path;
}

void TempTree::chmod(std::string_view relative, unsigned mode) {
    const std::string path = *this / relative;
    if (::chmod(path.c_str(), static_cast<mode_t>(mode)) != 0) fail("chmod", path);
}

void TempTree::touch(std::string_view relative, std::int64_t seconds) {
    const std::string path = *this / relative;
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) fail("utimensat", path);
}

std::string readFile(const std::string& path) {
    std::string content;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return content;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) content.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return content;
}

bool exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

void removeTree(const std::string& path) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) return;
    if (S_ISDIR(info.st_mode)) {
        ::chmod(path.c_str(), 0700);
        if (DIR* dir = ::opendir(path.c_str())) {
            std::vector<std::string> names;
            while (dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..") names.push_back(name);
            }
            ::closedir(dir);
            for (const auto& name : names) removeTree(path + "/" + name);
        }
        ::rmdir(path.c_str());
    } else {
        ::unlink(path.c_str());
    }
}

}  // namespace korvane::test
