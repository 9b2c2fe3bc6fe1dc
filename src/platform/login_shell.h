#pragma once

// The user's login shell, for the environment that tools installed through the
// start-up files (nvm, pyenv, Homebrew on Linux, conda) need. A login shell reads those
// files first, which can take seconds, so it is asked once for its environment and the
// tools then run directly with it.

#include <string>
#include <vector>

#include "platform/process.h"

namespace korvane {

// The argument list that runs `commandLine`: "/bin/zsh -lc" when zsh is installed,
// else the password database's shell (when it is a known POSIX-style shell) with
// "-l -c", else "/bin/sh -c".
std::vector<std::string> loginShellArguments(const std::string& commandLine);

// Every variable the login shell exports once its start-up files have run (PATH first
// among them), for laying over the app's own environment. Asked once per process for
// one environment of the app: asked again only when the app's own environment changed
// (another HOME, another PATH). Empty when the shell gives no answer within 10 seconds.
ProcessEnvironment loginEnvironment();

// Parses what "env -0" printed after `marker`: the variables, without those that belong
// to the shell itself (PWD, OLDPWD, SHLVL, "_").
ProcessEnvironment parseEnvironment(std::string_view output, std::string_view marker);

}  // namespace korvane
