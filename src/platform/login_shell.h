#pragma once

// The user's login shell, for command lines that are themselves the job (a tool's
// own clean command). A login shell reads the user's start-up files first, so tools
// installed through them (nvm, pyenv, Homebrew on Linux) are on the search path.

#include <string>
#include <vector>

namespace korvane {

// The argument list that runs `commandLine`: "/bin/zsh -lc" when zsh is installed,
// else the password database's shell (when it is a known POSIX-style shell) with
// "-l -c", else "/bin/sh -c".
std::vector<std::string> loginShellArguments(const std::string& commandLine);

}  // namespace korvane
