#include "compress/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "compress/compression_error.h"
#include "compress/compression_naming.h"
#include "platform/file_descriptor.h"
#include "platform/long_path.h"
#include "platform/path_parts.h"
#include "platform/rename_without_replacing.h"

namespace korvane {

namespace {

constexpr mode_t fileMode = 0666;  // narrowed by the umask, like any file the user creates

// The original's permission bits: a copy of a private file must stay private. All bits
// when the original cannot be read (the copy then follows the umask alone).
mode_t permissionsOf(const std::string& source) {
    FileDescriptor file(openAnyLength(source, O_PATH));
    struct stat info {};
    if (!file.isOpen() || ::fstat(file.get(), &info) != 0) return 07777;
    return info.st_mode & 07777;
}

// The bits the copy ends with: what the umask left of `mode`; none when that is what it
// was made with.
std::optional<mode_t> finalMode(int fd, mode_t mode) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return mode;
    mode_t made = info.st_mode & 07777;
    if ((made & mode) == made) return std::nullopt;
    return made & mode;
}

}  // namespace

OutputFile::OutputFile(const std::string& source, const std::string& fileExtension,
                       const std::optional<std::string>& folder)
    : source_(source), fileExtension_(fileExtension), folder_(folder) {
    std::string directory = CompressionNaming::outputFolder(source_, folder_);
    if (directory.empty()) directory = ".";
    // Through a descriptor, so a folder deeper than one system call can name works too.
    directory_ = FileDescriptor(openAnyLength(directory, O_PATH | O_DIRECTORY));
    if (!directory_.isOpen()) throw CompressionError::writeFailed(proposedName());
    mode_t mode = fileMode & permissionsOf(source_);
    // The libraries open `writePath` by name to write: the owner may write until the copy
    // is named, and only then does it get the original's bits (a read-only original).
    mode_t making = mode | S_IRUSR | S_IWUSR;
    fd_ = ::openat(directory_.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, making);
    if (fd_ >= 0) {
        writePath_ = "/proc/self/fd/" + std::to_string(fd_);
        finalMode_ = finalMode(fd_, mode);
        return;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) throw CompressionError::writeFailed(proposedName());
    // A hidden name of our own, created with O_EXCL so it can be nobody else's file.
    std::string name = lastPathComponent(CompressionNaming::candidate(source_, fileExtension_, folder_, 1));
    std::random_device random;
    std::string hidden;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        hidden = "." + name + "." + std::to_string(random()) + ".partial";
        fd_ = ::openat(directory_.get(), hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, making);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) throw CompressionError::writeFailed(proposedName());
    temporaryName_ = hidden;
    writePath_ = "/proc/self/fd/" + std::to_string(directory_.get()) + "/" + temporaryName_;
    finalMode_ = finalMode(fd_, mode);
}

OutputFile::~OutputFile() {
    if (!published_ && !temporaryName_.empty()) ::unlinkat(directory_.get(), temporaryName_.c_str(), 0);
    if (fd_ >= 0) ::close(fd_);
}

std::string OutputFile::proposedName() const {
    return CompressionNaming::outputURL(source_, fileExtension_, folder_);
}

void OutputFile::write(const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t written = ::write(fd_, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) throw CompressionError::writeFailed(proposedName());
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

std::string OutputFile::publish() {
    if (published_ || ::fsync(fd_) != 0) throw CompressionError::writeFailed(proposedName());
    if (finalMode_ && ::fchmod(fd_, *finalMode_) != 0) throw CompressionError::writeFailed(proposedName());
    for (long long n = 1;; ++n) {
        std::string target = CompressionNaming::candidate(source_, fileExtension_, folder_, n);
        std::string name = lastPathComponent(target);
        int error = 0;
        if (temporaryName_.empty()) {
            if (::linkat(AT_FDCWD, writePath_.c_str(), directory_.get(), name.c_str(), AT_SYMLINK_FOLLOW) != 0)
                error = errno;
        } else {
            error = renameWithoutReplacing(directory_.get(), temporaryName_, directory_.get(), name);
        }
        if (error == 0) {
            published_ = true;
            return target;
        }
        if (error != EEXIST) throw CompressionError::writeFailed(target);
    }
}

}  // namespace korvane
