#pragma once

// How the desktop finds the tray app: its application entry (which also claims the
// "korvane" link scheme), Dolphin's "Analyze in Korvane" service menu and the same action
// in Nautilus's Scripts menu. Each file is written whole when it is missing or points at
// another executable, and made executable, as both file managers require. The entries
// name Korvane's own icon (platform/app_icon.h), installed with them.

#include <optional>
#include <string>

namespace korvane::DesktopEntries {

struct Files {
    std::string applicationEntry;  // $XDG_DATA_HOME/applications/korvane.desktop
    std::string dolphinAction;     // $XDG_DATA_HOME/kio/servicemenus/korvane-analyze.desktop
    std::string nautilusScript;    // $XDG_DATA_HOME/nautilus/scripts/Analyze in Korvane
};

Files files(const std::string& home);

std::string applicationEntryText(const std::string& executable);
std::string dolphinActionText(const std::string& executable);
std::string nautilusScriptText(const std::string& executable);

// One argument of an Exec line, quoted as the desktop entry format asks; absent for a
// text the format cannot carry (a line break).
std::optional<std::string> execArgument(const std::string& argument);

struct Outcome {
    int written = 0;  // files written because they were missing or stale
    std::optional<std::string> error;
};

// Installs Korvane's icon, then writes what is missing or stale; registers the link
// scheme with xdg-mime when the application entry was written. Without the icon no entry
// that names it is written.
Outcome install(const std::string& home, const std::string& executable);

}  // namespace korvane::DesktopEntries
