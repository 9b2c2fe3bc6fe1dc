#pragma once

// Update checks, run only when the user asks: Flatpak's remotes
// ("flatpak remote-ls --updates --app"), APT's cached lists ("apt list --upgradable";
// the lists are not refreshed here) and snapd ("snap refresh --list"). Only the apps of
// the inventory are reported. A source that is missing or fails is dropped alone;
// nothing else goes online.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/available_update.h"
#include "apps/installed_app.h"

namespace korvane::Updates {

// Sorted by name ignoring case (stable: Flatpak, then APT, then Snap rows of a name).
// A source that doesn't answer within the query limit is named in `unanswered`.
std::vector<AvailableUpdate> check(const std::vector<InstalledApp>& apps,
                                   std::vector<std::string>* unanswered = nullptr);

struct Offer {
    std::string package;
    std::string latest;
    std::optional<std::string> installed;  // when the source says
};
// "flatpak remote-ls --updates --app --columns=application,version"
std::vector<Offer> parseFlatpakUpdates(std::string_view text);
// "apt list --upgradable": "name/suite version arch [upgradable from: old]"
std::vector<Offer> parseAptUpgradable(std::string_view text);
// "snap refresh --list": a header, then "Name Version Rev Size Publisher Notes"
std::vector<Offer> parseSnapRefresh(std::string_view text);

// The program that applies the update, as an argument list, the name after "--":
//   flatpak update -y -- ID / pkexec apt-get install --only-upgrade -y -- PACKAGE / pkexec snap refresh -- NAME
// Empty for a package name that may not be passed on.
std::vector<std::string> command(const AvailableUpdate& update);
// Runs it; absent on success, else a sentence for the user ("Cancelled." when the
// admin prompt was dismissed). An APT update is simulated first and refused when it
// would remove other packages.
std::optional<std::string> apply(const AvailableUpdate& update);

}  // namespace korvane::Updates
