#pragma once

// Korvane is two programs in one folder: `korvane`, the command line, which loads only the
// engines so that it starts in milliseconds, and `korvane-desktop`, the tray app with its
// windows, which `korvane` becomes (exec) when started without a command word. Both are
// found beside the running program through /proc/self/exe, never through the environment,
// so nothing outside can point Korvane at another program.

#include <string>

namespace korvane::Executables {

// The running program's own path, links resolved; empty when /proc does not say.
std::string running();

// The command-line program beside the running one: what entries, links and the installed
// command start, whichever of the two programs is running. Empty when /proc does not say
// where the running program is.
std::string commandLine();

// The tray app's program beside the running one; empty when /proc does not say.
std::string desktop();

}  // namespace korvane::Executables
