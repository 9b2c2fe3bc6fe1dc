/*
 * Takes a flock on a lock file that is opened when the lock is built, and picks the folder where
 * such files go.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/data_folder.h"

namespace korvane {

FileLock::FileLock(const std::string& path, Kind kind)
    : file_(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR)) {
    if (!file_.isOpen()) return;
    const int operation = kind == Kind::exclusive ? LOCK_EX : LOCK_SH;
    // flock waits until the lock is granted. EINTR means a signal cut the wait short, so the wait
    // is retried; any other error closes the file, so held() reports false.
    while (::flock(file_.get(), operation) != 0) {
        if (errno != EINTR) {
            file_.reset();
            return;
        }
    }
}

std::string lockFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info;
    if (runtime != nullptr && runtime[0] == '/' && ::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode)) {
        return runtime;
    }
    std::string data = defaultDataFolder();
    std::error_code ignored;
    std::filesystem::create_directories(data, ignored);
    return data;
}

}  // namespace korvane
