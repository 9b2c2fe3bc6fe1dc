/*
 * Finds files and folders in the user's XDG folders and ~/.var/app whose names read as app ids of
 * no installed app, sizes them and groups them by id. installedBundleIDs collects ids from desktop
 * entries and Flatpak installations. orphans turns that set into lowercased vendors and checks
 * each entry of each place against it: the name must look like an app id, start with no desktop
 * prefix, share no vendor and be no dotted extension of an installed id. It then keeps only paths
 * that resolve inside their place and are not protected. grouped regroups the result by id for
 * display.
 */
#include "apps/leftovers.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>

#include "apps/desktop_apps.h"
#include "apps/package_tools.h"
#include "cleanup/protected_paths.h"
#include "index/size_scanner.h"
#include "platform/desktop_entry.h"
#include "platform/directory_entries.h"
#include "platform/path_normalize.h"
#include "platform/xdg.h"

namespace korvane::Leftovers {

namespace {

// The desktop's own components, never an app the user installed and removed.
constexpr std::string_view systemPrefixes[] = {"org.freedesktop.", "org.gnome.", "org.kde.", "org.gtk."};

// Empty pieces are dropped: "a..b." gives {"a", "b"}. find returns npos past the last dot, clamped
// to size, so the final piece is still taken. Trace "org.x": end 3 pushes "org", start 4; end 5
// pushes "x", start 6 ends the loop.
std::vector<std::string> splitDots(const std::string& id) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= id.size()) {
        std::size_t end = std::min(id.find('.', start), id.size());
        if (end > start) pieces.push_back(id.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

}  // namespace

std::vector<std::string> places(const std::string& home) {
    return {xdgCacheHome(home), xdgConfigHome(home), xdgDataHome(home), xdgStateHome(home), home + "/.var/app"};
}

// The user's Flatpak installation under the data folder and the system-wide one are both read.
std::set<std::string> installedBundleIDs(const std::string& home) {
    return installedBundleIDs(home, DesktopApps::applicationFolders(home),
                              {xdgDataHome(home) + "/flatpak", "/var/lib/flatpak"});
}

std::set<std::string> installedBundleIDs(const std::string& home, const std::vector<std::string>& entryFolders,
                                         const std::vector<std::string>& flatpakInstallations) {
    // An entry the user can't read is still an installed app: its file name says which.
    std::set<std::string> ids = DesktopApps::entryIds(entryFolders);
    // entryIds comes from file names alone; parsed entries also give a Flatpak id, which may
    // differ from the file name.
    for (const auto& entry : DesktopApps::entries(entryFolders, home)) {
        ids.insert(entry.id);
        if (entry.flatpakId) ids.insert(*entry.flatpakId);
    }
    for (const auto& installation : flatpakInstallations) {
        // A missing or unreadable installation yields no listing and adds nothing; each folder
        // name under app/ counts as an installed id.
        if (auto listing = listDirectory(installation + "/app")) {
            for (const auto& app : *listing) ids.insert(app.name);
        }
    }
    return ids;
}

std::string vendor(const std::string& bundleID) {
    auto pieces = splitDots(bundleID);
    // Zero pieces give "", one gives that piece, more give the first two joined: "Org.Vendor.App"
    // becomes "org.vendor".
    std::string text = pieces.empty() ? "" : pieces.size() == 1 ? pieces[0] : pieces[0] + "." + pieces[1];
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool followsNameRule(const std::string& name) {
    // Compiled once. "org.foo.Bar" matches; "a.b" fails, needing two parts after the first; "_" is
    // refused only in the first part.
    static const std::regex rule("^[A-Za-z0-9-]+(\\.[A-Za-z0-9_-]+){2,}$");
    return std::regex_match(name, rule);
}

bool looksLikeAppId(const std::string& name) {
    // Passing the rule guarantees at least three non-empty pieces, so front() below always exists.
    if (!followsNameRule(name) || !PackageTools::isFlatpakId(name)) return false;
    auto pieces = splitDots(name);
    // Reverse-domain: the first part is a top-level domain, letters only.
    if (!std::all_of(pieces.front().begin(), pieces.front().end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }))
        return false;
    // A machine id or a hash is no part of an app's name, but of a cache file's.
    return std::none_of(pieces.begin(), pieces.end(), [](const std::string& piece) {
        // Only a piece of sixteen or more hex digits is refused; shorter hex pieces pass.
        return piece.size() >= 16 && std::all_of(piece.begin(), piece.end(), [](char c) {
                   return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
               });
    });
}

// Matching by vendor means "org.vendor.Old" is never listed while any "org.vendor.*" app is
// installed.
std::vector<Leftover> orphans(const std::string& home, const std::set<std::string>& installedIDs) {
    std::set<std::string> vendors;
    for (const auto& id : installedIDs) vendors.insert(vendor(id));
    std::vector<Leftover> found;
    // Two places may be one folder (XDG_STATE_HOME set to the data folder, or a link between
    // them): it is searched once, so nothing is listed, counted and moved twice.
    std::set<std::string> searched;
    const std::string containers = home + "/.var/app";
    for (const auto& place : places(home)) {
        const std::string resolvedPlace = normalizePath(place);
        if (!searched.insert(resolvedPlace).second) continue;
        // ~/.var/app linked to a personal folder (or the home) holds the user's own files.
        if (place == containers && ProtectedPaths::isProtected(place, home)) continue;
        auto listing = listDirectory(place);
        if (!listing) continue;
        for (const auto& entry : *listing) {
            const std::string& id = entry.name;
            if (!looksLikeAppId(id)) continue;
            if (std::any_of(std::begin(systemPrefixes), std::end(systemPrefixes),
                            [&](std::string_view prefix) { return id.starts_with(prefix); }))
                continue;
            // Both vendors are lowercased, so this check ignores letter case.
            if (vendors.contains(vendor(id))) continue;
            // Catches what the vendor check misses, case-sensitively: with "foo" installed,
            // "foo.bar.baz" has vendor "foo.bar", not "foo", but extends "foo" at a dot and is
            // skipped.
            bool related = std::any_of(installedIDs.begin(), installedIDs.end(), [&](const std::string& installed) {
                return id == installed ||
                       (id.size() > installed.size() && id.starts_with(installed) && id[installed.size()] == '.') ||
                       (installed.size() > id.size() && installed.starts_with(id) && installed[id.size()] == '.');
            });
            if (related) continue;
            const std::string path = place + "/" + id;
            // A link that leads out of its place is not ours to judge.
            const std::string resolved = normalizePath(path);
            // The resolved path must lie strictly below the resolved place; a link to the place
            // itself or anywhere outside fails.
            if (!(resolved.size() > resolvedPlace.size() + 1 && resolved.starts_with(resolvedPlace + "/"))) continue;
            if (ProtectedPaths::isProtected(path, home)) continue;
            found.push_back(Leftover{path, id, SizeScanner::size(path)});
        }
    }
    // Stable, so equal sizes keep place order, then listing order.
    std::stable_sort(found.begin(), found.end(),
                     [](const Leftover& a, const Leftover& b) { return a.bytes > b.bytes; });
    return found;
}

// The map yields ids in ascending order, which the final stable sort keeps among groups of equal
// total.
std::vector<std::pair<std::string, std::vector<Leftover>>> grouped(const std::vector<Leftover>& leftovers) {
    std::map<std::string, std::vector<Leftover>> byID;
    for (const auto& leftover : leftovers) byID[leftover.bundleID].push_back(leftover);
    std::vector<std::pair<std::string, std::vector<Leftover>>> groups;
    for (auto& [id, items] : byID) {
        std::sort(items.begin(), items.end(), [](const Leftover& a, const Leftover& b) { return a.url < b.url; });
        groups.emplace_back(id, std::move(items));
    }
    auto total = [](const std::vector<Leftover>& items) {
        std::int64_t sum = 0;
        for (const auto& item : items) sum += item.bytes;
        return sum;
    };
    // Totals 10, 10 and 5 for "b", "a" and "c" give "a", "b", "c".
    std::stable_sort(groups.begin(), groups.end(), [&](const auto& a, const auto& b) {
        std::int64_t ta = total(a.second), tb = total(b.second);
        return ta != tb ? ta > tb : a.first < b.first;
    });
    return groups;
}

}  // namespace korvane::Leftovers
