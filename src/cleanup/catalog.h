#pragma once

// The fixed list of places the app offers to clean: package-manager and build
// caches, app caches and logs, update leftovers, media caches, Docker, and four pick
// lists whose items come from scans made elsewhere. The ids are the vocabulary of
// auto-clean, clean groups and the interface. Every place is looked up in the home
// through HomeLayout, so a Linux home's ~/.cache/pip answers the "pip" row.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/clean_category.h"
#include "cleanup/project_artifact.h"

namespace korvane::Catalog {

// The rows for `home` in catalog order, each keeping only its places that exist, rows
// left without a place dropped (the docker row, added only with `includeDocker`, has
// none and stays). The pick lists take their items from the arguments.
std::vector<CleanCategory> categories(const std::string& home, bool includeDocker,
                                      const std::vector<ProjectArtifact>& projects,
                                      const std::vector<std::string>& downloads,
                                      const std::vector<std::string>& lightroomPreviews,
                                      const std::vector<std::string>& oldWorktrees);

// Discovered places; a folder that cannot be listed gives nothing.
std::vector<std::string> shipItFolders(const std::string& home);
std::vector<std::string> appCachePaths(const std::string& home);
std::vector<std::string> finalCutRenderFolders(const std::string& home);
std::vector<std::string> epicWebCaches(const std::string& home);
std::vector<std::string> lightroomPreviews(const std::string& home, int maxDepth = 4);

// The folders under `root` (not the root itself) whose name `matching` accepts, depth
// first, down to `maxDepth` levels; hidden entries and links are skipped, a match and
// a ".photoslibrary" folder are not entered.
std::vector<std::string> bundles(const std::string& root, int maxDepth,
                                 const std::function<bool(std::string_view name)>& matching);

}  // namespace korvane::Catalog
