#pragma once

// Installers and archives that have lain in the Downloads folder for a while. Needs no
// index: it lists the one folder, without entering subfolders.

#include <string>
#include <vector>

#include "index/old_download.h"
#include "platform/date.h"

namespace korvane::DownloadsScanner {

// "dmg", "pkg", "zip", "xip", "iso", "app", and on Linux "deb", "rpm", "AppImage",
// "flatpak", "flatpakref", "snap", "run", compared with the lowercased extension.
bool isInstallerName(std::string_view name);

// The installer-like items of `folder` added strictly more than `olderThanDays` days
// before `now`, in listing order (no sorting). The date added is the birth time where
// the file system records one, else the modification time. An unlistable folder gives
// nothing; an item whose dates cannot be read is skipped.
std::vector<OldDownload> oldInstallers(const std::string& folder, int olderThanDays = 30, Date now = Date::now());

// The user's Downloads folders: home + "/Downloads" first, then the XDG download folder
// when user-dirs.dirs names another one (missing folders included; they list nothing).
// A download folder set to the home itself adds nothing: what lies in the home is no download.
std::vector<std::string> downloadsFolders(const std::string& home);

// oldInstallers of every Downloads folder of the home, folder by folder.
std::vector<OldDownload> oldInstallersOfHome(const std::string& home, int olderThanDays = 30, Date now = Date::now());

}  // namespace korvane::DownloadsScanner
