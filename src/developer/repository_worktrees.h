#pragma once

// A git repository with every worktree git lists for it, the main checkout included,
// in git's order. The repository folder identifies it.

#include <string>
#include <vector>

#include "cleanup/worktree.h"

namespace korvane {

struct RepositoryWorktrees {
    std::string repository;
    std::vector<Worktree> worktrees;

    bool operator==(const RepositoryWorktrees&) const = default;
};

}  // namespace korvane
