#include "apps/updates.h"

#include <algorithm>
#include <cctype>
#include <regex>

#include "apps/desktop_apps.h"
#include "apps/package_tools.h"

namespace korvane::Updates {

namespace {

std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

void addOffers(std::vector<AvailableUpdate>& updates, const std::vector<InstalledApp>& apps, AppOrigin origin,
               const std::string& source, const std::vector<Offer>& offers) {
    for (const auto& offer : offers) {
        for (const auto& app : apps) {
            if (app.origin != origin) continue;
            std::string package =
                origin == AppOrigin::debian ? app.package.substr(0, app.package.find(':')) : app.package;
            if (package != offer.package) continue;
            std::string installed = offer.installed.value_or(app.version.value_or("?"));
            updates.push_back({app.name, installed.empty() ? "?" : installed, offer.latest.empty() ? "?" : offer.latest,
                               source, app.package});
            break;
        }
    }
}

}  // namespace

std::vector<Offer> parseFlatpakUpdates(std::string_view text) {
    std::vector<Offer> offers;
    for (auto line : PackageTools::lines(text)) {
        std::size_t tab = line.find('\t');
        std::string id(line.substr(0, tab));
        if (!DesktopApps::isPackageName(id)) continue;
        offers.push_back({id, tab == std::string_view::npos ? "" : std::string(line.substr(tab + 1)), std::nullopt});
    }
    return offers;
}

std::vector<Offer> parseAptUpgradable(std::string_view text) {
    std::vector<Offer> offers;
    for (auto line : PackageTools::lines(text)) {
        auto words = PackageTools::columns(line);
        if (words.size() < 3) continue;
        std::size_t slash = words[0].find('/');
        if (slash == std::string_view::npos) continue;
        Offer offer{std::string(words[0].substr(0, slash)), std::string(words[1]), std::nullopt};
        constexpr std::string_view from = "[upgradable from: ";
        if (auto at = line.find(from); at != std::string_view::npos) {
            auto rest = line.substr(at + from.size());
            offer.installed = std::string(rest.substr(0, rest.find(']')));
        }
        if (PackageTools::isDebianPackageName(offer.package)) offers.push_back(std::move(offer));
    }
    return offers;
}

std::vector<Offer> parseSnapRefresh(std::string_view text) {
    std::vector<Offer> offers;
    bool header = true;
    for (auto line : PackageTools::lines(text)) {
        auto words = PackageTools::columns(line);
        if (header) {
            header = false;
            if (!words.empty() && words[0] == "Name") continue;
        }
        if (words.size() < 3) continue;
        std::string name(words[0]);
        if (DesktopApps::isPackageName(name)) offers.push_back({name, std::string(words[1]), std::nullopt});
    }
    return offers;
}

std::vector<AvailableUpdate> check(const std::vector<InstalledApp>& apps) {
    std::vector<AvailableUpdate> updates;
    auto has = [&](AppOrigin origin) {
        return std::any_of(apps.begin(), apps.end(), [&](const InstalledApp& app) { return app.origin == origin; });
    };
    if (has(AppOrigin::flatpak)) {
        auto answer =
            PackageTools::run("flatpak", {"remote-ls", "--updates", "--app", "--columns=application,version"});
        if (answer && answer->status == 0)
            addOffers(updates, apps, AppOrigin::flatpak, "Flatpak", parseFlatpakUpdates(answer->output));
    }
    if (has(AppOrigin::debian)) {
        auto answer = PackageTools::run("apt", {"list", "--upgradable"});
        if (answer && answer->status == 0)
            addOffers(updates, apps, AppOrigin::debian, "APT", parseAptUpgradable(answer->output));
    }
    if (has(AppOrigin::snap)) {
        auto answer = PackageTools::run("snap", {"refresh", "--list"});
        if (answer && answer->status == 0)
            addOffers(updates, apps, AppOrigin::snap, "Snap", parseSnapRefresh(answer->output));
    }
    std::stable_sort(updates.begin(), updates.end(), [](const AvailableUpdate& a, const AvailableUpdate& b) {
        return lowercase(a.name) < lowercase(b.name);
    });
    return updates;
}

std::vector<std::string> command(const AvailableUpdate& update) {
    if (update.source == "Flatpak" && DesktopApps::isPackageName(update.package))
        return {"flatpak", "update", "-y", update.package};
    if (update.source == "APT" && PackageTools::isDebianPackageName(update.package))
        return {"pkexec", "apt-get", "install", "--only-upgrade", "-y", update.package};
    if (update.source == "Snap" && DesktopApps::isPackageName(update.package))
        return {"pkexec", "snap", "refresh", update.package};
    return {};
}

std::optional<std::string> apply(const AvailableUpdate& update) {
    std::vector<std::string> argv = command(update);
    if (argv.empty()) return update.name + " can't be updated here.";
    return PackageTools::runAction(argv, update.name + " couldn't be updated: ");
}

}  // namespace korvane::Updates
