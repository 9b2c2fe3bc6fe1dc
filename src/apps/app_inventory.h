#pragma once

// The apps a user can remove, each with its installed size and the support files it
// keeps in the home folder. The package managers are asked once per inventory (one
// dpkg-query search and one status query, one flatpak list, one snap list), never once
// per app; support files are matched only by names derived from the entry's id.

#include <optional>
#include <string>
#include <vector>

#include "apps/installed_app.h"

namespace korvane::AppInventory {

// The "applications" folders of the XDG data folders (see DesktopApps::applicationFolders).
std::vector<std::string> defaultFolders(const std::string& home);

// Every visible entry of the folders, one app per package (the first entry of a package
// stands for it), largest total first (stable). Packages of priority required or
// important and the desktop's own core packages are left out, as the system's own apps
// are. Never fails: a missing package manager only leaves sizes and versions unknown.
// `snapsFolder` holds snapd's revision files ("<name>_<revision>.snap").
std::vector<InstalledApp> apps(const std::vector<std::string>& folders, const std::string& home, bool includeContainers,
                               const std::string& snapsFolder = "/var/lib/snapd/snaps");

// The places support files live in: the XDG config, data, cache and state folders.
std::vector<std::string> supportPlaces(const std::string& home);

// The existing support files of an app: in each place, in order, the entries whose name
// equals (ignoring case) the id or its last dotted component, then ~/.var/app/<flatpak id>
// when `includeContainers`. An id that is no safe file name gives nothing; an entry
// whose target (links resolved) leaves its place, a protected place and the folders the
// desktop shares between all apps are never support files.
std::vector<std::string> leftovers(const std::optional<std::string>& bundleID,
                                   const std::optional<std::string>& flatpakId, const std::string& home,
                                   bool includeContainers);

// True for a Debian package that is part of the system or the desktop itself.
bool isCorePackage(const std::string& package, const std::string& priority);

}  // namespace korvane::AppInventory
