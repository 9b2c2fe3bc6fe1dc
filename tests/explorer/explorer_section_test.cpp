/*
 * Tests the explorer's section list. Each section's title maps back to that section through
 * fromTitle, and each section has a non-empty icon. Strings that only come close to a title match
 * nothing. The four groups hold every section once, in sidebar order.
 */
#include "explorer/explorer_section.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(ExplorerSection, EveryTitleReadsBackAndNothingElseDoes) {
    for (const auto section : ExplorerSections::allCases()) {
        EXPECT_EQ(ExplorerSections::fromTitle(ExplorerSections::title(section)), section);
        EXPECT_FALSE(ExplorerSections::icon(section).empty());
    }
    // fromTitle matches whole titles only: the wrong case, a prefix of "Cleanup List", a trailing
    // space or an empty string all give no section.
    for (const char* text : {"find", "search", "cleanup", "Cleanup", "", "Find "}) {
        EXPECT_FALSE(ExplorerSections::fromTitle(text).has_value()) << text;
    }
    EXPECT_EQ(ExplorerSections::title(ExplorerSection::search), "Find");
    EXPECT_EQ(ExplorerSections::title(ExplorerSection::monitor), "Activity");
    EXPECT_EQ(ExplorerSections::title(ExplorerSection::cleanup), "Cleanup List");
}

TEST(ExplorerSection, GroupsHoldEverySectionOnceInSidebarOrder) {
    std::vector<std::string> order;
    std::set<ExplorerSection> seen;
    for (const auto& group : ExplorerSections::groups()) {
        for (const auto section : group.sections) {
            // insert reports false for a section already seen, so a section listed in two groups
            // fails here.
            EXPECT_TRUE(seen.insert(section).second);
            order.emplace_back(ExplorerSections::title(section));
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Overview", "Space Map", "Find", "Cleanup List", "Old Files",
                                               "Duplicates", "Developer", "Compress", "Apps", "Startup Items",
                                               "System Data", "Activity", "Maintenance"}));
    // ASSERT rather than EXPECT, so the reads of groups()[3] below never run past the end.
    ASSERT_EQ(ExplorerSections::groups().size(), 4u);
    EXPECT_EQ(ExplorerSections::groups()[0].title, "Storage");
    EXPECT_EQ(ExplorerSections::groups()[3].title, "This Computer");
}

}  // namespace
}  // namespace korvane
