#pragma once

// What the git worktree queries return: one entry of a repository's worktree list,
// and an extra worktree that has been idle long enough to offer for removal.

#include <optional>
#include <string>
#include <vector>

#include "platform/date.h"

namespace korvane {

struct Worktree {
    std::string path;                   // absolute folder path; identifies the worktree
    std::optional<std::string> branch;  // without "refs/heads/"; absent when detached or bare
    bool isMain = false;                // the repository's main working tree
    bool isPrunable = false;            // git reports that its folder is gone

    bool operator==(const Worktree&) const = default;
};

struct OldWorktree {
    std::string url;         // the worktree folder
    std::string repository;  // the repository folder it was found under
    std::optional<std::string> branch;
    Date lastActivity;
    // Ignored files that are personal (such as ".env"), lost with the folder.
    std::vector<std::string> ignoredFiles;

    bool operator==(const OldWorktree&) const = default;
};

}  // namespace korvane
