#pragma once

// The weekly automatic clean: which categories it may touch (package-manager and build
// caches that their tools rebuild on demand) and when the next run is due.

#include <optional>
#include <set>
#include <string>

#include "platform/date.h"

namespace korvane::AutoClean {

// "npm", "uv", "yarn", "pnpm", "homebrew", "pip", "xcode", "gradle", "go", "cocoapods".
const std::set<std::string>& categoryIDs();

// Due with no last run, else once a full week (604,800 s) has passed since it.
bool isDue(std::optional<Date> lastRun, Date now);

}  // namespace korvane::AutoClean
