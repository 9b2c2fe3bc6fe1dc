#pragma once

// The weekly automatic clean: which categories it may touch (package-manager and build
// caches that their tools rebuild on demand) and when the next run is due.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/date.h"

namespace korvane::AutoClean {

// "npm", "uv", "yarn", "pnpm", "homebrew", "pip", "xcode", "gradle", "go", "cocoapods".
const std::set<std::string>& categoryIDs();

// The settings caption naming what the weekly clean may touch, among `presentIDs` (the
// categories this system has): "npm, uv and pip only. Never projects, downloads, app
// data or models.", in the order of categoryIDs' list above; ids outside the set are
// left out, and with none left the caches are named in general.
std::string caption(const std::vector<std::string>& presentIDs);

// Due with no last run, else once a full week (604,800 s) has passed since it.
bool isDue(std::optional<Date> lastRun, Date now);

}  // namespace korvane::AutoClean
