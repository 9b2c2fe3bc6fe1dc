#include "platform/data_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/directory_entries.h"
#include "platform/file_descriptor.h"
#include "platform/xdg.h"

namespace korvane {

std::string defaultDataFolder() {
    const char* chosen = std::getenv("KORVANE_DATA_DIR");
    if (chosen != nullptr && *chosen != '\0') return chosen;
    return xdgDataHome(currentHome()) + "/Korvane";
}

namespace {

std::mutex writesLock;
std::condition_variable writesDone;
int writesInFlight = 0;
bool writesFinished = false;
bool writesAbandoned = false;               // the quit stopped waiting and removed the temporaries
std::set<std::string> temporariesInFlight;  // under writesLock

// Counts one writeFileAtomically call from its start to its end, however it returns.
// Once the process has finished its writes, a later one waits here until the process
// ends: begun after the wait for writes under way, it would be cut off half-way.
class WriteInFlight {
public:
    WriteInFlight() {
        std::unique_lock lock(writesLock);
        writesDone.wait(lock, [] { return !writesFinished; });
        ++writesInFlight;
    }
    ~WriteInFlight() {
        {
            const std::lock_guard lock(writesLock);
            if (!temporary_.empty()) temporariesInFlight.erase(temporary_);
            --writesInFlight;
        }
        writesDone.notify_all();
    }
    WriteInFlight(const WriteInFlight&) = delete;
    WriteInFlight& operator=(const WriteInFlight&) = delete;

    // Makes the temporary file this write fills and names it to a quit in one step, so a
    // quit that cannot wait finds every file already made and removes it; once such a quit
    // has removed them, no new one is made.
    int createTemporary(std::string& temporary) {
        const std::lock_guard lock(writesLock);
        if (writesAbandoned) {
            errno = ECANCELED;
            return -1;
        }
        const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (descriptor < 0) return -1;
        if (!temporary_.empty()) temporariesInFlight.erase(temporary_);
        temporary_ = temporary;
        temporariesInFlight.insert(temporary_);
        return descriptor;
    }

private:
    std::string temporary_;
};

constexpr std::string_view temporaryLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t temporaryTail = 6;  // mkostemp's XXXXXX

// The files Korvane keeps in its data folder: the saved index of each scan scope and the
// three history files.
bool isOwnDataFile(std::string_view name) {
    if (name == "index.bin" || name == "index-mac.bin" || name == "snapshots.json" || name == "history.json" ||
        name == "samples.json") {
        return true;
    }
    return name.size() > std::string_view("index-volume-.bin").size() && name.starts_with("index-volume-") &&
           name.ends_with(".bin") && name.find('/') == std::string_view::npos;
}

// ".<own data file>.XXXXXX", as writeFileAtomically names the file it fills.
bool isOwnTemporary(std::string_view name) {
    if (name.size() < 2 + temporaryTail + 1 || name.front() != '.') return false;
    const std::string_view tail = name.substr(name.size() - temporaryTail);
    if (tail.find_first_not_of(temporaryLetters) != std::string_view::npos) return false;
    if (name[name.size() - temporaryTail - 1] != '.') return false;
    return isOwnDataFile(name.substr(1, name.size() - temporaryTail - 2));
}

}  // namespace

bool finishFileWrites(std::chrono::milliseconds limit) {
    std::unique_lock lock(writesLock);
    writesFinished = true;
    if (writesDone.wait_for(lock, limit, [] { return writesInFlight == 0; })) return true;
    // The process ends in the middle of these writes: their targets keep the former
    // content, and nothing half-written is left beside them. A write that renames its
    // file at this moment finds it gone and fails, which no one will see.
    for (const std::string& temporary : temporariesInFlight) ::unlink(temporary.c_str());
    temporariesInFlight.clear();
    writesAbandoned = true;
    return false;
}

std::optional<std::string> writeFileAtomically(const std::string& path, std::string_view bytes) {
    WriteInFlight counted;
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string pattern = folder + (folder == "/" ? "" : "/") + "." + name + ".XXXXXX";
    std::string temporary;
    const auto failure = [&](int error) { return "Couldn't write " + path + ": " + std::strerror(error) + "."; };

    int descriptor = -1;
    for (int attempt = 0;; ++attempt) {
        temporary = pattern;
        descriptor = counted.createTemporary(temporary);
        if (descriptor < 0) return failure(errno);
        // The lock tells a sweep of stale temporaries that this one has a live writer; it
        // goes with the process, however that ends. Where the file system has no locks
        // the sweep cannot lock it either and leaves it alone.
        while (::flock(descriptor, LOCK_EX) != 0 && errno == EINTR) {
        }
        // A sweep may have taken the file between its creation and the lock.
        struct stat about {};
        if (::fstat(descriptor, &about) == 0 && about.st_nlink == 0 && attempt < 3) {
            ::close(descriptor);
            continue;
        }
        break;
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t step = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (step < 0 && errno == EINTR) continue;
        if (step <= 0) {
            const int error = step < 0 ? errno : EIO;
            ::close(descriptor);
            ::unlink(temporary.c_str());
            return failure(error);
        }
        written += static_cast<std::size_t>(step);
    }
    // The new content must be on disk before the rename makes it the file.
    const int synced = ::fsync(descriptor) == 0 ? 0 : errno;
    const int closed = ::close(descriptor) == 0 ? 0 : errno;
    if (synced != 0 || closed != 0) {
        ::unlink(temporary.c_str());
        return failure(synced != 0 ? synced : closed);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return failure(error);
    }
    return std::nullopt;
}

std::size_t removeStaleTemporaries(const std::string& folder) {
    const FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.isOpen()) return 0;
    const auto entries = listDirectory(directory.get());
    if (!entries) return 0;
    std::size_t removed = 0;
    for (const DirectoryEntry& entry : *entries) {
        const std::string& name = entry.name;
        if (!isOwnTemporary(name)) continue;
        // O_NONBLOCK: a pipe planted under such a name must not hang the sweep.
        const FileDescriptor file(
            ::openat(directory.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        if (!file.isOpen() || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
            opened.st_uid != ::geteuid()) {
            continue;
        }
        // A writer holds its temporary locked until it is renamed; one it can lock has none.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;
        // Still the same file under that name, and held locked while it goes.
        struct stat named {};
        if (::fstatat(directory.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
            continue;
        }
        if (::unlinkat(directory.get(), name.c_str(), 0) == 0) ++removed;
    }
    return removed;
}

}  // namespace korvane
