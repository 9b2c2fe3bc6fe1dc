#include "cleanup/auto_clean.h"

namespace korvane::AutoClean {

const std::set<std::string>& categoryIDs() {
    static const std::set<std::string> ids = {"npm", "uv",    "yarn",   "pnpm", "homebrew",
                                              "pip", "xcode", "gradle", "go",   "cocoapods"};
    return ids;
}

bool isDue(std::optional<Date> lastRun, Date now) {
    return !lastRun || now.since(*lastRun) >= 604800.0;
}

}  // namespace korvane::AutoClean
