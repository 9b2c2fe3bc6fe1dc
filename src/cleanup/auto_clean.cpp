#include "cleanup/auto_clean.h"

#include <array>

namespace korvane::AutoClean {

namespace {

struct Covered {
    const char* id;    // the catalog row
    const char* tool;  // how its catalog name names the tool
};

// In catalog order, so the caption lists them as the clean list does. The one list both
// the clean and its caption read: neither can name a cache the other leaves out.
constexpr std::array<Covered, 9> covered = {{{"npm", "npm"},
                                             {"uv", "uv"},
                                             {"yarn", "Yarn"},
                                             {"pnpm", "pnpm"},
                                             {"homebrew", "Homebrew"},
                                             {"pip", "pip"},
                                             {"gradle", "Gradle"},
                                             {"go", "Go"},
                                             {"cocoapods", "CocoaPods"}}};

}  // namespace

const std::set<std::string>& categoryIDs() {
    static const std::set<std::string> ids = [] {
        std::set<std::string> result;
        for (const Covered& cache : covered) result.insert(cache.id);
        return result;
    }();
    return ids;
}

const std::string& caption() {
    static const std::string text = [] {
        std::string list;
        for (std::size_t index = 0; index < covered.size(); ++index) {
            if (index > 0) list += index + 1 == covered.size() ? " and " : ", ";
            list += covered[index].tool;
        }
        return list + " only. Never projects, downloads, app data or models.";
    }();
    return text;
}

bool isDue(std::optional<Date> lastRun, Date now) {
    return !lastRun || now.since(*lastRun) >= 604800.0;
}

}  // namespace korvane::AutoClean
