#pragma once

// A child process that sleeps until it is stopped, as a given user, with the identity
// the monitor would list for it. Killed and reaped when the test is done with it.

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/patience.h"
#include "system/process_list.h"
#include "system/processes.h"

namespace korvane::test {

struct SleepingChild {
    pid_t pid = -1;
    ProcessIdentity identity;  // pid 0 when it never became "sleep"
    bool reaped = false;

    explicit SleepingChild(uid_t user = ::getuid()) {
        pid = ::fork();
        if (pid == 0) {
            if (user != ::getuid() && ::setuid(user) != 0) ::_exit(3);
            ::execl("/bin/sleep", "sleep", "3600", static_cast<char*>(nullptr));
            ::_exit(4);
        }
        // Wait until the child has become "sleep" (its name changes at exec); a loaded
        // machine may take its time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience);
        while (identity.pid != pid && std::chrono::steady_clock::now() < deadline) {
            for (const auto& process : ProcessList::read().processes) {
                if (process.id == pid && process.name == "sleep") identity = {pid, process.name, process.startTime};
            }
            if (identity.pid != pid) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~SleepingChild() {
        if (pid > 0 && !reaped) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    SleepingChild(const SleepingChild&) = delete;
    SleepingChild& operator=(const SleepingChild&) = delete;

    // The signal that ended the child, -1 when it exited, or 0 while it still runs after
    // the patience given.
    int endedBy(int patienceMilliseconds = patience) {
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMilliseconds);
        for (;;) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                reaped = true;
                return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
            }
            if (std::chrono::steady_clock::now() >= deadline) return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

}  // namespace korvane::test
