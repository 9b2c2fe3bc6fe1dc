/*
 * Wraps runProcess. exec builds argv with the program path first. run lays the caller's variables
 * after the login shell's environment and hands the line to "/bin/sh -c". Both pass the outcome
 * through resultOf. The two has overloads check whether a tool is present, one through a runner
 * and one by searching PATH directly.
 */
#include "cleanup/shell.h"

#include "platform/login_shell.h"
#include "platform/process.h"
#include "platform/utf8_text.h"

namespace korvane {

namespace Shell {

namespace {

ShellResult resultOf(ProcessOutcome outcome) {
    // The start error becomes the output, so callers can show why nothing ran.
    if (!outcome.started) return ShellResult{-1, outcome.startError, false};
    // A program stopped at its limit never counts as having worked, whatever it returned.
    int status = outcome.timedOut && outcome.status == 0 ? -1 : outcome.status;
    return ShellResult{status, replacingInvalidUtf8(outcome.output), outcome.timedOut};
}

}  // namespace

ShellResult exec(const std::string& path, const std::vector<std::string>& arguments,
                 const ShellEnvironment& environment, std::optional<std::chrono::milliseconds> timeLimit) {
    std::vector<std::string> argv;
    argv.reserve(arguments.size() + 1);
    argv.push_back(path);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return resultOf(runProcess(argv, environment, processOutputGrace, timeLimit, false, outputLimit));
}

ShellResult run(const std::string& commandLine, const ShellEnvironment& environment,
                std::chrono::milliseconds timeLimit) {
    ShellEnvironment all = loginEnvironment();
    // The caller's variables come after the login ones in the list.
    all.insert(all.end(), environment.begin(), environment.end());
    return exec("/bin/sh", {"-c", commandLine}, all, timeLimit);
}

bool has(const std::string& tool, const ShellRunWithEnvironment& runner) {
    if (tool.empty() || tool.front() == '-') return false;
    // The name reaches the shell only through KORVANE_TOOL, inside quotes, so spaces or shell
    // characters in it are not interpreted. Names starting with '-' are refused first.
    return runner("command -v \"$KORVANE_TOOL\" >/dev/null", {{"KORVANE_TOOL", tool}}, probeLimit).status == 0;
}

bool has(const std::string& tool) {
    if (tool.empty() || tool.front() == '-') return false;
    std::string searchPath;
    // If PATH appears more than once, the last value wins.
    for (const auto& [name, value] : loginEnvironment()) {
        if (name == "PATH") searchPath = value;
    }
    if (searchPath.empty()) {
        // Falls back to the app's own PATH. When neither exists, the search path stays empty.
        const char* inherited = std::getenv("PATH");
        searchPath = inherited != nullptr ? inherited : "";
    }
    return findProgram(tool, searchPath).has_value();
}

}  // namespace Shell

}  // namespace korvane
