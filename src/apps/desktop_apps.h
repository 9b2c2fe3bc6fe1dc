#pragma once

// The desktop entries of one user, read as the desktop's menu reads them: the
// "applications" folders of the XDG data folders, the user's first, where the first
// entry of an id wins. The inventory, the leftovers search and the activity sampler
// all start from this list.

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane {

struct DesktopApp {
    std::string path;  // the entry file as found
    std::string id;    // the desktop file id without ".desktop" ("org.gnome.Calculator"); a safe file name
    std::string name;  // Name=, else the id
    std::string exec;  // Exec= as written (string escapes undone)
    std::optional<std::string> program;    // Exec='s program, a bare name looked up in PATH
    std::optional<std::string> icon;       // Icon=
    // The claims below when valid and the entry lies in the tool's own folder or is named
    // for the package (a copy of the tool's entry); otherwise absent.
    std::optional<std::string> flatpakId;  // for an entry Flatpak exported
    bool flatpakUser = false;              // ... from the user's own installation
    std::optional<std::string> snapName;   // for an entry snapd wrote
    bool visible = false;                  // Type=Application, neither NoDisplay nor Hidden
    // What the entry claims, checked or not: an entry that says it is a Flatpak or a snap
    // stays one even when the id it gives may not be handed to the tool.
    std::optional<std::string> flatpakClaim;
    std::optional<std::string> snapClaim;
    // "user" or "system" for an entry in that installation's export folder, else empty.
    std::string flatpakInstallation;
    // Entries of the same id in later folders, which this one hides from the menu (a
    // user's edited copy of a packaged entry shadows the package's own).
    std::vector<DesktopApp> shadowed;
};

namespace DesktopApps {

// $XDG_DATA_HOME, then each folder of $XDG_DATA_DIRS (default /usr/local/share and
// /usr/share), each followed by "/applications"; the user's Flatpak export folder is
// added when the data folders lack it, and the system's Flatpak and snapd folders too
// when XDG_DATA_DIRS is not set. Not checked for existence.
std::vector<std::string> applicationFolders(const std::string& home);

// Every entry of the folders (subfolders included, their names joined to the id with
// "-"), the first of each id only, in folder order then name order; the later entries of
// an id (at most four) ride along in its `shadowed`. Entries whose id is not a safe file
// name, or that cannot be read, are left out. `home` tells the user's Flatpak
// installation from the system's.
std::vector<DesktopApp> entries(const std::vector<std::string>& folders, const std::string& home);

// The ids of every entry file in the folders, whether or not it can be read.
std::set<std::string> entryIds(const std::vector<std::string>& folders);

// True for a Flatpak app id or snap name that may name a folder: a safe file name of
// letters, digits, ".", "_" and "-".
bool isPackageName(const std::string& name);

}  // namespace DesktopApps

}  // namespace korvane
