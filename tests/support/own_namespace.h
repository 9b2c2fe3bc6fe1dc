#pragma once

// Runs part of a test as root of a user namespace of its own with a mount namespace of
// its own, where an unprivileged user may bind-mount folders, mount a tmpfs and lower
// the inotify limits without touching the machine. The part runs in a forked child:
// only its exit status comes back, so it reports what it found as a number.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace korvane::test {

// What `body` returned; `namespaceRefused` when the system allows no such namespace
// here; -1 when the child could not be made or died.
constexpr int namespaceRefused = 77;

inline bool writeWhole(const std::string& path, const std::string& text) {
    const int file = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (file < 0) return false;
    const bool written = ::write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(file);
    return written;
}

inline int inOwnNamespace(const std::function<int()>& body) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        // A forked child has one thread, which unshare() of a user namespace requires.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(namespaceRefused);
        if (!writeWhole("/proc/self/setgroups", "deny") ||
            !writeWhole("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeWhole("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            ::_exit(namespaceRefused);
        }
        // Mounts made here stay here.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(namespaceRefused);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace korvane::test
