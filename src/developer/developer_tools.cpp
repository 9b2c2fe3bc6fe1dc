#include "developer/developer_tools.h"

#include "cleanup/docker_images.h"
#include "cleanup/simulators.h"
#include "cleanup/worktrees.h"

namespace korvane {

ShellResult pruneWorktreesWithOutput(const std::string& repository) {
    // The same guard as every other git command of the app: the repository's own
    // configuration starts no program while we prune.
    return Shell::exec("/usr/bin/git", {"-c", "core.fsmonitor=", "-c", "core.hooksPath=/dev/null", "-C", repository,
                                        "worktree", "prune"});
}

DeveloperTools::DeveloperTools()
    : deleteUnavailableSimulators([] { return DevTools::deleteUnavailableSimulators(); }),
      removeImage([](const DockerImage& image) { return DevTools::removeImage(image); }),
      pruneDanglingImages([] { return DevTools::pruneDanglingImages(); }),
      pruneWorktrees(pruneWorktreesWithOutput),
      removeWorktree([](const std::string& repository, const std::string& path) {
          return DevTools::removeWorktree(repository, path);
      }),
      clock([] { return Date::now(); }) {}

}  // namespace korvane
