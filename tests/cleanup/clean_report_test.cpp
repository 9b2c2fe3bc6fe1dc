#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cleanup/auto_clean.h"
#include "cleanup/clean_report.h"

namespace korvane {
namespace {

TEST(CleanReport, MessagesForEveryCase) {
    struct Case {
        std::int64_t measured;
        CleanMode mode;
        std::optional<std::int64_t> before;
        std::optional<std::int64_t> after;
        const char* text;
    };
    const std::string clones =
        ": some of them shared storage with copies elsewhere (reflinked copies or hard links), which still use it.";
    const std::int64_t free = 100'000'000'000;
    const std::vector<Case> cases = {
        {1'500'000, CleanMode::moveToTrash, free, free,
         "Moved 1.5 MB to the Trash. That space comes back when you empty the Trash."},
        {2'000'000'000, CleanMode::moveToTrash, free, free - 5,
         "Moved 2 GB to the Trash. That space comes back when you empty the Trash."},
        {2'000'000'000, CleanMode::deleteNow, std::nullopt, free, "Freed 2 GB."},
        {2'000'000'000, CleanMode::deleteNow, free, std::nullopt, "Freed 2 GB."},
        {400'000'000, CleanMode::deleteNow, free, free, "Freed 400 MB."},  // below the threshold
        {499'999'999, CleanMode::deleteNow, free, free, "Freed 500 MB."},
        {0, CleanMode::deleteNow, free, free, "Freed 0 bytes."},
        {2'000'000'000, CleanMode::deleteNow, free, free + 1'000'000'000, "Freed 2 GB."},  // exactly half
        {2'000'000'000, CleanMode::deleteNow, free, free + 2'000'000'000, "Freed 2 GB."},
    };
    for (const auto& [measured, mode, before, after, text] : cases)
        EXPECT_EQ(CleanReport::message(measured, mode, before, after), text) << measured;

    EXPECT_EQ(CleanReport::message(2'000'000'000, CleanMode::deleteNow, free, free - 10'000'000),
              "Removed 2 GB of files, but free space only rose by 0 bytes" + clones);
    EXPECT_EQ(CleanReport::message(2'000'000'000, CleanMode::deleteNow, free, free + 999'999'999),
              "Removed 2 GB of files, but free space only rose by 1 GB" + clones);
    EXPECT_EQ(CleanReport::message(500'000'000, CleanMode::deleteNow, free, free + 1'200'000),
              "Removed 500 MB of files, but free space only rose by 1.2 MB" + clones);
    // Free values at the ends of the range neither wrap nor crash.
    EXPECT_EQ(CleanReport::message(600'000'000, CleanMode::deleteNow, INT64_MAX, INT64_MIN),
              "Removed 600 MB of files, but free space only rose by 0 bytes" + clones);
}

// The settings caption names only what this system has, never the other platform's tools.
TEST(AutoClean, CaptionNamesTheCategoriesPresent) {
    const std::string never = " only. Never projects, downloads, app data or models.";
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"pip", "npm", "uv", "gradle", "go"}, "npm, uv, pip, Gradle and Go"},
        {{"npm", "downloads", "docker"}, "npm"},
        {{"yarn", "homebrew"}, "Yarn and Homebrew"},
        {{}, "Package and build caches"},
        {{"projects"}, "Package and build caches"},
    };
    for (const auto& [present, names] : cases) EXPECT_EQ(AutoClean::caption(present), names + never);
}

TEST(AutoClean, CategoriesAndWeeklyDueDate) {
    EXPECT_EQ(AutoClean::categoryIDs(), (std::set<std::string>{"npm", "uv", "yarn", "pnpm", "homebrew", "pip", "xcode",
                                                               "gradle", "go", "cocoapods"}));
    const Date now = Date::fromReference(800'000'000);
    EXPECT_TRUE(AutoClean::isDue(std::nullopt, now));
    EXPECT_FALSE(AutoClean::isDue(now.adding(-604'799), now));
    EXPECT_FALSE(AutoClean::isDue(now.adding(-604'799.999), now));
    EXPECT_TRUE(AutoClean::isDue(now.adding(-604'800), now));
    EXPECT_FALSE(AutoClean::isDue(now.adding(3600), now));  // a last run in the future
}

}  // namespace
}  // namespace korvane
