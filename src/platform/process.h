#pragma once

// Starting a program with an argument list, feeding its standard output and error
// into one pipe and collecting what it prints. The Shell of the cleanup engine sits
// on top of this; nothing here ever builds shell text.

#include <chrono>
#include <cstdint>
#include <functional>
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
    bool timedOut = false;   // it ran past its time limit and was stopped with its process group
};

// How long output is still collected after the direct child has exited. Descendants
// that keep the pipe open (a daemon a build tool leaves behind) would otherwise hold
// the caller forever; they keep running and whatever they print later is discarded.
inline constexpr std::chrono::milliseconds processOutputGrace{500};

// How long a stopped program gets between SIGTERM and SIGKILL.
inline constexpr std::chrono::milliseconds processStopGrace{2000};

// Runs arguments[0] (a path; no search) with the given arguments. The environment,
// working folder and standard input are inherited; `environment` is laid over the
// inherited environment, or replaces it whole with `replaceEnvironment`. Returns when
// the child has exited and its output is drained (or the grace period after its exit has
// passed). With a time limit the child runs in a process group of its own; past the
// limit the whole group gets SIGTERM, then SIGKILL, and the outcome says `timedOut`.
// At most `outputLimit` bytes of output are kept; the rest is read and dropped.
// `mayStop`, when given, is asked with the child's process id once the limit has passed:
// false leaves the child running, to be waited for however long it takes.
using StopTest = std::function<bool(int pid)>;
ProcessOutcome runProcess(const std::vector<std::string>& arguments, const ProcessEnvironment& environment = {},
                          std::chrono::milliseconds grace = processOutputGrace,
                          std::optional<std::chrono::milliseconds> timeLimit = std::nullopt,
                          bool replaceEnvironment = false, std::size_t outputLimit = SIZE_MAX,
                          const StopTest& mayStop = {});

// The first executable of that name in the folders of $PATH (the usual system folders
// when PATH is unset or empty); absent when there is none.
std::optional<std::string> findProgram(const std::string& name);
// The same in the folders of `searchPath` (a PATH value).
std::optional<std::string> findProgram(const std::string& name, const std::string& searchPath);

}  // namespace korvane
