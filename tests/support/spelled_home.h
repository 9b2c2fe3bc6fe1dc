#pragma once

// A home as a test case spells it (a trailing "/", "//", an XDG folder given as "$HOME/x/.."),
// set for the length of the case, and du's count to hold the measurements against.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/process.h"
#include "support/scoped_environment.h"

namespace korvane::test {

struct SpelledHome {
    std::string home;
    std::vector<std::pair<std::string, std::string>> xdg;  // XDG variable and its value

    // Sets HOME and the XDG variables (the others removed) in `environment`; returns
    // them as one line for the case's trace.
    std::string apply(ScopedEnvironment& environment) const {
        environment.useHome(home);
        std::string trace = "HOME=" + home;
        for (const auto& [name, value] : xdg) {
            environment.set(name, value);
            trace += " " + name + "=" + value;
        }
        return trace;
    }
};

// du's allocated bytes of the regular files below `roots` (hard links once).
inline std::int64_t duOfFiles(const std::vector<std::string>& roots) {
    std::string quoted;
    for (const auto& root : roots) quoted += " " + shellQuote(root);
    const auto result = shell("find" + quoted + " -type f -print0 | du -B1 -c --files0-from=- | tail -n 1 | cut -f1");
    return std::stoll(result.output);
}

}  // namespace korvane::test
