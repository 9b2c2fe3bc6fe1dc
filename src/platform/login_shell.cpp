/*
 * Builds the command line of a login shell and captures the environment that shell sets up, so
 * tools see the variables the user's start-up files export. loginEnvironment prints a marker then
 * runs `env -0` through loginShellArguments, parses what follows the marker with parseEnvironment,
 * and caches the result per hash of the process's own environment, so a changed environment asks
 * the shell again.
 */
#include "platform/login_shell.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string_view>

#include "platform/environment_lock.h"

extern char** environ;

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
    // npos + 1 wraps to 0, so a bare name is taken whole; "/bin/bash" gives "bash".
    std::string_view name = path.substr(path.find_last_of('/') + 1);
    for (auto known : names) {
        if (name == known) return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> loginShellArguments(const std::string& commandLine) {
    // An executable /bin/zsh wins over the user's own shell; that shell must be absolute, a listed
    // name and executable, else /bin/sh runs without -l.
    if (isExecutable("/bin/zsh")) return {"/bin/zsh", "-lc", commandLine};
    if (const passwd* entry = getpwuid(geteuid()); entry != nullptr && entry->pw_shell != nullptr) {
        std::string shell = entry->pw_shell;
        if (!shell.empty() && shell.front() == '/' && isPosixStyleShell(shell) && isExecutable(shell)) {
            return {shell, "-l", "-c", commandLine};
        }
    }
    return {"/bin/sh", "-c", commandLine};
}

ProcessEnvironment parseEnvironment(std::string_view output, std::string_view marker) {
    ProcessEnvironment variables;
    std::size_t start = output.find(marker);
    if (start == std::string_view::npos) return variables;
    std::string_view rest = output.substr(start + marker.size());
    while (!rest.empty()) {
        std::size_t end = rest.find('\0');
        std::string_view entry = rest.substr(0, end);
        // The last entry may lack a trailing NUL; npos then ends the loop after it.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        std::size_t equals = entry.find('=');
        // Entries without "=" or with an empty name are skipped, while an empty value is kept; the
        // next line drops variables the shell itself sets.
        if (equals == std::string_view::npos || equals == 0) continue;
        std::string_view name = entry.substr(0, equals);
        if (name == "PWD" || name == "OLDPWD" || name == "SHLVL" || name == "_") continue;
        variables.emplace_back(std::string(name), std::string(entry.substr(equals + 1)));
    }
    return variables;
}

ProcessEnvironment loginEnvironment() {
    // The marker sets the environment apart from anything the start-up files print.
    static constexpr char markerText[] = "\0KORVANE-LOGIN-ENVIRONMENT\0";
    static constexpr std::string_view marker(markerText, sizeof markerText - 1);
    static std::mutex lock;
    static std::map<std::size_t, ProcessEnvironment> asked;
    std::string own;
    {
        std::lock_guard guard(environmentLock());
        for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
            own += *entry;
            own += '\0';
        }
    }
    // The key hashes the NUL-joined environment, copied while holding environmentLock.
    const std::size_t key = std::hash<std::string>{}(own);
    // This mutex is held across the shell run, so concurrent callers wait and then find the cached
    // answer for the same key.
    std::lock_guard guard(lock);
    if (auto found = asked.find(key); found != asked.end()) return found->second;
    ProcessOutcome outcome =
        runProcess(loginShellArguments("printf '\\000KORVANE-LOGIN-ENVIRONMENT\\000'; exec env -0"), {},
                   processOutputGrace, std::chrono::seconds(10));
    ProcessEnvironment variables;
    // A shell that fails to start, runs past ten seconds or exits non-zero yields an empty list,
    // cached like any other.
    if (outcome.started && !outcome.timedOut && outcome.status == 0)
        variables = parseEnvironment(outcome.output, marker);
    asked[key] = variables;
    return variables;
}

}  // namespace korvane
