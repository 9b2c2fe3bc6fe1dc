#pragma once

// Carries out one command of the command line without any user interface: reads the
// saved home index when there is one, measures the catalog itself, prints plain lines
// to standard output and returns the exit status. Only a confirmed "clean" changes
// anything on disk; no history, snapshot or index is written.

#include <cstdint>
#include <iosfwd>
#include <string_view>

#include "app/command_line.h"

namespace korvane::CommandRunner {

extern const std::string_view usage;

// Prints the command's output to `out` and returns the process exit status.
std::int32_t run(const CommandLine2& command, std::ostream& out);
std::int32_t run(const CommandLine2& command);

}  // namespace korvane::CommandRunner
