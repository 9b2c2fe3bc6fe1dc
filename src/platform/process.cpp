#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace korvane {

namespace {

// The inherited environment with `overrides` laid over it ("NAME=value" texts).
std::vector<std::string> childEnvironment(const ProcessEnvironment& overrides) {
    std::vector<std::string> result;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        std::string_view name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& [overrideName, value] : overrides) {
            if (overrideName == name) replaced = true;
        }
        if (!replaced) result.emplace_back(text);
    }
    for (const auto& [name, value] : overrides) result.push_back(name + "=" + value);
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

// Reads what is there; false at end of file or on a read error.
bool drainOnce(int fd, std::string& output) {
    char buffer[65536];
    for (;;) {
        ssize_t count = read(fd, buffer, sizeof buffer);
        if (count > 0) {
            output.append(buffer, static_cast<std::size_t>(count));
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
                          std::chrono::milliseconds grace) {
    ProcessOutcome outcome;
    if (arguments.empty()) {
        outcome.startError = "No program was given.";
        return outcome;
    }
    std::vector<std::string> argumentTexts = arguments;
    std::vector<std::string> environmentTexts = childEnvironment(environment);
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
    pid_t pid = 0;
    int spawnError = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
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
    while (pipeOpen) {
        if (exited && std::chrono::steady_clock::now() >= deadline) break;
        pollfd watched[2] = {{readEnd, POLLIN, 0}, {childHandle, POLLIN, 0}};
        nfds_t count = (!exited && childHandle >= 0) ? 2 : 1;
        int timeout = 100;  // without a pid handle, exits are noticed by polling
        if (exited) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            timeout = static_cast<int>(std::max<std::int64_t>(1, left.count()));
        } else if (childHandle >= 0) {
            timeout = -1;
        }
        int ready = poll(watched, count, timeout);
        if (ready < 0 && errno != EINTR) break;
        if (watched[0].revents & (POLLIN | POLLHUP | POLLERR)) pipeOpen = drainOnce(readEnd, outcome.output);
        if (!exited) reap(WNOHANG);
    }
    if (childHandle >= 0) close(childHandle);
    if (pipeOpen) {
        drainOnce(readEnd, outcome.output);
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
    const std::string folders = path != nullptr && *path != '\0' ? path : "/usr/local/bin:/usr/bin:/bin";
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
