#pragma once

// The weekly automatic clean: which categories it may touch (package-manager and build
// caches that their tools rebuild on demand) and when the next run is due.

#include <optional>
#include <set>
#include <string>

#include "platform/date.h"

namespace korvane::AutoClean {

// "npm", "uv", "yarn", "pnpm", "homebrew", "pip", "gradle", "go", "cocoapods": the
// package-manager and build caches of tools that run here. Xcode's exist only on macOS.
const std::set<std::string>& categoryIDs();

// The settings caption: every tool whose cache the weekly clean covers, in catalog order,
// then what it never touches: "npm, uv, Yarn, pnpm, Homebrew, pip, Gradle, Go and CocoaPods only.
// Never projects, downloads, app data or models." It names the whole set whatever is on
// disk now, as a cache emptied today is still cleaned when it fills again.
const std::string& caption();

// Due with no last run, else once a full week (604,800 s) has passed since it.
bool isDue(std::optional<Date> lastRun, Date now);

}  // namespace korvane::AutoClean
