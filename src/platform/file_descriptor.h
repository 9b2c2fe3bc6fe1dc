#pragma once

// An open file descriptor that closes itself. For the platform code that reads files
// and folders with raw system calls.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/long_path.h"

namespace korvane {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    // Closes it now (keeping errno as the caller left it).
    void reset() {
        if (fd_ >= 0) {
            int saved = errno;
            ::close(fd_);
            errno = saved;
        }
        fd_ = -1;
    }

private:
    int fd_;
};

// The file opened for reading, or a descriptor that is not open when the item cannot be
// opened or is not a regular file. O_NONBLOCK keeps a fifo that took a file's place from
// blocking the open; reads of regular files ignore it.
inline FileDescriptor openRegularFile(const std::string& path) {
    int fd = openAnyLength(path, O_RDONLY | O_NOCTTY | O_NONBLOCK);
    struct stat info {};
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd);
        fd = -1;
    }
    return FileDescriptor(fd);
}

}  // namespace korvane
