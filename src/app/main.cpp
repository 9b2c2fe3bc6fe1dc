// Entry point of the korvane command. The face is decided from the arguments before
// anything else runs: the launch-at-login switch, then a command of the command line;
// neither needs a display or a session bus, and this program loads only the engines, so
// that a script or a shell prompt calling it pays milliseconds. Without a command it
// becomes the tray app (korvane-desktop, beside it), which also hands links and folders
// over to an instance that already runs.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/command_runner.h"
#include "platform/executables.h"
#include "platform/launch_at_login.h"
#include "platform/xdg.h"

namespace {

void printLine(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Switches the login item when the arguments hold the option with a value after it: "on"
// switches it on and any other value off, and the state printed is the one read back.
// As the last argument the option has no value and is left to what follows, so
// `korvane report --launch-at-login` reports and the option alone starts the tray app.
// Returns the exit status when it acted.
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

    // The same process becomes the tray app, with the same arguments and the name the
    // user started, so the window system and the process list still say "korvane".
    const std::string desktop = korvane::Executables::desktop();
    if (desktop.empty()) {
        printLine("Korvane's tray app could not start: /proc does not say where korvane is, so "
                  "korvane-desktop cannot be found beside it; the command line still works: see `korvane help`.");
        return 1;
    }
    ::execv(desktop.c_str(), argv);
    printLine("Korvane's tray app could not start (" + desktop + ": " + std::strerror(errno) +
              "); the command line still works: see `korvane help`.");
    return 1;
}
