#pragma once

// Runs real programs from tests: the built korvane executable, the outside tools whose
// answers the engines are compared with (du, find, trash-list, jdupes, ...).

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/patience.h"

namespace korvane::test {

struct ProcessResult {
    int status = -1;     // exit status, or -1 when the program could not start or was killed
    std::string output;  // standard output and standard error together
};

// Runs argv[0] (looked up on PATH) with the given arguments. `environment` entries
// ("NAME=value") are added to, or replace, the test's own environment; an entry "NAME="
// with nothing after the "=" removes NAME.
ProcessResult run(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
                  const std::string& input = {});

// Runs a fixed command line of the test's own through /bin/sh -c.
ProcessResult shell(const std::string& commandLine, const std::vector<std::string>& environment = {});

// Quotes a value for a shell command line of the test's own.
std::string shellQuote(const std::string& value);

// True when the program is on PATH.
bool hasProgram(const std::string& name);

// Whether the process ends (is gone, or only waits to be reaped) within `within`: a
// loaded machine may take its time before a signalled process is through.
bool endsWithin(pid_t pid, std::chrono::milliseconds within = std::chrono::milliseconds(patience));

// The time since the machine started, in seconds, as /proc/uptime counts it: a clock a
// shell script reads without starting a program, which the test reads alike.
double secondsSinceBoot();

// Shell lines for a stand-in that ignores SIGTERM and writes, into `stampFile`, when it
// came (secondsSinceBoot). Only SIGKILL ends it then: once it is gone, the time since the
// stamp is how long its stopper waited before insisting.
std::string notesTermIn(const std::string& stampFile);

// The stamp those lines wrote, if SIGTERM came.
std::optional<double> termNotedIn(const std::string& stampFile);

// Shell lines that loop for ever, adding the time (secondsSinceBoot) to `stampFile` about
// ten times a second. The last line is a moment the program still lived: never later than
// its end, and earlier only where a busy machine kept it from running.
std::string notesLifeIn(const std::string& stampFile);

// The last whole stamp those lines wrote, if any.
std::optional<double> lastLifeNotedIn(const std::string& stampFile);

}  // namespace korvane::test
