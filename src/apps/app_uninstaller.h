#pragma once

// Removes an app the way it was installed: through its package manager (with pkexec
// where the removal needs an admin), or, for an AppImage and a local entry, by moving
// the file and its entry to the Trash; then its support files go to the Trash, each
// through the path guard. Nothing outside the home folder is removed except by the
// package manager, and nothing under /etc or /usr is ever touched here.

#include <string>
#include <vector>

#include "apps/installed_app.h"
#include "cleanup/clean_category.h"
#include "cleanup/trash.h"

namespace korvane::AppUninstaller {

// True when the app can be removed here: a package name the manager may be asked about,
// or, for an AppImage and a local entry, files that lie inside the home folder where the
// path guard admits them.
bool isRemovable(const InstalledApp& app, const std::string& home);

// The program run to remove a package-managed app, as an argument list:
//   Flatpak   flatpak uninstall --user -y ID  /  pkexec flatpak uninstall --system -y ID
//   Debian    pkexec apt-get remove -y PACKAGE  (never purge, never autoremove)
//   Snap      pkexec snap remove NAME
// Empty for apps removed through the Trash.
std::vector<std::string> removalCommand(const InstalledApp& app);

// True when a process of the app runs: its systemd scope names the app's id, its
// executable is the app's program, or "flatpak ps" lists its Flatpak id.
bool isRunning(const InstalledApp& app, const std::string& procRoot = "/proc");

// Removes the app and then its support files. Never throws: every failure ends up in
// `errors` (a refusal or a failed removal alone, and then nothing else was touched).
// `freedBytes` counts the app's measured size once it is gone plus each support file moved.
CleanResult uninstall(const InstalledApp& app, const std::string& home, const TrashOperation& trash);

// The packages (architecture qualifiers dropped) that "apt-get -s remove" says would go.
std::vector<std::string> parseSimulatedRemovals(const std::string& output);

}  // namespace korvane::AppUninstaller
