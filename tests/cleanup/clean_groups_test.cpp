/*
 * Tests how catalog ids are grouped for the cleaning list and how usage profiles are named and
 * stored. CleanGroups::of maps an id to a Group, and groups round-trip through their captions.
 * order and arrange put groups whose profile the user picked first and keep "Your files" last.
 * arrange also sorts rows and folds small ones within each group. UsageProfiles::encode and decode
 * turn a profile set into a comma-separated string and back.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cleanup/clean_groups.h"
#include "cleanup/free_up_planner.h"

namespace korvane {
namespace {

using CleanGroups::Group;

TEST(CleanGroups, GroupOfEveryNamedId) {
    // Any id not listed for another group falls to developer. The match is exact, so the empty id,
    // "Browsers" and "steam " with its trailing space all land there too.
    const std::vector<std::pair<Group, std::vector<std::string>>> table = {
        {Group::apps, {"browsers", "appcaches", "appupdates", "iosupdates", "mail", "meetings", "office", "userlogs"}},
        {Group::creative, {"adobe", "lightroom", "design", "finalcut", "resolve", "audio"}},
        {Group::games, {"steam", "epic"}},
        {Group::yourFiles, {"projects", "downloads", "aimodels", "worktrees"}},
        {Group::developer, {"npm", "docker", "xcode", "never-heard-of", "", "Browsers", "steam "}},
    };
    for (const auto& [group, ids] : table)
        for (const auto& id : ids) EXPECT_EQ(CleanGroups::of(id), group) << id;

    const std::vector<std::string> captions = {"Apps & browsers", "Creative apps", "Games", "Developer caches",
                                               "Your files"};
    for (std::size_t i = 0; i < captions.size(); ++i) {
        EXPECT_EQ(CleanGroups::rawValue(CleanGroups::allGroups[i]), captions[i]);
        EXPECT_EQ(CleanGroups::groupFromRawValue(captions[i]), CleanGroups::allGroups[i]);
    }
    // Lookup is by caption only, so the lowercase word "games" is not a group.
    EXPECT_FALSE(CleanGroups::groupFromRawValue("games"));
}

TEST(CleanGroups, OrderPutsProfilesFirstAndYourFilesLast) {
    const std::map<Group, std::int64_t> totals = {
        {Group::apps, 1'000'000'000}, {Group::developer, 20'000'000'000}, {Group::yourFiles, 90'000'000'000}};
    // With no profiles, groups are ordered by total: developer at 20 GB, then apps at 1 GB, then
    // creative and games with no totals. Your files goes last even though its 90 GB is the
    // largest.
    EXPECT_EQ(CleanGroups::order({}, totals),
              (std::vector<Group>{Group::developer, Group::apps, Group::creative, Group::games, Group::yourFiles}));
    // The profile groups lead in profile order, creative before games, whatever order they were
    // passed in; the rest then follow by total.
    EXPECT_EQ(CleanGroups::order({UsageProfile::gaming, UsageProfile::creative}, totals),
              (std::vector<Group>{Group::creative, Group::games, Group::developer, Group::apps, Group::yourFiles}));
    EXPECT_EQ(CleanGroups::order(
                  {UsageProfile::everyday, UsageProfile::creative, UsageProfile::developer, UsageProfile::gaming}, {}),
              (std::vector<Group>{Group::apps, Group::creative, Group::developer, Group::games, Group::yourFiles}));
}

TEST(CleanGroups, ArrangeSortsAndFoldsSmallRows) {
    const std::vector<CleanGroups::Row> rows = {
        {"go", 10'000'000},    {"npm", 3'000'000'000},    {"pip", std::nullopt},   {"xcode", 0},
        {"steam", 10'000'000}, {"downloads", 50'000'000}, {"yarn", 3'000'000'000},
    };
    // In developer, the sized rows npm and yarn come first and pip, with unknown size, follows
    // them. The go and xcode rows fall under the minimum and fold away. The total 6,010,000,000 is
    // 3 GB + 3 GB + 10 MB + 0, and pip adds nothing to it.
    const auto arranged = CleanGroups::arrange(rows, FreeUpPlanner::minimumItem);
    const std::vector<CleanGroups::Arranged> expected = {
        {Group::developer, {"npm", "yarn", "pip"}, {"go", "xcode"}, 6'010'000'000},
        {Group::games, {}, {"steam"}, 10'000'000},          // every row small: still listed
        {Group::yourFiles, {"downloads"}, {}, 50'000'000},  // exactly the line: shown
    };
    EXPECT_EQ(arranged, expected);
    EXPECT_TRUE(CleanGroups::arrange({}).empty());

    // With gaming preferred, games moves to the front despite having the smallest total.
    const auto preferred = CleanGroups::arrange(rows, 50'000'000, {UsageProfile::gaming});
    ASSERT_EQ(preferred.size(), 3u);
    EXPECT_EQ(preferred[0].group, Group::games);
}

TEST(UsageProfile, TextsAndStoredForm) {
    struct Texts {
        UsageProfile profile;
        const char* raw;
        const char* shortName;
        const char* symbol;
        const char* detail;
        Group group;
    };
    const std::vector<Texts> table = {
        {UsageProfile::everyday, "Everyday", "Everyday", "house.fill", "Browsing, mail, meetings, documents",
         Group::apps},
        {UsageProfile::creative, "Creative work", "Creative", "paintbrush.pointed.fill", "Photos, video, design, music",
         Group::creative},
        {UsageProfile::developer, "Coding", "Coding", "chevron.left.forwardslash.chevron.right",
         "Code, packages, simulators, Docker", Group::developer},
        {UsageProfile::gaming, "Gaming", "Gaming", "gamecontroller.fill", "Steam, Epic and other games", Group::games},
    };
    for (const auto& row : table) {
        EXPECT_EQ(rawValue(row.profile), row.raw);
        EXPECT_EQ(shortName(row.profile), row.shortName);
        EXPECT_EQ(symbol(row.profile), row.symbol);
        EXPECT_EQ(detail(row.profile), row.detail);
        EXPECT_EQ(group(row.profile), row.group);
        EXPECT_EQ(usageProfileFromRawValue(row.raw), row.profile);
    }
    // Stored names match exactly: the short name "Creative" and lowercase "coding" are rejected.
    EXPECT_FALSE(usageProfileFromRawValue("Creative"));
    EXPECT_FALSE(usageProfileFromRawValue("coding"));

    // Encoding follows profile order, not input order, and joins with bare commas.
    EXPECT_EQ(UsageProfiles::encode({UsageProfile::gaming, UsageProfile::everyday}), "Everyday,Gaming");
    EXPECT_EQ(UsageProfiles::encode(
                  {UsageProfile::gaming, UsageProfile::everyday, UsageProfile::developer, UsageProfile::creative}),
              "Everyday,Creative work,Coding,Gaming");
    EXPECT_EQ(UsageProfiles::encode({}), "");
    // Decoding skips empty pieces and unknown names. It does no trimming, so " Everyday" is
    // dropped.
    EXPECT_EQ(UsageProfiles::decode("Coding,,Gaming,Sailing, Everyday"),
              (std::set<UsageProfile>{UsageProfile::developer, UsageProfile::gaming}));
    EXPECT_TRUE(UsageProfiles::decode("").empty());
    EXPECT_TRUE(UsageProfiles::decode(",,,").empty());
    EXPECT_EQ(UsageProfiles::decode("Creative work,"), std::set<UsageProfile>{UsageProfile::creative});
}

}  // namespace
}  // namespace korvane
