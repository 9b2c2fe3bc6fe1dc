#include "platform/home_layout.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/beneath.h"
#include "platform/path_normalize.h"
#include "platform/xdg.h"

namespace korvane::HomeLayout {

namespace {

// "prefix" itself or "prefix/rest": the rest ("" or "/rest"); absent otherwise.
std::optional<std::string> below(std::string_view relative, std::string_view prefix) {
    if (!relative.starts_with(prefix)) return std::nullopt;
    std::string_view rest = relative.substr(prefix.size());
    if (!rest.empty() && rest.front() != '/') return std::nullopt;
    return std::string(rest);
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 6> userFolders = {{{"Downloads", "DOWNLOAD"},
                                                                                       {"Movies", "VIDEOS"},
                                                                                       {"Pictures", "PICTURES"},
                                                                                       {"Music", "MUSIC"},
                                                                                       {"Documents", "DOCUMENTS"},
                                                                                       {"Desktop", "DESKTOP"}}};

// Where a program that keeps "Library/Caches/<mac>" on a Mac writes its cache on Linux,
// by its own default, when it names that folder otherwise; both live in the cache home.
// Programs whose Linux folder has the Mac's name ("pip", "JetBrains", "go-build",
// "Cypress", "BraveSoftware", ...) need no line: the cache home already holds it.
// Mac-only programs (Arc, Comet, Xcode's tools, Logic, Sketch, Office's updaters...)
// have no Linux folder, nor do Electron apps (Slack, Teams), whose caches live in
// their config folder, where the app-caches row finds them.
struct LinuxName {
    std::string_view mac;
    std::string_view spelled;
};
constexpr std::array<LinuxName, 8> linuxCacheNames = {{
    {"Mozilla", "mozilla"},       // Firefox: ~/.cache/mozilla/firefox
    {"Google", "google-chrome"},  // Chrome and its beta and dev channels
    {"Google", "google-chrome-beta"},
    {"Google", "google-chrome-unstable"},
    {"Google", "chromium"},  // Chromium keeps Chrome's layout under its own name
    {"com.spotify.client", "spotify"},
    {"Yarn", "yarn"},                // Yarn 1: ~/.cache/yarn/v6
    {"Mozilla.sccache", "sccache"},  // sccache takes Mozilla's name only on a Mac
}};

// The rest below "Library/Caches" ("/X/more") with X spelled the Linux way, one per name.
std::vector<std::string> linuxCacheRests(std::string_view rest) {
    std::vector<std::string> result;
    if (rest.empty()) return result;
    std::string_view name = rest.substr(1);
    std::string_view more;
    if (auto slash = name.find('/'); slash != std::string_view::npos) {
        more = name.substr(slash);
        name = name.substr(0, slash);
    }
    for (const auto& entry : linuxCacheNames) {
        if (entry.mac == name) result.push_back("/" + std::string(entry.spelled) + std::string(more));
    }
    return result;
}

// The equivalents as pairs of the folder that stands in and the rest below it.
std::vector<std::pair<std::string, std::string>> equivalents(const std::string& home, std::string_view relative) {
    if (below(relative, "Library/Logs")) return {};
    if (auto rest = below(relative, "Library/Caches")) {
        std::vector<std::pair<std::string, std::string>> result = {{xdgCacheHome(home), *rest}};
        for (auto& spelled : linuxCacheRests(*rest)) result.emplace_back(xdgCacheHome(home), std::move(spelled));
        return result;
    }
    if (auto rest = below(relative, "Library/Application Support")) {
        return {{xdgConfigHome(home), *rest}, {xdgDataHome(home), *rest}};
    }
    if (auto rest = below(relative, "Library"); rest && !rest->empty()) return {{xdgDataHome(home), *rest}};
    for (auto [folder, key] : userFolders) {
        if (auto rest = below(relative, folder)) {
            if (auto place = xdgUserDir(home, key)) return {{*place, *rest}};
            return {};
        }
    }
    if (auto rest = below(relative, ".cache")) return {{xdgCacheHome(home), *rest}};
    if (auto rest = below(relative, ".config")) return {{xdgConfigHome(home), *rest}};
    if (auto rest = below(relative, ".local/share")) return {{xdgDataHome(home), *rest}};
    if (auto rest = below(relative, ".local/state")) return {{xdgStateHome(home), *rest}};
    return {};
}

// Whether `path` reaches its place without a symbolic link below its anchor (the home,
// or "/"), the place itself included; a missing part ends the test.
bool reachedWithoutLinks(const std::string& home, const std::string& path) {
    auto anchor = anchorFor(home, path);
    if (!anchor) return false;
    std::string walked = anchor->folder == "/" ? "" : anchor->folder;
    std::string_view rest = anchor->relative;
    while (!rest.empty()) {
        const auto slash = std::min(rest.find('/'), rest.size());
        walked += '/';
        walked += rest.substr(0, slash);
        rest.remove_prefix(std::min(slash + 1, rest.size()));
        struct stat info;
        if (lstat(walked.c_str(), &info) != 0) return true;
        if (S_ISLNK(info.st_mode)) return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> distinct(const std::string& home, const std::vector<std::string>& paths) {
    struct Place {
        std::string real;
        std::string spelling;
        bool withoutLinks;
    };
    std::vector<Place> found;
    for (const auto& path : paths) {
        std::string real = normalizePath(path);
        const bool withoutLinks = reachedWithoutLinks(home, path);
        auto same = std::find_if(found.begin(), found.end(), [&](const Place& place) { return place.real == real; });
        if (same == found.end()) {
            found.push_back({std::move(real), tidyPath(path), withoutLinks});
        } else if (!same->withoutLinks && withoutLinks) {
            same->spelling = tidyPath(path);
            same->withoutLinks = true;
        }
    }
    std::vector<std::string> result;
    result.reserve(found.size());
    for (auto& place : found) result.push_back(std::move(place.spelling));
    return result;
}

std::vector<std::string> places(const std::string& home, const std::string& relative) {
    std::string trimmed = relative;
    while (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
    std::vector<std::string> spellings = {home + "/" + trimmed};
    const std::string realHome = normalizePath(home);
    for (auto& [folder, rest] : equivalents(home, trimmed)) {
        // A folder that stands for another and is the home itself would make the home's
        // own entries into downloads, documents or caches.
        if (normalizePath(folder) == realHome) continue;
        spellings.push_back(folder + rest);
    }
    return distinct(home, spellings);
}

}  // namespace korvane::HomeLayout
