#pragma once

// One worktree picked for removal, together with the repository whose git removes it.
// Two targets are the same only when both parts are: two repositories may list
// worktrees at paths that share a folder name, or even the very same path text.

#include <compare>
#include <string>

namespace korvane {

struct WorktreeTarget {
    std::string path;        // the worktree folder as git prints it
    std::string repository;  // the repository folder

    auto operator<=>(const WorktreeTarget&) const = default;
};

}  // namespace korvane
