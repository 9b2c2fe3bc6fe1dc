#pragma once

// Reads the startup items: the user's autostart entries and systemd user units ("You"),
// the autostart entries of all users ("All users"; one the user's own entry of the same
// name overrides is not listed again) and the system's services ("System").

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "apps/startup_item.h"

namespace korvane::StartupItems {

struct Folder {
    std::string path;
    std::string scope;
    StartupKind kind = StartupKind::autostart;
};

// $XDG_CONFIG_HOME/autostart and $XDG_CONFIG_HOME/systemd/user ("You"),
// /etc/xdg/autostart ("All users"), /etc/systemd/system ("System").
std::vector<Folder> defaultFolders(const std::string& home);

// Every item, folder after folder, each folder's items sorted by label (byte order,
// stable). Unreadable folders and files give fewer items. Whether a unit is enabled is
// asked of systemctl once per unit kind ("list-unit-files"), and without it read from
// the folder's ".wants" links.
std::vector<StartupItem> items(const std::vector<Folder>& folders);

// "systemctl list-unit-files --no-legend" lines: unit name → state ("enabled", "disabled", ...).
std::map<std::string, std::string> parseUnitFiles(std::string_view text);
// The program of a unit file's first ExecStart= ("-", "@", "+", "!" and ":" prefixes dropped).
std::optional<std::string> unitProgram(std::string_view unitText);

}  // namespace korvane::StartupItems
