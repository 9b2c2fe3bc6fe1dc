#pragma once

// Running outside programs: a known executable with an argument list, or a
// command line handed to the user's login shell. Both wait for the program,
// return its exit status with everything it printed, and never throw.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

struct ShellResult {
    std::int32_t status = 0;  // the exit status; -1 when the program could not start
    std::string output;       // standard output and error as written, UTF-8 with bad bytes replaced

    bool operator==(const ShellResult&) const = default;
};

// Variables set (or replaced) in the child's environment, in order.
using ShellEnvironment = std::vector<std::pair<std::string, std::string>>;

// A command line in, its result out: what the probes and the cleaner run tools with.
using ShellRun = std::function<ShellResult(const std::string& commandLine)>;
// The same with variables for the child's environment, so values never enter the line.
using ShellRunWithEnvironment =
    std::function<ShellResult(const std::string& commandLine, const ShellEnvironment& environment)>;

namespace Shell {
// Runs the program with exactly these arguments, no shell involved. The environment,
// working folder and standard input are the app's, plus `environment`.
ShellResult exec(const std::string& path, const std::vector<std::string>& arguments,
                 const ShellEnvironment& environment = {});
// Runs the command line in the user's login shell, so the user's start-up files set
// the search path first. Values belong in `environment`, never pasted into the line.
ShellResult run(const std::string& commandLine, const ShellEnvironment& environment = {});
// True when the login shell finds the tool. The name reaches the shell as a
// variable, so any text is looked up as one word; a name starting with "-" (which
// "command" would read as an option) is never found.
bool has(const std::string& tool);
// The same through another runner (the cleaner's own shell operation).
bool has(const std::string& tool, const ShellRunWithEnvironment& run);
}  // namespace Shell

}  // namespace korvane
