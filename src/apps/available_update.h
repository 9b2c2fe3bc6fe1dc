#pragma once

// One app for which its source offers a newer version.

#include <string>

namespace korvane {

struct AvailableUpdate {
    std::string name;       // the installed app's name
    std::string installed;  // the installed version ("?" when unknown)
    std::string latest;     // the version offered ("?" when the source gives none)
    std::string source;     // "Flatpak", "APT" or "Snap"
    std::string package;    // what the source knows it by (Flatpak id, Debian package, snap name)

    // Name and source joined, so one app offered by two sources gives two rows.
    std::string id() const { return name + "|" + source; }
    bool operator==(const AvailableUpdate&) const = default;
};

}  // namespace korvane
