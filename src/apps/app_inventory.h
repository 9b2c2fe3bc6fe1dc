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

// Every visible entry of the folders, one app per package (the entry named like the
// package stands for it, else the first), largest total first (stable). Packages of
// priority required and the desktop's own core packages are left out, as the system's
// own apps are; those of priority important are listed but not offered for removal.
// A user's copy of a packaged entry (a Flatpak's and a snap's too) counts as that
// package's app; an entry is the Flatpak or snap it names only when named for it, and a
// Flatpak is offered for removal only when the installation its entry comes from lists
// the app. Never fails: a missing package manager only leaves sizes and versions unknown, and one that doesn't
// answer within the query limit is named in `unanswered` ("dpkg-query didn't answer …").
// `snapsFolder` holds snapd's revision files ("<name>_<revision>.snap").
std::vector<InstalledApp> apps(const std::vector<std::string>& folders, const std::string& home, bool includeContainers,
                               const std::string& snapsFolder = "/var/lib/snapd/snaps",
                               std::vector<std::string>* unanswered = nullptr);

// The places support files live in: the XDG config, data, cache and state folders.
std::vector<std::string> supportPlaces(const std::string& home);

// The existing support files of an app: in each place, in order, the entries whose name
// equals (ignoring case) the id or, for an app that is no Flatpak, its last dotted
// component; then ~/.var/app/<flatpak id> when `includeContainers`. The inventory also
// drops every folder that more than one installed app names, and gives none to a Flatpak
// that another installation holds too (both copies use the same data). An id that is no safe file name gives nothing; an entry
// whose target (links resolved) leaves its place, a protected place and the folders the
// desktop shares between all apps are never support files.
std::vector<std::string> leftovers(const std::optional<std::string>& bundleID,
                                   const std::optional<std::string>& flatpakId, const std::string& home,
                                   bool includeContainers);

// True for a Debian package that is part of the system (priority required) or the desktop itself.
bool isCorePackage(const std::string& package, const std::string& priority);

}  // namespace korvane::AppInventory
