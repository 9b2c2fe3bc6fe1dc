#include "platform/login_shell.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <string_view>

namespace korvane {

namespace {

bool isExecutable(const std::string& path) {
    return !path.empty() && access(path.c_str(), X_OK) == 0;
}

// Only shells that read "-l -c" and POSIX syntax the way the tool commands expect;
// nologin, false or fish would change what a command line means.
bool isPosixStyleShell(std::string_view path) {
    static constexpr std::array<std::string_view, 8> names = {"sh",  "bash", "zsh", "dash",
                                                              "ksh", "mksh", "ash", "yash"};
    std::string_view name = path.substr(path.find_last_of('/') + 1);
    for (auto known : names) {
        if (name == known) return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> loginShellArguments(const std::string& commandLine) {
    if (isExecutable("/bin/zsh")) return {"/bin/zsh", "-lc", commandLine};
    if (const passwd* entry = getpwuid(geteuid()); entry != nullptr && entry->pw_shell != nullptr) {
        std::string shell = entry->pw_shell;
        if (!shell.empty() && shell.front() == '/' && isPosixStyleShell(shell) && isExecutable(shell)) {
            return {shell, "-l", "-c", commandLine};
        }
    }
    return {"/bin/sh", "-c", commandLine};
}

}  // namespace korvane
