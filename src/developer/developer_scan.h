#pragma once

// The developer page's one scan: idle projects with the sizes of their build folders,
// repositories that carry extra worktrees with each worktree's size, last activity and
// (for old ones) whether git sees changes, the simulator tool's devices with their
// sizes, and docker's images. It works on plain copies (the home folder, the two age
// settings, the explorer's index of the moment and the current date) and returns plain
// values, so it runs on any thread and a test calls it directly.
//
// Nothing is reported as an error: a missing tool gives an absent list, a failing
// listing an empty one, an unreadable folder whatever the size walk makes of it.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cleanup/docker_image.h"
#include "cleanup/project_artifact.h"
#include "cleanup/simulator_device.h"
#include "developer/idle_project.h"
#include "developer/repository_worktrees.h"
#include "developer/worktree_target.h"
#include "index/disk_index.h"
#include "platform/date.h"

namespace korvane::DeveloperScan {

struct Input {
    std::string home;
    int idleDays = 90;
    int worktreeDays = 30;
    // The explorer's index when it has one: build folders and worktrees it knows are not
    // walked again.
    std::shared_ptr<const DiskIndex> index;
    Date now = Date::now();
};

struct Result {
    std::vector<IdleProject> idleProjects;  // more than 0 bytes each, largest first
    std::optional<std::vector<SimulatorDevice>> simulators;
    std::map<std::string, std::int64_t> simulatorSizes;  // by udid
    std::optional<std::vector<DockerImage>> dockerImages;
    std::vector<RepositoryWorktrees> repositories;      // two or more worktrees each
    std::map<std::string, std::int64_t> worktreeSizes;  // by path, every worktree but the main ones
    std::map<std::string, Date> worktreeActivity;       // by path, extra present worktrees with a date
    std::set<std::string> worktreesWithChanges;         // old at scan time and git sees changes (or can't tell)
    std::set<std::string> worktreesUnanswered;          // ...of which git failed or did not answer

    bool operator==(const Result&) const = default;
};

Result run(const Input& input);

// The idle projects among the artifacts: grouped by project folder in scan order, idle
// when the first artifact's date (the distant past when it has none) lies before
// `cutoff`, each build folder measured by `measure`, empty ones dropped, largest first.
std::vector<IdleProject> idleProjects(const std::vector<ProjectArtifact>& artifacts, Date cutoff,
                                      const std::function<std::int64_t(const std::string&)>& measure);

// The old worktrees that can be ticked: per repository and worktree in order, those
// isStale calls old for their activity, `days` and `now`, and that git saw no changes in.
std::vector<WorktreeTarget> staleWorktrees(const std::vector<RepositoryWorktrees>& repositories,
                                           const std::map<std::string, Date>& activity,
                                           const std::set<std::string>& withChanges, int days, Date now);

// The bytes of a path: what the index holds for it, else a walk of the folder.
std::int64_t measure(const std::string& path, const DiskIndex* index);

}  // namespace korvane::DeveloperScan
