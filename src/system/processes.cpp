#include "system/processes.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/file_descriptor.h"
#include "platform/small_file.h"
#include "system/proc_text.h"
#include "system/process_list.h"

namespace korvane {
namespace {

std::string systemText(int error) {
    return std::strerror(error);
}

// A descriptor that keeps naming this process even after it exits, so the number can't
// be handed to another process between the checks and the signal. Absent (with errno
// ENOSYS) on kernels before 5.3, where the checks run just before a plain kill().
int openProcess(std::int32_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

int signalProcess(int pidfd, std::int32_t pid) {
#ifdef SYS_pidfd_send_signal
    if (pidfd >= 0) return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, SIGTERM, nullptr, 0));
#endif
    return ::kill(pid, SIGTERM);
}

// Whether the process runs as this user alone: its real, effective, saved and file
// system user ids from /proc/PID/status. A set-user-id program the user started has the
// user's real id, which the kernel lets the user signal, but another user's rights.
// Absent when the file can't be read.
std::optional<bool> runsAsUser(const std::string& folder, std::uint32_t user) {
    const auto text = readSmallFile(folder + "/status");
    if (!text) return std::nullopt;
    for (std::string_view line : ProcText::lines(*text)) {
        if (line.rfind("Uid:", 0) != 0) continue;
        const auto fields = ProcText::words(line.substr(4));
        if (fields.empty()) return std::nullopt;
        for (const auto field : fields) {
            if (ProcText::number<std::uint32_t>(field) != user) return false;
        }
        return true;
    }
    return std::nullopt;
}

}  // namespace

namespace Processes {

std::optional<std::string> stop(const ProcessIdentity& process) {
    if (process.pid < 2 || process.pid == ::getpid()) return std::string(cannotStop);
    const FileDescriptor pinned(openProcess(process.pid));
    if (!pinned.isOpen() && errno != ENOSYS) return systemText(errno == EINVAL ? ESRCH : errno);

    const std::string folder = "/proc/" + std::to_string(process.pid);
    const auto own = runsAsUser(folder, ::getuid());
    const auto statText = readSmallFile(folder + "/stat");
    ProcessStatLine fields;
    if (!own || !statText || !ProcessList::parseStatLine(*statText, fields)) return systemText(ESRCH);
    if (!*own) return std::string(otherUser);
    // Another program that took over the number since the list was drawn.
    if (fields.name != process.name || (process.startTime != 0 && fields.startTime != process.startTime)) {
        return systemText(ESRCH);
    }
    if (signalProcess(pinned.get(), process.pid) == 0) return std::nullopt;
    if (errno == EPERM) return std::string(otherUser);
    return systemText(errno);
}

}  // namespace Processes
}  // namespace korvane
