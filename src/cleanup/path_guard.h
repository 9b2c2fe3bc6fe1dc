#pragma once

// The gate every removal passes: a path is admitted only when it lies at least two
// levels below the home folder, is exactly one of the places the job was started
// for, and is not a protected place. Each job builds its own guard.
//
// The guard compares resolved paths (a place given through a link is checked at its
// target). It does not make acting on a link safe: whoever removes must still treat a
// place that is itself a link as a link (see platform/safe_remove.h).

#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

namespace korvane {

class PathGuardError : public std::runtime_error {
public:
    enum class Kind { outsideHome, protectedFolder, notInCatalog };

    PathGuardError(Kind kind, std::string path);

    Kind kind() const { return kind_; }
    // The resolved and standardised path that was refused.
    const std::string& path() const { return path_; }
    // "Refused, outside your home folder: ", "Refused, protected folder: " or
    // "Refused, not a known cache: " followed by the path (also what what() returns).
    std::string description() const { return what(); }

private:
    Kind kind_;
    std::string path_;
};

struct PathGuard {
    std::string homePath;                     // the home folder, resolved and standardised
    std::unordered_set<std::string> allowed;  // every allowed place, resolved and standardised
    std::string home;                         // the home folder exactly as given

    // An empty `allowed` list admits nothing.
    PathGuard(const std::string& home, const std::vector<std::string>& allowed);

    // Returns when the path is admitted; throws PathGuardError otherwise.
    void check(const std::string& path) const;
};

}  // namespace korvane
