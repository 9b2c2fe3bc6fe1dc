#include "apps/app_uninstaller.h"

#include <algorithm>
#include <regex>

#include <sys/stat.h>
#include <unistd.h>

#include "apps/app_matcher.h"
#include "apps/desktop_apps.h"
#include "apps/package_tools.h"
#include "cleanup/cleaner.h"
#include "cleanup/path_guard.h"
#include "cleanup/protected_paths.h"
#include "index/size_scanner.h"
#include "platform/desktop_entry.h"
#include "platform/directory_entries.h"

namespace korvane::AppUninstaller {

namespace {

// Admitted by a guard that allows exactly these paths: inside the home, two levels
// down, not protected.
bool guardAdmits(const std::string& home, const std::vector<std::string>& paths) {
    PathGuard guard(home, paths);
    try {
        for (const auto& path : paths) guard.check(path);
    } catch (const PathGuardError&) {
        return false;
    }
    return true;
}

std::string refusal(const InstalledApp& app) {
    return "Refused, not an app in an Applications folder: " + app.bundle;
}

std::string readText(const std::string& path) {
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "re")) {
        char chunk[4096];
        std::size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0 && text.size() < (1 << 16)) text.append(chunk, got);
        std::fclose(file);
    }
    return text;
}

bool pathExists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

std::string withoutArchitecture(std::string package) {
    return package.substr(0, package.find(':'));
}

}  // namespace

std::optional<std::string> refusalReason(const InstalledApp& app, const std::string& home) {
    if (app.refusal) return app.refusal;
    switch (app.origin) {
        case AppOrigin::flatpak:
            if (PackageTools::isFlatpakId(app.package)) return std::nullopt;
            return app.name + " can't be uninstalled here: \"" + app.package + "\" isn't a Flatpak app id.";
        case AppOrigin::snap:
            if (PackageTools::isSnapName(app.package)) return std::nullopt;
            return app.name + " can't be uninstalled here: \"" + app.package + "\" isn't a snap name.";
        case AppOrigin::debian:
            if (PackageTools::isDebianPackageName(app.package)) return std::nullopt;
            return app.name + " can't be uninstalled here: \"" + app.package + "\" isn't a Debian package name.";
        case AppOrigin::appImage: {
            // An AppImage is one file; whatever else its entry's Exec= names is not the app.
            struct stat info {};
            if (::stat(app.package.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
                return app.name + " can't be uninstalled here: " + app.package + " isn't an AppImage file.";
            if (guardAdmits(home, {app.package, app.bundle})) return std::nullopt;
            return app.name + " lies outside your home folder and no package manager knows it, so it can't be "
                              "removed here.";
        }
        case AppOrigin::local:
            if (guardAdmits(home, {app.bundle})) return std::nullopt;
            return app.name + "'s entry lies outside your home folder and no package installed it, so it can't be "
                              "removed here.";
    }
    return app.name + " can't be uninstalled here.";
}

bool isRemovable(const InstalledApp& app, const std::string& home) {
    return !refusalReason(app, home).has_value();
}

std::vector<std::string> removalCommand(const InstalledApp& app) {
    switch (app.origin) {
        case AppOrigin::flatpak:
            if (!PackageTools::isFlatpakId(app.package)) return {};
            if (app.systemInstallation) return {"pkexec", "flatpak", "uninstall", "--system", "-y", "--", app.package};
            return {"flatpak", "uninstall", "--user", "-y", "--", app.package};
        case AppOrigin::debian:
            if (!PackageTools::isDebianPackageName(app.package)) return {};
            return {"pkexec", "apt-get", "remove", "-y", "--", app.package};
        case AppOrigin::snap:
            if (!PackageTools::isSnapName(app.package)) return {};
            return {"pkexec", "snap", "remove", "--", app.package};
        case AppOrigin::appImage:
        case AppOrigin::local:
            return {};
    }
    return {};
}

std::vector<std::string> parseSimulatedRemovals(const std::string& output) {
    std::vector<std::string> removed;
    for (auto line : PackageTools::lines(output)) {
        auto words = PackageTools::columns(line);
        // "Purg" where the user's configuration (APT::Get::Purge) purges what it removes.
        if (words.size() >= 2 && (words[0] == "Remv" || words[0] == "Purg"))
            removed.push_back(withoutArchitecture(std::string(words[1])));
    }
    return removed;
}

bool isRunning(const InstalledApp& app, const std::string& procRoot, std::string* unanswered) {
    DesktopApp entry;
    entry.id = app.bundleID.value_or("");
    entry.name = app.name;
    entry.visible = true;
    if (app.origin == AppOrigin::flatpak) entry.flatpakId = app.package;
    if (app.origin == AppOrigin::snap) entry.snapName = app.package;
    entry.program = app.program;
    // The unit of a Debian entry carries the entry's file id, which may differ from the Flatpak id.
    std::string fileId = app.bundle.substr(app.bundle.rfind('/') + 1);
    if (fileId.ends_with(".desktop")) fileId.resize(fileId.size() - 8);
    std::vector<DesktopApp> entries = {entry};
    if (isSafeFileName(fileId) && fileId != entry.id) {
        DesktopApp second = entry;
        second.id = fileId;
        entries.push_back(second);
    }
    const AppMatcher matcher(entries);
    if (auto listing = listDirectory(procRoot)) {
        for (const auto& process : *listing) {
            if (process.name.empty() ||
                !std::all_of(process.name.begin(), process.name.end(), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            const std::string folder = procRoot + "/" + process.name;
            char target[4096];
            ssize_t length = ::readlink((folder + "/exe").c_str(), target, sizeof target);
            std::string executable = length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "";
            if (matcher.appOf(readText(folder + "/cgroup"), executable)) return true;
        }
    }
    if (app.origin == AppOrigin::flatpak) {
        if (auto running = PackageTools::run("flatpak", {"ps", "--columns=application"})) {
            if (running->timedOut) {
                if (unanswered) *unanswered = PackageTools::noAnswer("flatpak ps");
                return true;
            }
            for (auto line : PackageTools::lines(running->output)) {
                if (PackageTools::columns(line) == std::vector<std::string_view>{app.package}) return true;
            }
        }
    }
    return false;
}

CleanResult uninstall(const InstalledApp& app, const std::string& home, const TrashOperation& trash) {
    CleanResult result;
    const bool packaged = app.origin == AppOrigin::flatpak || app.origin == AppOrigin::snap ||
                          app.origin == AppOrigin::debian;
    if (auto reason = refusalReason(app, home); reason && packaged) {
        result.errors.push_back(*reason);
        return result;
    }
    if (!isRemovable(app, home) || ProtectedPaths::isProtected(app.bundle, home)) {
        result.errors.push_back(refusal(app));
        return result;
    }
    const std::vector<std::string> command = removalCommand(app);
    if (!command.empty()) {
        if (app.origin == AppOrigin::debian) {
            // apt-get -y would also take every package that depends on this one, which
            // the user never chose: look first, and leave such a removal to them.
            auto simulated = PackageTools::run("apt-get", {"-s", "remove", "--", app.package});
            if (!simulated) {
                result.errors.push_back(app.name + " couldn't be removed: apt-get isn't installed.");
                return result;
            }
            if (simulated->timedOut) {
                result.errors.push_back(app.name + " couldn't be removed: " + PackageTools::noAnswer("apt-get"));
                return result;
            }
            std::vector<std::string> others;
            for (auto& package : parseSimulatedRemovals(simulated->output)) {
                if (package != withoutArchitecture(app.package)) others.push_back(package);
            }
            if (simulated->status != 0 || !others.empty()) {
                std::string list;
                for (std::size_t i = 0; i < others.size(); ++i) list += (i ? ", " : "") + others[i];
                result.errors.push_back(
                    others.empty() ? app.name + " couldn't be removed: " + Cleaner::firstLine(simulated->output)
                                   : "Removing " + app.package + " would also remove " + list +
                                         ", so it's left to your package manager.");
                return result;
            }
        }
        if (auto failure = PackageTools::runAction(command, app.name + " couldn't be removed: ")) {
            result.errors.push_back(*failure);
            return result;
        }
        // The package's own entry goes with the package; while it is there, so is the app,
        // and its support files stay with it.
        const std::string& packageEntry = app.packagedEntry.empty() ? app.bundle : app.packagedEntry;
        if (pathExists(packageEntry)) {
            result.errors.push_back(app.name + " is still installed (" + packageEntry +
                                    " is still there), so its support files were kept.");
            return result;
        }
        result.freedBytes += app.bundleBytes;
        // The user's own copy of the package's entry would list the removed app again.
        if (!app.packagedEntry.empty()) {
            try {
                PathGuard(home, {app.bundle}).check(app.bundle);
                if (auto moved = trash(app.bundle)) result.trashed.push_back({app.bundle, *moved});
            } catch (const std::exception& error) {
                result.errors.push_back(error.what());
            }
        }
    } else {
        std::vector<std::string> files;
        if (app.origin == AppOrigin::appImage) files.push_back(app.package);
        files.push_back(app.bundle);
        for (std::size_t i = 0; i < files.size(); ++i) {
            try {
                if (auto moved = trash(files[i])) result.trashed.push_back({files[i], *moved});
            } catch (const std::exception& error) {
                if (i == 0) {
                    result.errors.push_back(app.name +
                                            " couldn't be moved to the Trash (it may need an admin password; move it "
                                            "to the Trash in the file manager): " +
                                            error.what());
                    return result;
                }
                result.errors.push_back(error.what());
            }
        }
        result.freedBytes += app.bundleBytes;
    }
    const PathGuard guard(home, app.leftovers);
    for (const auto& path : app.leftovers) {
        try {
            guard.check(path);
            std::int64_t bytes = SizeScanner::size(path);
            if (auto moved = trash(path)) result.trashed.push_back({path, *moved});
            result.freedBytes += bytes;
        } catch (const std::exception& error) {
            result.errors.push_back(error.what());
        }
    }
    return result;
}

}  // namespace korvane::AppUninstaller
