#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cleanup/auto_clean.h"
#include "cleanup/catalog.h"
#include "cleanup/clean_report.h"
#include "support/linux_cache_places.h"
#include "support/scoped_environment.h"
#include "support/temp_tree.h"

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

// The settings caption is one fixed sentence, the same on every system and after any
// clean: it names every cache the weekly clean covers.
TEST(AutoClean, CaptionIsOneFixedSentence) {
    EXPECT_EQ(AutoClean::caption(),
              "npm, uv, Yarn, pnpm, Homebrew, pip, Gradle, Go and CocoaPods only. Never projects, downloads, app data or models.");
}

// A home holding every cache a Linux desktop's tools write: each category the weekly clean
// covers is a catalog row there, and the caption names exactly those rows, in catalog
// order, by the tool their catalog name begins with. A cache added to or dropped from the
// weekly clean without the caption, or named otherwise, fails here.
TEST(AutoClean, CaptionNamesTheCoveredRowsAsTheCatalogDoes) {
    test::TempTree tree;
    const std::string home = tree.mkdir("home");
    test::ScopedEnvironment environment;
    environment.useHome(home);
    for (const auto& [id, places] : test::linuxCachePlaces()) {
        for (const auto& place : places) tree.writeSize("home/" + place + "/entry", 1'000);
    }
    std::string tools;
    std::set<std::string> listed;
    for (const auto& row : Catalog::categories(home, false, {}, {}, {}, {})) {
        if (!AutoClean::categoryIDs().contains(row.id)) continue;
        listed.insert(row.id);
        if (!tools.empty()) tools += ", ";
        tools += row.name.substr(0, row.name.find(' '));
    }
    EXPECT_EQ(listed, AutoClean::categoryIDs());
    const auto last = tools.rfind(", ");
    ASSERT_NE(last, std::string::npos);
    tools.replace(last, 2, " and ");
    EXPECT_EQ(AutoClean::caption(), tools + " only. Never projects, downloads, app data or models.");
}

TEST(AutoClean, CategoriesAndWeeklyDueDate) {
    EXPECT_EQ(AutoClean::categoryIDs(),
              (std::set<std::string>{"npm", "uv", "yarn", "pnpm", "homebrew", "pip", "gradle", "go", "cocoapods"}));
    const Date now = Date::fromReference(800'000'000);
    EXPECT_TRUE(AutoClean::isDue(std::nullopt, now));
    EXPECT_FALSE(AutoClean::isDue(now.adding(-604'799), now));
    EXPECT_FALSE(AutoClean::isDue(now.adding(-604'799.999), now));
    EXPECT_TRUE(AutoClean::isDue(now.adding(-604'800), now));
    EXPECT_FALSE(AutoClean::isDue(now.adding(3600), now));  // a last run in the future
}

}  // namespace
}  // namespace korvane
