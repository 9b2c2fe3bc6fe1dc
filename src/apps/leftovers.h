#pragma once

// Finds the support files of deleted apps: folders in ~/.var/app of Flatpak ids no
// longer installed, and reverse-domain-named entries ("org.vendor.App") in the XDG
// config, data, cache and state folders whose id belongs to no installed app. Plain
// names ("~/.config/foo") are never guessed to be leftovers.

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "apps/leftover.h"

namespace korvane::Leftovers {

// The folders searched, in order: the XDG cache, config, data and state folders, then ~/.var/app.
std::vector<std::string> places(const std::string& home);

// Every desktop entry id (hidden and unreadable ones included) and Flatpak app id
// installed for the user or the system. The second form reads the given entry folders and Flatpak installations.
std::set<std::string> installedBundleIDs(const std::string& home);
std::set<std::string> installedBundleIDs(const std::string& home, const std::vector<std::string>& entryFolders,
                                         const std::vector<std::string>& flatpakInstallations);

// The first two dot-separated pieces, lowercased ("org.Vendor.App" → "org.vendor").
std::string vendor(const std::string& bundleID);
// True for a name of three or more dotted parts of ASCII letters, digits, "_" and "-".
bool followsNameRule(const std::string& name);
// True for a name that reads as an app id: the name rule, each part a Flatpak id element,
// a first part of letters only (a top-level domain) and no part that is a long hex
// number (a machine id, as in "event-sound-cache.tdb.<machine id>.x86_64-pc-linux-gnu").
bool looksLikeAppId(const std::string& name);

// The leftovers, largest first (stable: equal sizes keep place, then listing order).
std::vector<Leftover> orphans(const std::string& home, const std::set<std::string>& installedIDs);

// Grouped by id, items by path, groups by total size (largest first), then by id.
std::vector<std::pair<std::string, std::vector<Leftover>>> grouped(const std::vector<Leftover>& leftovers);

}  // namespace korvane::Leftovers
