/*
 * Gathers a user's desktop entries. It builds the list of "applications" folders from the XDG data
 * settings, walks each folder and up to three levels of subfolders in name order, and turns each
 * entry file into an id. Each readable entry is then parsed into a DesktopApp, and its Flatpak and
 * snap identity is settled from the entry's claims and the folder it lies in. Only the first entry
 * of each id is returned; later entries with the same id ride along in its shadowed list. entryIds
 * uses the same walk but only collects ids.
 */
#include "apps/desktop_apps.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "apps/package_tools.h"
#include "platform/desktop_entry.h"
#include "platform/directory_entries.h"
#include "platform/xdg.h"

namespace korvane::DesktopApps {

namespace {

// Matched as folder suffixes, so they fit both the user's and the system's installations.
constexpr std::string_view flatpakExports = "/flatpak/exports/share/applications";
constexpr std::string_view snapdExports = "/snapd/desktop/applications";

// Keeps a lone "/"; "/usr/share//" becomes "/usr/share".
std::string withoutTrailingSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

void collect(const std::string& folder, const std::string& idPrefix, int depth,
             std::vector<std::pair<std::string, std::string>>& found) {
    auto listing = listDirectory(folder);
    if (!listing) return;
    // Sorting by name keeps the order of entries, and so which one of an id comes first,
    // independent of the directory's own order.
    std::sort(listing->begin(), listing->end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const auto& entry : *listing) {
        const std::string path = folder + "/" + entry.name;
        // A directory whose kind is unknown counts as a file. Linked directories are not followed.
        if (entry.isDirectory.value_or(false) && !entry.isSymbolicLink) {
            // Subfolder names join the id with "-": "kde4/foo.desktop" gives "kde4-foo". The top
            // call has depth 0, so at most three nested levels are walked.
            if (depth < 3) collect(path, idPrefix + entry.name + "-", depth + 1, found);
            continue;
        }
        // A name longer than ".desktop" alone, so no entry yields an empty id.
        if (entry.name.size() > 8 && entry.name.ends_with(".desktop")) {
            found.emplace_back(path, idPrefix + entry.name.substr(0, entry.name.size() - 8));
        }
    }
}

// "org.example.App" and its other exports ("org.example.App.Writer") for a Flatpak.
bool isNamedFor(const std::string& id, const std::string& package, char separator) {
    // For package "org.example.App", "org.example.App.Writer" matches but "org.example.Apple" does
    // not, since the character after the prefix must be the separator. At least one character must
    // follow the separator.
    return id == package || (id.size() > package.size() + 1 && id.starts_with(package) && id[package.size()] == separator);
}

// snapd names an entry "<snap>_<app>", "<snap>+<instance key>_<app>" for an instance.
bool isNamedForSnap(const std::string& id, std::string instance) {
    if (id == instance) return true;
    // Only the first '_' becomes '+': instance "foo_bar" matches id "foo+bar_app", and a plain
    // snap "foo" matches "foo_app".
    if (auto underscore = instance.find('_'); underscore != std::string::npos) instance[underscore] = '+';
    return isNamedFor(id, instance, '_');
}

}  // namespace

bool isPackageName(const std::string& name) {
    if (!isSafeFileName(name)) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '-';
    });
}

std::vector<std::string> applicationFolders(const std::string& home) {
    std::vector<std::string> dataFolders = {xdgDataHome(home)};
    // An empty XDG_DATA_DIRS is treated like an unset one.
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    const bool dirsSet = dirs != nullptr && *dirs != '\0';
    std::string_view list = dirsSet ? dirs : "/usr/local/share:/usr/share";
    while (!list.empty()) {
        std::size_t end = std::min(list.find(':'), list.size());
        std::string folder(list.substr(0, end));
        // Relative entries mean nothing here (the standard asks for absolute ones).
        if (!folder.empty() && folder.front() == '/') dataFolders.push_back(withoutTrailingSlash(folder));
        // The min stops the last segment, which has no ':', from stepping past the end.
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    std::vector<std::string> extra = {xdgDataHome(home) + "/flatpak/exports/share"};
    // With the variable unset the result is the data home, /usr/local/share, /usr/share, the
    // user's Flatpak exports, then the system Flatpak and snapd folders, each followed by
    // "/applications".
    if (!dirsSet) {
        extra.push_back("/var/lib/flatpak/exports/share");
        extra.push_back("/var/lib/snapd/desktop");
    }
    for (auto& folder : extra) {
        if (std::find(dataFolders.begin(), dataFolders.end(), folder) == dataFolders.end())
            dataFolders.push_back(folder);
    }
    std::vector<std::string> folders;
    for (const auto& folder : dataFolders) {
        std::string applications = withoutTrailingSlash(folder) + "/applications";
        // Duplicates are dropped, keeping the first position of each folder.
        if (std::find(folders.begin(), folders.end(), applications) == folders.end()) folders.push_back(applications);
    }
    return folders;
}

std::set<std::string> entryIds(const std::vector<std::string>& folders) {
    std::set<std::string> ids;
    for (const auto& given : folders) {
        std::vector<std::pair<std::string, std::string>> found;
        collect(withoutTrailingSlash(given), "", 0, found);
        for (auto& [path, id] : found) {
            // Entries are not read here, so unreadable files still give their ids.
            if (isSafeFileName(id)) ids.insert(id);
        }
    }
    return ids;
}

std::vector<DesktopApp> entries(const std::vector<std::string>& folders, const std::string& home) {
    // The trailing slash means only paths inside the user's Flatpak folder count as the user's
    // installation.
    const std::string userFlatpak = xdgDataHome(home) + "/flatpak/";
    std::vector<DesktopApp> apps;
    std::unordered_map<std::string, std::size_t> seen;  // id → index in apps
    for (const auto& given : folders) {
        const std::string folder = withoutTrailingSlash(given);
        std::vector<std::pair<std::string, std::string>> found;
        collect(folder, "", 0, found);
        const bool flatpakFolder = folder.ends_with(flatpakExports);
        const bool snapdFolder = folder.ends_with(snapdExports);
        for (auto& [path, id] : found) {
            if (!isSafeFileName(id)) continue;
            auto first = seen.find(id);
            // Only the first entry of an id shows; what it hides is kept only behind it.
            if (first != seen.end() && apps[first->second].shadowed.size() >= 4) continue;
            auto entry = readDesktopEntry(path);
            if (!entry) continue;
            DesktopApp app;
            app.path = path;
            app.id = id;
            app.name = entry->value("Name").value_or(id);
            // A Name= that is present but empty also falls back to the id.
            if (app.name.empty()) app.name = id;
            app.exec = entry->value("Exec").value_or("");
            if (auto word = execProgram(app.exec)) app.program = resolveProgram(*word);
            app.icon = entry->value("Icon");
            app.flatpakClaim = entry->value("X-Flatpak");
            if (flatpakFolder) {
                // The export folder's file name is the app id Flatpak installed it under, or
                // that id and more for an app's other entries, which name the app in X-Flatpak.
                if (!app.flatpakClaim || !isNamedFor(id, *app.flatpakClaim, '.')) app.flatpakClaim = id;
                app.flatpakInstallation = path.starts_with(userFlatpak) ? "user" : "system";
            }
            // Outside the tools' own folders anyone may write a claim: it counts only for an
            // entry named for the package, as the tools name the entries they export.
            if (app.flatpakClaim && PackageTools::isFlatpakId(*app.flatpakClaim) &&
                (flatpakFolder || isNamedFor(id, *app.flatpakClaim, '.'))) {
                app.flatpakId = app.flatpakClaim;
                app.flatpakUser = path.starts_with(userFlatpak);
            }
            app.snapClaim = entry->value("X-SnapInstanceName");
            // For an entry in the snapd folder without an instance key, the snap is the id up to
            // the first '_': "foo_app" gives "foo".
            if (!app.snapClaim && snapdFolder) app.snapClaim = id.substr(0, id.find('_'));
            if (app.snapClaim && PackageTools::isSnapName(*app.snapClaim) &&
                (snapdFolder || isNamedForSnap(id, *app.snapClaim)))
                app.snapName = app.snapClaim;
            // A menu lists no entry whose first group is another.
            app.visible = entry->startsWithMain && entry->value("Type") == "Application" &&
                          !entry->isTrue("NoDisplay") && !entry->isTrue("Hidden");
            // A shadowed entry keeps its own claims, but its own shadowed list stays empty.
            if (first != seen.end()) {
                apps[first->second].shadowed.push_back(std::move(app));
            } else {
                seen.emplace(id, apps.size());
                apps.push_back(std::move(app));
            }
        }
    }
    return apps;
}

}  // namespace korvane::DesktopApps
