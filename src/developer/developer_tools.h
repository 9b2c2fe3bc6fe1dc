#pragma once

// What the developer model runs outside of itself: the scan and the six commands of the
// page's removals. Each member starts filled with the real one; a test or a picture
// replaces members with its own. Every member is called on a background thread.

#include <functional>
#include <string>

#include "cleanup/docker_image.h"
#include "cleanup/shell.h"
#include "developer/developer_scan.h"
#include "platform/date.h"

namespace korvane {

struct DeveloperTools {
    std::function<DeveloperScan::Result(const DeveloperScan::Input&)> scan = DeveloperScan::run;
    std::function<ShellResult()> deleteUnavailableSimulators;
    std::function<ShellResult(const DockerImage&)> removeImage;
    std::function<ShellResult()> pruneDanglingImages;
    // git's "worktree prune" in the repository.
    std::function<ShellResult(const std::string& repository)> pruneWorktrees;
    // git's "worktree remove", never forced, after one more look at the worktree's status.
    std::function<ShellResult(const std::string& repository, const std::string& path)> removeWorktree;
    // The current date (the main thread reads it).
    std::function<Date()> clock;

    DeveloperTools();
};

// git's "worktree prune" with its output, for the page's message.
ShellResult pruneWorktreesWithOutput(const std::string& repository);

}  // namespace korvane
