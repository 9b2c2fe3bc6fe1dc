#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/environment_lock.h"

extern char** environ;

namespace korvane {

namespace {

// The inherited environment (none with `replace`) with `overrides` laid over it
// ("NAME=value" texts); of several overrides of one name the last wins.
std::vector<std::string> childEnvironment(const ProcessEnvironment& overrides, bool replace) {
    auto overridden = [&](std::string_view name, std::size_t from) {
        for (std::size_t index = from; index < overrides.size(); ++index) {
            if (overrides[index].first == name) return true;
        }
        return false;
    };
    std::vector<std::string> result;
    std::lock_guard guard(environmentLock());
    for (char** entry = replace ? nullptr : environ; entry != nullptr && *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        if (!overridden(text.substr(0, text.find('=')), 0)) result.emplace_back(text);
    }
    for (std::size_t index = 0; index < overrides.size(); ++index) {
        const auto& [name, value] = overrides[index];
        if (!overridden(name, index + 1)) result.push_back(name + "=" + value);
    }
    return result;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    result.reserve(texts.size() + 1);
    for (auto& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

int pidFileDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

int statusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return -1;
}

// Reads what is there, keeping at most `limit` bytes in all; false at end of file or on
// a read error.
bool drainOnce(int fd, std::string& output, std::size_t limit) {
    char buffer[65536];
    for (;;) {
        ssize_t count = read(fd, buffer, sizeof buffer);
        if (count > 0) {
            output.append(buffer, std::min(static_cast<std::size_t>(count), limit - std::min(limit, output.size())));
            return true;
        }
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && errno == EAGAIN) return true;
        return false;
    }
}

// Something still holds the pipe after the child is gone: keep reading (and dropping)
// in the background, so a writer never dies of a broken pipe because we stopped.
void discardRestInBackground(int fd) {
    std::thread([fd] {
        int flags = fcntl(fd, F_GETFL);
        if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        char buffer[4096];
        for (;;) {
            ssize_t count = read(fd, buffer, sizeof buffer);
            if (count > 0 || (count < 0 && errno == EINTR)) continue;
            break;
        }
        close(fd);
    }).detach();
}

}  // namespace

ProcessOutcome runProcess(const std::vector<std::string>& arguments, const ProcessEnvironment& environment,
                          std::chrono::milliseconds grace, std::optional<std::chrono::milliseconds> timeLimit,
                          bool replaceEnvironment, std::size_t outputLimit, const StopTest& mayStop) {
    ProcessOutcome outcome;
    if (arguments.empty()) {
        outcome.startError = "No program was given.";
        return outcome;
    }
    std::vector<std::string> argumentTexts = arguments;
    std::vector<std::string> environmentTexts = childEnvironment(environment, replaceEnvironment);
    std::vector<char*> argv = pointers(argumentTexts);
    std::vector<char*> envp = pointers(environmentTexts);

    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        outcome.startError = std::string("Couldn't create a pipe: ") + std::strerror(errno);
        return outcome;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (timeLimit) {
        // A group of its own, so everything it started can be stopped with it.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t pid = 0;
    int spawnError = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(pipeEnds[1]);
    int readEnd = pipeEnds[0];
    if (spawnError != 0) {
        close(readEnd);
        outcome.startError = "Couldn't start " + arguments[0] + ": " + std::strerror(spawnError);
        return outcome;
    }
    outcome.started = true;
    fcntl(readEnd, F_SETFL, fcntl(readEnd, F_GETFL) | O_NONBLOCK);

    int childHandle = pidFileDescriptor(pid);
    bool exited = false;
    bool pipeOpen = true;
    int waitStatus = 0;
    auto deadline = std::chrono::steady_clock::time_point::max();
    const auto started = std::chrono::steady_clock::now();
    auto stopAt = timeLimit ? started + *timeLimit : std::chrono::steady_clock::time_point::max();
    bool terminated = false;
    auto reap = [&](int options) {
        if (exited) return;
        pid_t done;
        do {
            done = waitpid(pid, &waitStatus, options);
        } while (done < 0 && errno == EINTR);
        if (done == pid || (done < 0 && errno == ECHILD)) {
            exited = true;
            deadline = std::chrono::steady_clock::now() + grace;
        }
    };
    while (pipeOpen || !exited) {
        auto now = std::chrono::steady_clock::now();
        if (exited && now >= deadline) break;
        if (!exited && now >= stopAt) {
            // Past its limit: ask the whole group to stop, then insist. A child the caller
            // says must not be stopped, or a group that is no longer ours to signal (a
            // program pkexec has made root's), is stopped by nothing: it is waited for, and
            // its end reported as it comes.
            if ((!terminated && mayStop && !mayStop(static_cast<int>(pid))) ||
                (kill(-pid, terminated ? SIGKILL : SIGTERM) != 0 && errno == EPERM)) {
                stopAt = std::chrono::steady_clock::time_point::max();
            } else {
                outcome.timedOut = true;
                stopAt = terminated ? std::chrono::steady_clock::time_point::max() : now + processStopGrace;
                terminated = true;
            }
        }
        // A closed pipe is left out (a negative descriptor), so it cannot wake us for ever.
        pollfd watched[2] = {{pipeOpen ? readEnd : -1, POLLIN, 0}, {childHandle, POLLIN, 0}};
        nfds_t count = (!exited && childHandle >= 0) ? 2 : 1;
        auto wake = exited ? deadline : stopAt;
        int timeout = -1;
        if (wake != std::chrono::steady_clock::time_point::max()) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now);
            timeout = static_cast<int>(std::clamp<std::int64_t>(left.count() + 1, 1, 60'000));
        }
        if (!exited && childHandle < 0)
            timeout = timeout < 0 ? 100 : std::min(timeout, 100);  // exits noticed by polling
        int ready = poll(watched, count, timeout);
        if (ready < 0 && errno != EINTR) break;
        if (pipeOpen && (watched[0].revents & (POLLIN | POLLHUP | POLLERR)))
            pipeOpen = drainOnce(readEnd, outcome.output, outputLimit);
        if (!exited) reap(WNOHANG);
    }
    // Whatever it left behind in its group goes with it.
    if (terminated) kill(-pid, SIGKILL);
    if (childHandle >= 0) close(childHandle);
    if (pipeOpen) {
        drainOnce(readEnd, outcome.output, outputLimit);
        discardRestInBackground(readEnd);
    } else {
        close(readEnd);
    }
    reap(0);
    outcome.status = statusOf(waitStatus);
    return outcome;
}

std::optional<std::string> findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    return findProgram(name, path != nullptr ? path : "");
}

std::optional<std::string> findProgram(const std::string& name, const std::string& searchPath) {
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    const std::string folders = !searchPath.empty() ? searchPath : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace korvane
