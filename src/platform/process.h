#pragma once

// Starting a program with an argument list, feeding its standard output and error
// into one pipe and collecting what it prints. The Shell of the cleanup engine sits
// on top of this; nothing here ever builds shell text.

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

// Variables set (or replaced) in the child's environment, in order.
using ProcessEnvironment = std::vector<std::pair<std::string, std::string>>;

struct ProcessOutcome {
    bool started = false;
    int status = -1;         // exit code; 128 + the signal number when a signal ended it
    std::string output;      // raw bytes of standard output and error, interleaved as written
    std::string startError;  // why it did not start, when `started` is false
};

// How long output is still collected after the direct child has exited. Descendants
// that keep the pipe open (a daemon a build tool leaves behind) would otherwise hold
// the caller forever; they keep running and whatever they print later is discarded.
inline constexpr std::chrono::milliseconds processOutputGrace{500};

// Runs arguments[0] (a path; no search) with the given arguments. The environment,
// working folder and standard input are inherited; `environment` is laid over the
// inherited environment. Returns when the child has exited and its output is drained
// (or the grace period after its exit has passed).
ProcessOutcome runProcess(const std::vector<std::string>& arguments, const ProcessEnvironment& environment = {},
                          std::chrono::milliseconds grace = processOutputGrace);

// The first executable of that name in the folders of $PATH (the usual system folders
// when PATH is unset or empty); absent when there is none.
std::optional<std::string> findProgram(const std::string& name);

}  // namespace korvane
