#pragma once

// A basic look at one startup item for red flags: a name that poses as the desktop's
// own, a file too large to read whole, no program, a program in a temporary or hidden
// folder, a missing program, and a program no package manager installed. It is not a
// malware scanner.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "apps/security_finding.h"
#include "apps/startup_item.h"

namespace korvane::SecurityCheck {

// A program path in, whether a package manager installed it out: true, false, or absent
// when that cannot be told (no dpkg-query here).
using PackageTest = std::function<std::optional<bool>(const std::string& program)>;

// The findings in rule order; empty means nothing unusual. `home` tells the standard
// program folders under it (~/.local/bin, the user's Flatpak exports) from hidden ones.
std::vector<SecurityFinding> findings(const StartupItem& item, const PackageTest& isPackaged, const std::string& home);

// The program an item runs, as the desktop and systemd find it: a bare name looked up
// in PATH (for units, in the service manager's fixed search path; kept bare when found
// nowhere), anything else as written.
std::optional<std::string> programPath(const StartupItem& item);

// The program a common wrapper in front of the item's program runs ("env" after its
// options and NAME=VALUE words, "sh -c"/"bash -c" with a command that starts with a plain
// word, "nice", "ionice"), found as programPath() finds a program; absent when there is
// no such wrapper or what it runs can't be told from the words. Nothing is run. Wrappers
// of wrappers are followed eight deep; a chain that goes on past that is flagged.
std::optional<std::string> wrappedProgram(const StartupItem& item);

// One "dpkg-query -S" for all the items' programs (and the programs their wrappers run); the test answers from it. Programs
// inside a Flatpak or Snap installation count as installed by a package manager.
// On a merged /usr dpkg records one spelling ("/bin/true" for "/usr/bin/true"), so each
// program is asked for as written, resolved, and with and without "/usr". A dpkg-query
// that gives no answer within `timeLimit` is named in `unanswered`; its programs then
// count as "cannot tell".
PackageTest packageTest(const std::vector<StartupItem>& items, const std::string& home);
PackageTest packageTest(const std::vector<StartupItem>& items, const std::string& home,
                        std::chrono::milliseconds timeLimit, std::vector<std::string>* unanswered);

// The spellings a program path may be recorded under: as written, with links resolved,
// and each with and without the "/usr" that merged folders add.
std::vector<std::string> packageSpellings(const std::string& program);

}  // namespace korvane::SecurityCheck
