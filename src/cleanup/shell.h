#pragma once

// Running outside programs: a known executable with an argument list, or a command
// line that is itself the job (a tool's own clean command). Both wait for the program,
// return its exit status with everything it printed, and never throw.
//
// Command lines run in "/bin/sh" with the environment the user's login shell sets up
// (asked once per run, see platform/login_shell.h), so tools installed through the
// start-up files are found without paying for a login shell on every call. Every run
// has a time limit: probes (is a tool installed, how much would it free) get 10
// seconds and then count as no answer; a tool's own clean command gets 10 minutes.
// A program past its limit is stopped with its whole process group.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

struct ShellResult {
    std::int32_t status = 0;  // the exit status; -1 when the program could not start
    std::string output;       // standard output and error as written, UTF-8 with bad bytes replaced
    bool timedOut = false;    // stopped after running past its time limit (status is then not 0)

    bool operator==(const ShellResult&) const = default;
};

// Variables set (or replaced) in the child's environment, in order.
using ShellEnvironment = std::vector<std::pair<std::string, std::string>>;

// A command line in, its result out: what the probes run tools with.
using ShellRun = std::function<ShellResult(const std::string& commandLine)>;
// The same with variables for the child's environment (so values never enter the line)
// and the time limit of this run: what the cleaner and the developer queries run with.
using ShellRunWithEnvironment = std::function<ShellResult(
    const std::string& commandLine, const ShellEnvironment& environment, std::chrono::milliseconds timeLimit)>;

namespace Shell {
// A question to a tool: is it there, how much would it free, what does it hold.
inline constexpr std::chrono::milliseconds probeLimit = std::chrono::seconds(10);
// A tool's own clean command.
inline constexpr std::chrono::milliseconds toolLimit = std::chrono::minutes(10);
// What is kept of a program's output; a program that prints on and on until its time
// limit would otherwise fill the memory. The rest is read and dropped.
inline constexpr std::size_t outputLimit = std::size_t{64} << 20;

// Runs the program with exactly these arguments, no shell involved. The environment,
// working folder and standard input are the app's, plus `environment`.
ShellResult exec(const std::string& path, const std::vector<std::string>& arguments,
                 const ShellEnvironment& environment = {},
                 std::optional<std::chrono::milliseconds> timeLimit = std::nullopt);
// Runs the command line in "/bin/sh" with the login shell's environment, `environment`
// laid over it. Values belong in `environment`, never pasted into the line.
ShellResult run(const std::string& commandLine, const ShellEnvironment& environment = {},
                std::chrono::milliseconds timeLimit = toolLimit);
// True when the tool is an executable on the login shell's search path; no program
// runs. A name holding "/" or starting with "-" is never found.
bool has(const std::string& tool);
// The same asked through another runner ("command -v", with the probe limit; the name
// reaches the shell as a variable, so any text is looked up as one word).
bool has(const std::string& tool, const ShellRunWithEnvironment& run);
}  // namespace Shell

}  // namespace korvane
