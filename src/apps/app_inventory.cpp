#include "apps/app_inventory.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include <unistd.h>

#include "apps/desktop_apps.h"
#include "apps/package_tools.h"
#include "cleanup/protected_paths.h"
#include "index/size_scanner.h"
#include "platform/concurrent_loop.h"
#include "platform/desktop_entry.h"
#include "platform/directory_entries.h"
#include "platform/path_normalize.h"
#include "platform/xdg.h"

namespace korvane::AppInventory {

namespace {

std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Folders every app of the desktop shares: naming one after an app would hand the
// whole folder to that app's uninstall.
bool isSharedFolderName(const std::string& lowered) {
    static const std::unordered_set<std::string> shared = {
        "applications", "autostart",           "flatpak",  "trash",  "icons",  "fonts", "mime", "systemd",
        "menus",        "desktop-directories", "keyrings", "themes", "sounds", "dbus-1"};
    return shared.contains(lowered);
}

bool isInside(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() + 1 && path.starts_with(folder) && path[folder.size()] == '/';
}

std::string lastDottedComponent(const std::string& id) {
    auto dot = id.rfind('.');
    return dot == std::string::npos ? id : id.substr(dot + 1);
}

bool endsWithAppImage(const std::string& path) {
    return path.size() > 9 && lowercase(path.substr(path.size() - 9)) == ".appimage";
}

// One listing of each support place, shared by all apps of an inventory.
class SupportPlaces {
public:
    SupportPlaces(const std::string& home, bool includeContainers)
        : home_(home), includeContainers_(includeContainers) {
        for (const auto& place : supportPlaces(home)) {
            Place listed{place, normalizePath(place), {}};
            if (auto listing = listDirectory(place)) {
                for (const auto& entry : *listing) listed.byName[lowercase(entry.name)].push_back(entry.name);
            }
            places_.push_back(std::move(listed));
        }
        containers_ = home + "/.var/app";
    }

    std::vector<std::string> find(const std::optional<std::string>& bundleID,
                                  const std::optional<std::string>& flatpakId) const {
        std::vector<std::string> found;
        std::set<std::string> kept;
        auto keep = [&](const std::string& path, const std::string& resolvedPlace) {
            const std::string resolved = normalizePath(path);
            if (!isInside(resolved, resolvedPlace)) return;
            if (ProtectedPaths::isProtected(path, home_)) return;
            if (kept.insert(path).second) found.push_back(path);
        };
        if (bundleID && isSafeFileName(*bundleID)) {
            std::vector<std::string> names = {lowercase(*bundleID)};
            std::string last = lowercase(lastDottedComponent(*bundleID));
            if (last != names.front() && isSafeFileName(last)) names.push_back(last);
            for (const auto& place : places_) {
                for (const auto& name : names) {
                    if (isSharedFolderName(name)) continue;
                    auto match = place.byName.find(name);
                    if (match == place.byName.end()) continue;
                    for (const auto& actual : match->second) keep(place.path + "/" + actual, place.resolved);
                }
            }
        }
        if (includeContainers_ && flatpakId && DesktopApps::isPackageName(*flatpakId)) {
            const std::string container = containers_ + "/" + *flatpakId;
            if (::access(container.c_str(), F_OK) == 0) keep(container, normalizePath(containers_));
        }
        return found;
    }

private:
    struct Place {
        std::string path;
        std::string resolved;
        std::unordered_map<std::string, std::vector<std::string>> byName;  // lowercased name → names as listed
    };
    std::string home_;
    bool includeContainers_;
    std::vector<Place> places_;
    std::string containers_;
};

struct PackageFacts {
    std::map<std::string, std::vector<std::string>> owners;  // entry path → Debian packages
    std::map<std::string, PackageTools::DebianPackage> debian;
    std::map<std::string, PackageTools::FlatpakApp> flatpaks;
    std::map<std::string, PackageTools::SnapPackage> snaps;
};

PackageFacts askPackageManagers(const std::vector<DesktopApp>& entries, const std::string& home) {
    PackageFacts facts;
    std::vector<std::string> systemEntries;
    bool anyFlatpak = false;
    bool anySnap = false;
    const std::string dataHome = normalizePath(xdgDataHome(home));
    for (const auto& entry : entries) {
        anyFlatpak = anyFlatpak || entry.flatpakId.has_value();
        anySnap = anySnap || entry.snapName.has_value();
        if (!entry.flatpakId && !entry.snapName && !isInside(normalizePath(entry.path), dataHome))
            systemEntries.push_back(entry.path);
    }
    if (!systemEntries.empty()) {
        std::vector<std::string> arguments = {"-S"};
        arguments.insert(arguments.end(), systemEntries.begin(), systemEntries.end());
        if (auto search = PackageTools::run("dpkg-query", arguments)) {
            facts.owners = PackageTools::parseDpkgSearch(search->output);
            std::set<std::string> packages;
            for (const auto& [path, owners] : facts.owners) packages.insert(owners.begin(), owners.end());
            if (!packages.empty()) {
                std::vector<std::string> status = {"-W", "-f=" + std::string(PackageTools::dpkgStatusFormat)};
                status.insert(status.end(), packages.begin(), packages.end());
                if (auto answer = PackageTools::run("dpkg-query", status))
                    facts.debian = PackageTools::parseDpkgStatus(answer->output);
            }
        }
    }
    if (anyFlatpak) {
        if (auto list =
                PackageTools::run("flatpak", {"list", "--app", "--columns=application,installation,version,size"}))
            if (list->status == 0) facts.flatpaks = PackageTools::parseFlatpakList(list->output);
    }
    if (anySnap) {
        if (auto list = PackageTools::run("snap", {"list"}))
            if (list->status == 0) facts.snaps = PackageTools::parseSnapList(list->output);
    }
    return facts;
}

}  // namespace

std::vector<std::string> defaultFolders(const std::string& home) {
    return DesktopApps::applicationFolders(home);
}

std::vector<std::string> supportPlaces(const std::string& home) {
    return {xdgConfigHome(home), xdgDataHome(home), xdgCacheHome(home), xdgStateHome(home)};
}

std::vector<std::string> leftovers(const std::optional<std::string>& bundleID,
                                   const std::optional<std::string>& flatpakId, const std::string& home,
                                   bool includeContainers) {
    return SupportPlaces(home, includeContainers).find(bundleID, flatpakId);
}

bool isCorePackage(const std::string& package, const std::string& priority) {
    if (priority == "required" || priority == "important") return true;
    static const std::unordered_set<std::string> core = {"gnome-shell",
                                                         "gnome-session",
                                                         "gnome-control-center",
                                                         "gnome-settings-daemon",
                                                         "plasma-workspace",
                                                         "plasma-desktop",
                                                         "systemsettings",
                                                         "kwin-x11",
                                                         "kwin-wayland",
                                                         "xfce4-session",
                                                         "xfce4-panel",
                                                         "xfce4-settings",
                                                         "xfdesktop4",
                                                         "xfwm4",
                                                         "cinnamon",
                                                         "cinnamon-session",
                                                         "mate-session-manager",
                                                         "mate-panel",
                                                         "lxqt-session",
                                                         "lxsession",
                                                         "budgie-desktop",
                                                         "gdm3",
                                                         "sddm",
                                                         "lightdm",
                                                         "korvane"};
    std::string name = package.substr(0, package.find(':'));
    return core.contains(name);
}

std::vector<InstalledApp> apps(const std::vector<std::string>& folders, const std::string& home, bool includeContainers,
                               const std::string& snapsFolder) {
    std::vector<DesktopApp> entries = DesktopApps::entries(folders, home);
    std::erase_if(entries, [](const DesktopApp& entry) { return !entry.visible; });
    const PackageFacts facts = askPackageManagers(entries, home);

    std::vector<InstalledApp> list;
    std::set<std::pair<AppOrigin, std::string>> packagesSeen;
    for (const auto& entry : entries) {
        InstalledApp app;
        app.bundle = entry.path;
        app.name = entry.name;
        app.bundleID = entry.id;
        app.icon = entry.icon;
        app.program = entry.program;
        if (entry.flatpakId) {
            app.origin = AppOrigin::flatpak;
            app.package = *entry.flatpakId;
            app.bundleID = entry.flatpakId;
            app.systemInstallation = !entry.flatpakUser;
            if (auto known = facts.flatpaks.find(app.package); known != facts.flatpaks.end()) {
                app.version = known->second.version;
                app.bundleBytes = known->second.bytes;
                app.systemInstallation = known->second.installation != "user";
            }
        } else if (entry.snapName) {
            app.origin = AppOrigin::snap;
            app.package = *entry.snapName;
            if (auto known = facts.snaps.find(app.package); known != facts.snaps.end()) {
                app.version = known->second.version;
                if (isSafeFileName(known->second.revision))
                    app.bundleBytes =
                        SizeScanner::size(snapsFolder + "/" + app.package + "_" + known->second.revision + ".snap");
            }
        } else if (entry.program && endsWithAppImage(*entry.program)) {
            app.origin = AppOrigin::appImage;
            app.package = *entry.program;
            app.bundleBytes = SizeScanner::size(*entry.program);
        } else if (auto owned = facts.owners.find(entry.path); owned != facts.owners.end() && !owned->second.empty()) {
            app.origin = AppOrigin::debian;
            app.package = owned->second.front();
            auto known = facts.debian.find(app.package);
            const std::string priority = known != facts.debian.end() ? known->second.priority : "";
            if (isCorePackage(app.package, priority)) continue;
            if (known != facts.debian.end()) {
                app.version = known->second.version;
                app.bundleBytes = known->second.installedBytes;
            }
        } else {
            app.origin = AppOrigin::local;
            app.bundleBytes = SizeScanner::size(entry.path);
        }
        if (!app.package.empty() && !packagesSeen.emplace(app.origin, app.package).second) continue;
        list.push_back(std::move(app));
    }

    const SupportPlaces places(home, includeContainers);
    concurrentPerform(list.size(), [&](std::size_t i) {
        InstalledApp& app = list[i];
        std::optional<std::string> flatpakId;
        if (app.origin == AppOrigin::flatpak) flatpakId = app.package;
        app.leftovers = places.find(app.bundleID, flatpakId);
        app.leftoverBytes = SizeScanner::size(app.leftovers);
    });
    std::stable_sort(list.begin(), list.end(),
                     [](const InstalledApp& a, const InstalledApp& b) { return a.totalBytes() > b.totalBytes(); });
    return list;
}

}  // namespace korvane::AppInventory
