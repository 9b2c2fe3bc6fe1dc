#pragma once

// Asking a process to quit on the user's behalf. Only the user's own processes are
// asked, never Korvane itself or the system's first process, and never a process that
// merely took over the number of the one the user saw: the process is pinned (a pidfd)
// and its owner, start time and name are read again right before the signal.

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// What the user saw of the process when asking to stop it.
struct ProcessIdentity {
    std::int32_t pid = 0;
    std::string name;             // the kernel's command name as listed
    std::uint64_t startTime = 0;  // ticks after boot as listed; 0 when unknown (not compared)
};

namespace Processes {

inline constexpr const char* cannotStop = "That process can't be stopped";
inline constexpr const char* otherUser = "That process belongs to another user or the system";

// Sends the termination signal. Absent when it was sent; otherwise the reason, ready
// to show: `cannotStop` for process 1, 0 or Korvane itself, `otherUser` for a process of
// another user, and the system's text for a missing process ("No such process") when
// the process has gone or its number now belongs to another one. Never waits for the
// process to exit and never escalates.
std::optional<std::string> stop(const ProcessIdentity& process);

}  // namespace Processes

}  // namespace korvane
