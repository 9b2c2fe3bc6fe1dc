// Entry point of the korvane executable. The face is decided from the arguments before
// anything else exists: the launch-at-login switch, then a command of the command line.
// Neither needs a display or a session bus.

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/command_runner.h"
#include "platform/launch_at_login.h"
#include "platform/xdg.h"

namespace {

void printLine(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Switches the login item when the arguments ask for it; the option as the last
// argument carries no value and is ignored. Returns the exit status when it acted.
std::optional<int> launchAtLoginSwitch(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] != "--launch-at-login") continue;
        if (i + 1 == arguments.size()) return std::nullopt;
        korvane::AutostartLaunchAtLogin loginItem(korvane::currentHome());
        try {
            loginItem.set(arguments[i + 1] == "on");
        } catch (const std::exception& error) {
            printLine(std::string("Couldn't change launch at login: ") + error.what());
            return 1;
        }
        printLine(std::string("Launch at login: ") + (loginItem.isEnabled() ? "on" : "off"));
        return 0;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    if (const auto status = launchAtLoginSwitch(arguments)) return *status;
    if (const auto command = korvane::CommandLine2::parse(arguments)) return korvane::CommandRunner::run(*command);
    // The tray app is not part of this build yet: without a command, show what there is.
    return korvane::CommandRunner::run(korvane::CommandLine2::help());
}
