#include "apps/app_inventory.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include <sys/stat.h>
#include <unistd.h>

#include "apps/app_uninstaller.h"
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

// The program an entry starts is an AppImage only when it is one file: an Exec= naming a
// folder (or nothing) would hand that folder to the app's uninstall.
bool isAppImage(const std::optional<std::string>& program) {
    struct stat info {};
    return program && endsWithAppImage(*program) && ::stat(program->c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// One listing of each support place, shared by all apps of an inventory.
class SupportPlaces {
public:
    SupportPlaces(const std::string& home, bool includeContainers)
        : home_(home), includeContainers_(includeContainers) {
        std::set<std::string> listedPlaces;
        for (const auto& place : supportPlaces(home)) {
            Place listed{place, normalizePath(place), {}};
            // One folder under two names is one place: its entries are one app's once.
            if (!listedPlaces.insert(listed.resolved).second) continue;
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
            // A Flatpak keeps its data under its full id: the host folder named after the
            // id's last part ("chromium" of org.chromium.Chromium) is another app's.
            std::string last = lowercase(lastDottedComponent(*bundleID));
            if (!flatpakId && last != names.front() && isSafeFileName(last)) names.push_back(last);
            for (const auto& place : places_) {
                for (const auto& name : names) {
                    if (isSharedFolderName(name)) continue;
                    auto match = place.byName.find(name);
                    if (match == place.byName.end()) continue;
                    for (const auto& actual : match->second) keep(place.path + "/" + actual, place.resolved);
                }
            }
        }
        // ~/.var/app linked to a personal folder (or the home) holds the user's own files.
        if (includeContainers_ && flatpakId && PackageTools::isFlatpakId(*flatpakId) &&
            !ProtectedPaths::isProtected(containers_, home_)) {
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
    std::map<std::pair<std::string, std::string>, PackageTools::FlatpakApp> flatpaks;  // (id, installation)
    bool flatpaksKnown = false;  // flatpak list answered
    std::map<std::string, PackageTools::SnapPackage> snaps;
    std::vector<std::string> unanswered;
};

// Runs a query; a tool past the time limit counts as no answer and is named once.
std::optional<ShellResult> ask(const std::string& program, const std::vector<std::string>& arguments,
                               const std::string& query, std::vector<std::string>& unanswered) {
    auto result = PackageTools::run(program, arguments);
    if (result && result->timedOut) {
        std::string note = PackageTools::noAnswer(query);
        if (std::find(unanswered.begin(), unanswered.end(), note) == unanswered.end()) unanswered.push_back(note);
        return std::nullopt;
    }
    return result;
}

// The entry and the entries it shadows, the entry itself first.
std::vector<const DesktopApp*> withShadowed(const DesktopApp& entry) {
    std::vector<const DesktopApp*> all = {&entry};
    for (const auto& hidden : entry.shadowed) all.push_back(&hidden);
    return all;
}

PackageFacts askPackageManagers(const std::vector<DesktopApp>& entries, const std::string& home) {
    PackageFacts facts;
    std::vector<std::string> systemEntries;
    bool anyFlatpak = false;
    bool anySnap = false;
    const std::string dataHome = normalizePath(xdgDataHome(home));
    for (const auto& visible : entries) {
        for (const DesktopApp* entry : withShadowed(visible)) {
            anyFlatpak = anyFlatpak || entry->flatpakClaim.has_value();
            anySnap = anySnap || entry->snapClaim.has_value();
            // dpkg-query echoes a path it doesn't know, line breaks and all, among the owner
            // lines it prints; no packaged path holds one.
            if (!entry->flatpakClaim && !entry->snapClaim && !isInside(normalizePath(entry->path), dataHome) &&
                entry->path.find('\n') == std::string::npos)
                systemEntries.push_back(entry->path);
        }
    }
    if (!systemEntries.empty()) {
        std::vector<std::string> arguments = {"-S", "--"};
        arguments.insert(arguments.end(), systemEntries.begin(), systemEntries.end());
        if (auto search = ask("dpkg-query", arguments, "dpkg-query", facts.unanswered)) {
            facts.owners = PackageTools::parseDpkgSearch(search->output);
            std::set<std::string> packages;
            for (const auto& [path, owners] : facts.owners) {
                for (const auto& owner : owners) {
                    if (PackageTools::isDebianPackageName(owner)) packages.insert(owner);
                }
            }
            if (!packages.empty()) {
                std::vector<std::string> status = {"-W", "-f=" + std::string(PackageTools::dpkgStatusFormat), "--"};
                status.insert(status.end(), packages.begin(), packages.end());
                if (auto answer = ask("dpkg-query", status, "dpkg-query", facts.unanswered))
                    facts.debian = PackageTools::parseDpkgStatus(answer->output);
            }
        }
    }
    if (anyFlatpak) {
        if (auto list = ask("flatpak", {"list", "--app", "--columns=application,installation,version,size"},
                            "flatpak list", facts.unanswered)) {
            if (list->status == 0) {
                facts.flatpaks = PackageTools::parseFlatpakList(list->output);
                facts.flatpaksKnown = true;
            }
        }
    }
    if (anySnap) {
        if (auto list = ask("snap", {"list"}, "snap list", facts.unanswered))
            if (list->status == 0) facts.snaps = PackageTools::parseSnapList(list->output);
    }
    return facts;
}

std::string withoutArchitecture(const std::string& package) {
    return package.substr(0, package.find(':'));
}

// How well an entry stands for its package: the entry named like the package first
// ("debian-xterm" for xterm rather than "debian-uxterm"), then the first one.
int nameMatch(const std::string& id, const std::string& package) {
    const std::string entry = lowercase(id);
    const std::string name = lowercase(withoutArchitecture(package));
    if (name.empty()) return 0;
    if (entry == name) return 3;
    const std::string last = lowercase(lastDottedComponent(id));
    if (last == name) return 2;
    if (entry.size() > name.size() && entry.ends_with(name) &&
        (entry[entry.size() - name.size() - 1] == '-' || entry[entry.size() - name.size() - 1] == '.'))
        return 1;
    return 0;
}

// Gives the app the origin of `source` (the entry itself, or the packaged entry its
// user's copy shadows). False when `source` is a plain local entry.
bool takeOrigin(InstalledApp& app, const DesktopApp& source, const PackageFacts& facts, const std::string& snapsFolder,
                bool& skip) {
    if (source.flatpakClaim) {
        app.origin = AppOrigin::flatpak;
        app.package = *source.flatpakClaim;
        if (!PackageTools::isFlatpakId(app.package)) {
            app.refusal = app.name + " can't be uninstalled here: its entry names \"" + app.package +
                          "\", which isn't a Flatpak app id.";
            return true;
        }
        if (!source.flatpakId) {
            // Not that package's row, nor its updates: the entry only says so.
            app.refusal = app.name + " can't be uninstalled here: its entry names the Flatpak \"" + app.package +
                          "\" but isn't that app's entry.";
            app.package.clear();
            return true;
        }
        app.bundleID = app.package;
        std::string installation = source.flatpakInstallation;
        if (installation.empty() && facts.flatpaksKnown) {
            const bool user = facts.flatpaks.contains({app.package, "user"});
            const bool system = facts.flatpaks.contains({app.package, "system"});
            if (user && system) {
                app.refusal = app.name + " is installed both for you and for all users, and its entry doesn't say "
                                         "which one it is: remove it with flatpak.";
            }
            installation = user && !system ? "user" : system && !user ? "system" : "";
        }
        // An entry in an export folder is only a file there: the installation must list the app.
        if (!app.refusal && (installation.empty() || !facts.flatpaks.contains({app.package, installation}))) {
            app.refusal = facts.flatpaksKnown
                              ? app.name + " can't be uninstalled here: Flatpak doesn't list it as installed."
                              : app.name + " can't be uninstalled here: flatpak didn't say whether it is installed.";
        }
        app.systemInstallation = installation != "user";
        if (auto known = facts.flatpaks.find({app.package, installation}); known != facts.flatpaks.end()) {
            app.version = known->second.version;
            app.bundleBytes = known->second.bytes;
        }
        return true;
    }
    if (source.snapClaim) {
        app.origin = AppOrigin::snap;
        app.package = *source.snapClaim;
        if (!PackageTools::isSnapName(app.package)) {
            app.refusal = app.name + " can't be uninstalled here: its entry names \"" + app.package +
                          "\", which isn't a snap name.";
            return true;
        }
        if (!source.snapName) {
            app.refusal = app.name + " can't be uninstalled here: its entry names the snap \"" + app.package +
                          "\" but isn't that snap's entry.";
            app.package.clear();
            return true;
        }
        if (auto known = facts.snaps.find(app.package); known != facts.snaps.end()) {
            app.version = known->second.version;
            if (isSafeFileName(known->second.revision))
                app.bundleBytes =
                    SizeScanner::size(snapsFolder + "/" + app.package + "_" + known->second.revision + ".snap");
        }
        return true;
    }
    if (auto owned = facts.owners.find(source.path); owned != facts.owners.end() && !owned->second.empty()) {
        app.origin = AppOrigin::debian;
        app.package = owned->second.front();
        auto known = facts.debian.find(app.package);
        const std::string priority = known != facts.debian.end() ? known->second.priority : "";
        if (isCorePackage(app.package, priority)) {
            skip = true;
            return true;
        }
        if (!PackageTools::isDebianPackageName(app.package)) {
            app.refusal = app.name + " can't be uninstalled here: its package name isn't one apt accepts.";
        } else if (priority == "important") {
            app.refusal = app.name + " comes with the system (package " + app.package +
                          "), so it isn't removed here.";
        }
        if (known != facts.debian.end()) {
            app.version = known->second.version;
            app.bundleBytes = known->second.installedBytes;
        }
        return true;
    }
    return false;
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
    if (priority == "required") return true;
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
                               const std::string& snapsFolder, std::vector<std::string>* unanswered) {
    std::vector<DesktopApp> entries = DesktopApps::entries(folders, home);
    std::erase_if(entries, [](const DesktopApp& entry) { return !entry.visible; });
    const PackageFacts facts = askPackageManagers(entries, home);
    if (unanswered) *unanswered = facts.unanswered;
    const std::string dataHome = normalizePath(xdgDataHome(home));

    std::vector<InstalledApp> list;
    std::vector<std::string> entryIds;                                        // of each row of list
    std::map<std::pair<AppOrigin, std::string>, std::size_t> packageRows;  // → index in list
    for (const auto& entry : entries) {
        InstalledApp app;
        app.bundle = entry.path;
        app.name = entry.name;
        app.bundleID = entry.id;
        app.icon = entry.icon;
        app.program = entry.program;
        bool skip = false;
        bool packaged = false;
        // A user's copy of a packaged entry is that package's app, not a local one, and the
        // package's own entry (which goes with the package, the copy doesn't) tells when it
        // is gone; a copy of a Flatpak's or a snap's entry still names its app.
        if (entry.flatpakInstallation.empty() && !isAppImage(entry.program) &&
            isInside(normalizePath(entry.path), dataHome)) {
            for (const auto& hidden : entry.shadowed) {
                if (takeOrigin(app, hidden, facts, snapsFolder, skip)) {
                    packaged = true;
                    app.packagedEntry = hidden.path;
                    break;
                }
            }
        }
        if (!packaged) packaged = takeOrigin(app, entry, facts, snapsFolder, skip);
        if (skip) continue;
        if (!packaged) {
            if (isAppImage(entry.program)) {
                app.origin = AppOrigin::appImage;
                app.package = *entry.program;
                app.bundleBytes = SizeScanner::size(*entry.program);
            } else {
                app.origin = AppOrigin::local;
                app.bundleBytes = SizeScanner::size(entry.path);
            }
        }
        // Two entries naming one invalid id are two apps: nothing says they are one.
        const bool validName = app.origin == AppOrigin::flatpak ? PackageTools::isFlatpakId(app.package)
                               : app.origin == AppOrigin::snap  ? PackageTools::isSnapName(app.package)
                               : app.origin == AppOrigin::debian ? PackageTools::isDebianPackageName(app.package)
                                                                 : true;
        if (!app.package.empty() && validName) {
            auto [row, added] = packageRows.emplace(std::make_pair(app.origin, app.package), list.size());
            if (!added) {
                // One row per package, shown by the entry that best stands for it.
                if (nameMatch(entry.id, app.package) > nameMatch(entryIds[row->second], app.package)) {
                    list[row->second] = std::move(app);
                    entryIds[row->second] = entry.id;
                }
                continue;
            }
        }
        list.push_back(std::move(app));
        entryIds.push_back(entry.id);
    }

    const SupportPlaces places(home, includeContainers);
    // Whether the app's support files stay whatever happens to it: its own entry rules out
    // removing it here, or it is a Flatpak that another installation holds too, whose copy
    // keeps using the same data.
    std::vector<char> keepsSupport(list.size());
    concurrentPerform(list.size(), [&](std::size_t i) {
        InstalledApp& app = list[i];
        keepsSupport[i] = app.refusal && app.origin != AppOrigin::debian;
        if (app.origin == AppOrigin::flatpak) {
            int installations = 0;
            for (const auto& [key, known] : facts.flatpaks) installations += key.first == app.package ? 1 : 0;
            if (installations > 1) keepsSupport[i] = true;
        }
        std::optional<std::string> flatpakId;
        if (app.origin == AppOrigin::flatpak) flatpakId = app.package;
        app.leftovers = places.find(app.bundleID, flatpakId);
    });
    // A folder that two installed apps name belongs to neither: removing it with one
    // would take the other's data. An app that can't be removed here still names its
    // folders, and they stay its own.
    std::map<std::string, int> claims;
    for (const auto& app : list) {
        for (const auto& path : app.leftovers) ++claims[path];
    }
    concurrentPerform(list.size(), [&](std::size_t i) {
        InstalledApp& app = list[i];
        if (keepsSupport[i]) app.leftovers.clear();
        std::erase_if(app.leftovers, [&](const std::string& path) { return claims.at(path) > 1; });
        app.leftoverBytes = SizeScanner::size(app.leftovers);
        if (!app.refusal) app.refusal = AppUninstaller::refusalReason(app, home);
    });
    std::stable_sort(list.begin(), list.end(),
                     [](const InstalledApp& a, const InstalledApp& b) { return a.totalBytes() > b.totalBytes(); });
    return list;
}

}  // namespace korvane::AppInventory
