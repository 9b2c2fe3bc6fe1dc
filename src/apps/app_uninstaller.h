#pragma once

// Removes an app the way it was installed: through its package manager (with pkexec
// where the removal needs an admin), or, for an AppImage and a local entry, by moving
// the file and its entry to the Trash; then its support files go to the Trash, each
// through the path guard. Nothing outside the home folder is removed except by the
// package manager, and nothing under /etc or /usr is ever touched here.

#include <optional>
#include <string>
#include <vector>

#include "apps/installed_app.h"
#include "cleanup/clean_category.h"
#include "cleanup/trash.h"

namespace korvane::AppUninstaller {

// Why the app can't be removed here, as a sentence for the user; absent when it can: a
// package name its manager's own grammar accepts, or, for an AppImage and a local entry,
// files that lie inside the home folder where the path guard admits them.
std::optional<std::string> refusalReason(const InstalledApp& app, const std::string& home);
bool isRemovable(const InstalledApp& app, const std::string& home);

// The program run to remove a package-managed app, as an argument list, the name always
// after "--" so that no name is ever read as an option:
//   Flatpak   flatpak uninstall --user -y -- ID  /  pkexec flatpak uninstall --system -y -- ID
//   Debian    pkexec apt-get remove -y -- PACKAGE  (never purge, never autoremove)
//   Snap      pkexec snap remove -- NAME
// Empty for apps removed through the Trash and for names the tool's grammar refuses.
std::vector<std::string> removalCommand(const InstalledApp& app);

// True when a process of the app runs: its systemd scope names the app's id, its
// executable is the app's program, or "flatpak ps" lists its Flatpak id. When flatpak ps
// doesn't answer in time, the app may run: true, and `unanswered` says so.
bool isRunning(const InstalledApp& app, const std::string& procRoot = "/proc", std::string* unanswered = nullptr);

// Removes the app and then its support files. Never throws: every failure ends up in
// `errors` (a refusal or a failed removal alone, and then nothing else was touched).
// Support files go only once the app is gone: a package manager that reports success
// while the package's entry is still there leaves them all in place.
// `freedBytes` counts the app's measured size once it is gone plus each support file moved.
CleanResult uninstall(const InstalledApp& app, const std::string& home, const TrashOperation& trash);

// The packages (architecture qualifiers dropped) that "apt-get -s" says would be removed or purged.
std::vector<std::string> parseSimulatedRemovals(const std::string& output);

}  // namespace korvane::AppUninstaller
