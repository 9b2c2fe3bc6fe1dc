#include "cleanup/shell.h"

#include "platform/login_shell.h"
#include "platform/process.h"
#include "platform/utf8_text.h"

namespace korvane {

namespace Shell {

ShellResult exec(const std::string& path, const std::vector<std::string>& arguments,
                 const ShellEnvironment& environment) {
    std::vector<std::string> argv;
    argv.reserve(arguments.size() + 1);
    argv.push_back(path);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ProcessOutcome outcome = runProcess(argv, environment);
    if (!outcome.started) return ShellResult{-1, outcome.startError};
    return ShellResult{outcome.status, replacingInvalidUtf8(outcome.output)};
}

ShellResult run(const std::string& commandLine, const ShellEnvironment& environment) {
    std::vector<std::string> argv = loginShellArguments(commandLine);
    std::string program = argv.front();
    argv.erase(argv.begin());
    return exec(program, argv, environment);
}

bool has(const std::string& tool, const ShellRunWithEnvironment& runner) {
    if (tool.empty() || tool.front() == '-') return false;
    return runner("command -v \"$KORVANE_TOOL\" >/dev/null", {{"KORVANE_TOOL", tool}}).status == 0;
}

bool has(const std::string& tool) {
    return has(tool,
               [](const std::string& line, const ShellEnvironment& environment) { return run(line, environment); });
}

}  // namespace Shell

}  // namespace korvane
