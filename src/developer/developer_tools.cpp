/*
 * Fills DeveloperTools with the real commands. Each member but `scan`, whose default sits in the
 * header, wraps the matching DevTools call, and the clock reads Date::now() on every call.
 */
#include "developer/developer_tools.h"

#include "cleanup/docker_images.h"
#include "cleanup/simulators.h"
#include "cleanup/worktrees.h"

namespace korvane {

// Hands the repository to DevTools::pruneWorktreeRecords and returns its result as is; the
// constructor stores this function directly as pruneWorktrees.
ShellResult pruneWorktreesWithOutput(const std::string& repository) {
    return DevTools::pruneWorktreeRecords(repository);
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
