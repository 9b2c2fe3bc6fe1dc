/*
 * Turns the text that Flatpak, APT and Snap print about pending upgrades into offers, then matches
 * each offer to an inventory app with the same origin and package, giving back one row per match
 * sorted by name. It also builds and runs the command that applies one row. check queries a source
 * only when some app comes from it. It runs that source's output through its parser and then
 * through addOffers, so a source whose answer is absent, nonzero or timed out adds no rows. apply
 * goes through command first, and an APT row is simulated before the real run.
 */
#include "apps/updates.h"

#include <algorithm>
#include <cctype>
#include <regex>

#include "apps/app_uninstaller.h"
#include "apps/desktop_apps.h"
#include "apps/package_tools.h"
#include "cleanup/cleaner.h"

namespace korvane::Updates {

namespace {

std::string lowercase(std::string text) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative char
    // values, such as the bytes of non-ASCII UTF-8 text.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Each offer goes to the first app of that origin whose package matches, and the break means a
// second app with the same package gets no row. The installed version is taken from the offer,
// else from the app, else "?". An empty installed or latest version also shows as "?".
void addOffers(std::vector<AvailableUpdate>& updates, const std::vector<InstalledApp>& apps, AppOrigin origin,
               const std::string& source, const std::vector<Offer>& offers) {
    for (const auto& offer : offers) {
        for (const auto& app : apps) {
            if (app.origin != origin) continue;
            // Debian packages may carry an architecture, so "libfoo:amd64" is compared as
            // "libfoo". Other origins are compared whole.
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

// Each line's application ID comes before the first tab and its version after it. A line with no
// tab yields an empty latest version, which addOffers shows as "?". Lines whose first field fails
// isFlatpakId are skipped.
std::vector<Offer> parseFlatpakUpdates(std::string_view text) {
    std::vector<Offer> offers;
    for (auto line : PackageTools::lines(text)) {
        std::size_t tab = line.find('\t');
        std::string id(line.substr(0, tab));
        if (!PackageTools::isFlatpakId(id)) continue;
        offers.push_back({id, tab == std::string_view::npos ? "" : std::string(line.substr(tab + 1)), std::nullopt});
    }
    return offers;
}

// For example, "firefox/jammy-updates 120.0 amd64 [upgradable from: 119.0]" gives package
// "firefox", latest "120.0" and installed "119.0". Lines with fewer than three columns, or no "/"
// in the first column, are skipped.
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
            // The installed version runs up to "]", or to the end of the line when there is no
            // "]".
            offer.installed = std::string(rest.substr(0, rest.find(']')));
        }
        if (PackageTools::isDebianPackageName(offer.package)) offers.push_back(std::move(offer));
    }
    return offers;
}

std::vector<Offer> parseSnapRefresh(std::string_view text) {
    std::vector<Offer> offers;
    // Only the first line can be taken as the header, and only when its first column is "Name". If
    // the first line is anything else, it is parsed as a data row.
    bool header = true;
    for (auto line : PackageTools::lines(text)) {
        auto words = PackageTools::columns(line);
        if (header) {
            header = false;
            if (!words.empty() && words[0] == "Name") continue;
        }
        if (words.size() < 3) continue;
        std::string name(words[0]);
        if (PackageTools::isSnapName(name)) offers.push_back({name, std::string(words[1]), std::nullopt});
    }
    return offers;
}

std::vector<AvailableUpdate> check(const std::vector<InstalledApp>& apps, std::vector<std::string>* unanswered) {
    std::vector<AvailableUpdate> updates;
    auto has = [&](AppOrigin origin) {
        return std::any_of(apps.begin(), apps.end(), [&](const InstalledApp& app) { return app.origin == origin; });
    };
    // A source past the time limit is dropped like a failing one, and named.
    auto ask = [&](const std::string& program, const std::vector<std::string>& arguments, const std::string& query) {
        auto answer = PackageTools::run(program, arguments);
        if (answer && answer->timedOut) {
            if (unanswered) unanswered->push_back(PackageTools::noAnswer(query));
            return std::optional<ShellResult>();
        }
        return answer;
    };
    if (has(AppOrigin::flatpak)) {
        auto answer = ask("flatpak", {"remote-ls", "--updates", "--app", "--columns=application,version"},
                          "flatpak remote-ls");
        if (answer && answer->status == 0)
            addOffers(updates, apps, AppOrigin::flatpak, "Flatpak", parseFlatpakUpdates(answer->output));
    }
    if (has(AppOrigin::debian)) {
        auto answer = ask("apt", {"list", "--upgradable"}, "apt list");
        if (answer && answer->status == 0)
            addOffers(updates, apps, AppOrigin::debian, "APT", parseAptUpgradable(answer->output));
    }
    if (has(AppOrigin::snap)) {
        auto answer = ask("snap", {"refresh", "--list"}, "snap refresh");
        if (answer && answer->status == 0)
            addOffers(updates, apps, AppOrigin::snap, "Snap", parseSnapRefresh(answer->output));
    }
    // The rows were appended Flatpak, then APT, then Snap, and the stable sort keeps that order
    // among equal names. The lowercase copies are remade at every comparison.
    std::stable_sort(updates.begin(), updates.end(), [](const AvailableUpdate& a, const AvailableUpdate& b) {
        return lowercase(a.name) < lowercase(b.name);
    });
    return updates;
}

// The source is matched by exact string and the package is checked again with that source's name
// rule. Anything else gives an empty list, which apply reports to the user. The "--" keeps a name
// from being read as an option.
std::vector<std::string> command(const AvailableUpdate& update) {
    if (update.source == "Flatpak" && PackageTools::isFlatpakId(update.package))
        return {"flatpak", "update", "-y", "--", update.package};
    if (update.source == "APT" && PackageTools::isDebianPackageName(update.package))
        return {"pkexec", "apt-get", "install", "--only-upgrade", "-y", "--", update.package};
    if (update.source == "Snap" && PackageTools::isSnapName(update.package))
        return {"pkexec", "snap", "refresh", "--", update.package};
    return {};
}

std::optional<std::string> apply(const AvailableUpdate& update) {
    std::vector<std::string> argv = command(update);
    if (argv.empty()) return update.name + " can't be updated here.";
    if (update.source == "APT") {
        // With -y apt removes whatever conflicts with the new version without asking:
        // look first, and leave an update that takes other packages to the user.
        const std::string failure = update.name + " couldn't be updated: ";
        // The simulation runs without pkexec, and a failure at any stage returns before the real
        // command is run.
        auto simulated = PackageTools::run("apt-get", {"-s", "install", "--only-upgrade", "--", update.package});
        if (!simulated) return failure + "apt-get isn't installed.";
        if (simulated->timedOut) return failure + PackageTools::noAnswer("apt-get");
        if (simulated->status != 0) return failure + Cleaner::firstLine(simulated->output);
        auto removed = AppUninstaller::parseSimulatedRemovals(simulated->output);
        if (!removed.empty()) {
            std::string list;
            // For example, the removals {"a", "b"} are joined as "a, b".
            for (std::size_t i = 0; i < removed.size(); ++i) list += (i ? ", " : "") + removed[i];
            return "Updating " + update.package + " would also remove " + list +
                   ", so it's left to your package manager.";
        }
    }
    return PackageTools::runAction(argv, update.name + " couldn't be updated: ");
}

}  // namespace korvane::Updates
