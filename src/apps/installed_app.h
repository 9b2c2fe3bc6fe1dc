#pragma once

// One desktop application the user can see in the menu and may remove, with the
// support files it keeps in the home folder. On Linux an app is a desktop entry; where
// it came from decides how it is removed and where its size is read.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

enum class AppOrigin { flatpak, snap, debian, appImage, local };

struct InstalledApp {
    std::string bundle;                   // the desktop entry file; the app's identity
    std::string name;                     // the entry's Name=, else its id
    std::optional<std::string> bundleID;  // the entry's id (a Flatpak's app id), safe as a file name
    std::int64_t bundleBytes = 0;         // the installed size, read when the list was made
    std::vector<std::string> leftovers;   // support files that existed then, in place order
    std::int64_t leftoverBytes = 0;

    AppOrigin origin = AppOrigin::local;
    // What the package manager knows the app by: the Debian package, the Flatpak id, the
    // snap's name, the AppImage file; empty for a local entry.
    std::string package;
    bool systemInstallation = false;  // a Flatpak of the system installation (needs an admin)
    std::optional<std::string> version;
    std::optional<std::string> icon;     // the entry's Icon= (a theme name or a path)
    std::optional<std::string> program;  // the program Exec= starts, looked up as the desktop does
    // For a user's copy of a packaged entry (same id, earlier folder): the package's own
    // entry, which goes when the package does. Empty otherwise.
    std::string packagedEntry;
    // Why the app can't be uninstalled here, as a sentence; absent when it can.
    std::optional<std::string> refusal;

    std::int64_t totalBytes() const { return bundleBytes + leftoverBytes; }

    bool operator==(const InstalledApp&) const = default;
};

}  // namespace korvane
