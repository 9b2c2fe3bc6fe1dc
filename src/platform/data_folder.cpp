#include "platform/data_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <cstring>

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
            --writesInFlight;
        }
        writesDone.notify_all();
    }
    WriteInFlight(const WriteInFlight&) = delete;
    WriteInFlight& operator=(const WriteInFlight&) = delete;
};

}  // namespace

bool finishFileWrites(std::chrono::milliseconds limit) {
    std::unique_lock lock(writesLock);
    writesFinished = true;
    return writesDone.wait_for(lock, limit, [] { return writesInFlight == 0; });
}

std::optional<std::string> writeFileAtomically(const std::string& path, std::string_view bytes) {
    const WriteInFlight counted;
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temporary = folder + (folder == "/" ? "" : "/") + "." + name + ".XXXXXX";
    const auto failure = [&](int error) { return "Couldn't write " + path + ": " + std::strerror(error) + "."; };

    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) return failure(errno);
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

}  // namespace korvane
