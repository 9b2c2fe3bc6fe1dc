#include "platform/home_layout.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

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

std::vector<std::string> equivalents(const std::string& home, std::string_view relative) {
    if (below(relative, "Library/Logs")) return {};
    if (auto rest = below(relative, "Library/Caches")) return {xdgCacheHome(home) + *rest};
    if (auto rest = below(relative, "Library/Application Support")) {
        return {xdgConfigHome(home) + *rest, xdgDataHome(home) + *rest};
    }
    if (auto rest = below(relative, "Library"); rest && !rest->empty()) return {xdgDataHome(home) + *rest};
    for (auto [folder, key] : userFolders) {
        if (auto rest = below(relative, folder)) {
            if (auto place = xdgUserDir(home, key)) return {*place + *rest};
            return {};
        }
    }
    if (auto rest = below(relative, ".cache")) return {xdgCacheHome(home) + *rest};
    if (auto rest = below(relative, ".config")) return {xdgConfigHome(home) + *rest};
    if (auto rest = below(relative, ".local/share")) return {xdgDataHome(home) + *rest};
    if (auto rest = below(relative, ".local/state")) return {xdgStateHome(home) + *rest};
    return {};
}

}  // namespace

std::vector<std::string> places(const std::string& home, const std::string& relative) {
    std::string trimmed = relative;
    while (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
    std::vector<std::string> result = {home + "/" + trimmed};
    for (auto& place : equivalents(home, trimmed)) {
        if (std::find(result.begin(), result.end(), place) == result.end()) result.push_back(std::move(place));
    }
    return result;
}

}  // namespace korvane::HomeLayout
