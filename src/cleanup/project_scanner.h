#pragma once

// Finds the build and dependency folders of software projects in the user's usual
// project folders: a "node_modules" beside a "package.json", a "target" beside a
// "Cargo.toml". The project's tools recreate them, so they are safe to remove. Holds
// no state: every scan walks the disk again.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cleanup/project_artifact.h"
#include "platform/date.h"

namespace korvane::ProjectScanner {

// Artifact folder name → the marker file that must stand beside it.
const std::map<std::string, std::string, std::less<>>& markers();

// Those of the home folder's usual project folders that exist, in a fixed order.
std::vector<std::string> defaultRoots(const std::string& home);

// The artifacts below the roots, root by root in walk order. Artifact folders, hidden
// folders and symbolic links are never entered; nothing deeper than `maxDepth` levels
// below a root is looked at.
std::vector<ProjectArtifact> artifacts(const std::vector<std::string>& roots, int maxDepth = 6);

// The newest modification date among the project folder's own direct entries, leaving
// out its artifact folders (an install or a build does not count as touching the
// project); absent when the folder cannot be listed or nothing is left.
std::optional<Date> lastTouched(const std::string& projectFolder);

}  // namespace korvane::ProjectScanner
