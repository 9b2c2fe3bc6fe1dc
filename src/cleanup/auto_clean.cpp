#include "cleanup/auto_clean.h"

#include <algorithm>
#include <array>
#include <utility>

namespace korvane::AutoClean {

const std::set<std::string>& categoryIDs() {
    static const std::set<std::string> ids = {"npm", "uv",    "yarn",   "pnpm", "homebrew",
                                              "pip", "xcode", "gradle", "go",   "cocoapods"};
    return ids;
}

std::string caption(const std::vector<std::string>& presentIDs) {
    static constexpr std::array<std::pair<const char*, const char*>, 10> names = {{{"npm", "npm"},
                                                                                   {"uv", "uv"},
                                                                                   {"yarn", "Yarn"},
                                                                                   {"pnpm", "pnpm"},
                                                                                   {"homebrew", "Homebrew"},
                                                                                   {"pip", "pip"},
                                                                                   {"xcode", "Xcode"},
                                                                                   {"gradle", "Gradle"},
                                                                                   {"go", "Go"},
                                                                                   {"cocoapods", "CocoaPods"}}};
    std::vector<std::string> shown;
    for (const auto& [id, name] : names) {
        if (std::find(presentIDs.begin(), presentIDs.end(), id) != presentIDs.end()) shown.emplace_back(name);
    }
    std::string list;
    for (std::size_t index = 0; index < shown.size(); ++index) {
        if (index > 0) list += index + 1 == shown.size() ? " and " : ", ";
        list += shown[index];
    }
    if (list.empty()) list = "Package and build caches";
    return list + " only. Never projects, downloads, app data or models.";
}

bool isDue(std::optional<Date> lastRun, Date now) {
    return !lastRun || now.since(*lastRun) >= 604800.0;
}

}  // namespace korvane::AutoClean
