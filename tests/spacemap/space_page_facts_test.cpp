// The page-level facts of the space map that need no display: modes and their setting,
// hover and status texts, age colours and legend, crumbs, the folder filter, the extras
// loaded over a real index, and the inspector's figures.

#include <gtest/gtest.h>

#include "index/disk_index.h"
#include "spacemap/age_color.h"
#include "spacemap/folder_filter.h"
#include "spacemap/inspector_facts.h"
#include "spacemap/path_crumbs.h"
#include "spacemap/space_extras.h"
#include "spacemap/space_mode.h"
#include "spacemap/space_text.h"
#include "support/temp_tree.h"

namespace korvane {
namespace {

// Each mode's two flags become one 'y' or 'n' character, so a single string comparison checks
// every mode in the order allCases gives. For example, "ynynnnn" says that only Treemap and
// Bubbles colour by type, and "ynynnyy" adds Age Map and List as the modes that take a filter.
TEST(SpaceMode, TitlesAndFlagsInOrder) {
    std::vector<std::string_view> titles;
    std::string colour, filter;
    for (const auto mode : SpaceModes::allCases()) {
        titles.push_back(SpaceModes::title(mode));
        colour += SpaceModes::supportsColorByType(mode) ? 'y' : 'n';
        filter += SpaceModes::supportsFilter(mode) ? 'y' : 'n';
    }
    EXPECT_EQ(titles, (std::vector<std::string_view>{"Treemap", "Sunburst", "Bubbles", "Mind Map", "Flame", "Age Map",
                                                     "List"}));
    EXPECT_EQ(colour, "ynynnnn");
    EXPECT_EQ(filter, "ynynnyy");
    EXPECT_EQ(SpaceModes::icon(SpaceMode::age), "calendar");
    // Mind Map, which takes no filter, clears it; List, which takes one, keeps it.
    EXPECT_TRUE(SpaceModes::clearsFilter(SpaceMode::mindMap));
    EXPECT_FALSE(SpaceModes::clearsFilter(SpaceMode::list));
}

// fromSetting accepts a stored value only when it equals a mode title exactly. Other casing, a
// missing space, an empty string or no stored value at all each fall back to Treemap.
TEST(SpaceMode, StoredSettingReadsExactTitlesOnly) {
    struct Case {
        std::optional<std::string_view> stored;
        SpaceMode mode;
    };
    for (const auto& c : {Case{"Mind Map", SpaceMode::mindMap}, Case{"mind map", SpaceMode::treemap},
                          Case{"MindMap", SpaceMode::treemap}, Case{"Age Map", SpaceMode::age},
                          Case{"", SpaceMode::treemap}, Case{std::nullopt, SpaceMode::treemap}}) {
        // An absent setting prints as "(absent)", so a failure names the case that broke.
        EXPECT_EQ(SpaceModes::fromSetting(c.stored), c.mode) << c.stored.value_or("(absent)");
    }
}

// The hover shortens paths under the home folder to "~" and counts sizes in powers of 1000, so
// 3,200,000,000 bytes reads as 3.2 GB. The "folder" suffix appears only when the item is a folder
// and the second argument is true: a file with true, or a folder with false, gets none.
TEST(SpaceText, HoverAndStatusLines) {
    const std::string home = "/home/ann";
    EXPECT_EQ(SpaceText::hover(FolderSize{"/home/ann/Music", 3'200'000'000, true}, true, home),
              "~/Music \u2014 3.2 GB \u2014 folder");
    EXPECT_EQ(SpaceText::hover(FolderSize{"/home/ann/a.iso", 12'000, false}, true, home), "~/a.iso \u2014 12 KB");
    EXPECT_EQ(SpaceText::hover(FolderSize{"/home/ann/Music", 0, true}, false, home), "~/Music \u2014 0 bytes");
    // A segment built with its fifth field true reads as the "Smaller items in" its folder. The
    // folder segment on the next line lies outside the home folder, so its path is shown in full.
    const PartitionSegment remainder{"/home/ann/Music", "smaller items", 5'000, false, true, 2, 0.1, 0.2};
    EXPECT_EQ(SpaceText::hover(remainder, home), "Smaller items in ~/Music \u2014 5 KB");
    const PartitionSegment folder{"/srv/data", "data", 5'000, true, false, 1, 0, 0.2};
    EXPECT_EQ(SpaceText::hover(folder, home), "/srv/data \u2014 5 KB");
    // The word "item" follows the numeric count (singular only for 1), while the figure shown is
    // the text passed in as given, such as "1,204".
    EXPECT_EQ(SpaceText::status(1, "1", 2'000), "1 item, 2 KB");
    EXPECT_EQ(SpaceText::status(0, "0", 0), "0 items, 0 bytes");
    EXPECT_EQ(SpaceText::status(1204, "1,204", 2'000), "1,204 items, 2 KB");
}

// The dates probe each bucket edge: 29.9 days is still the newest bucket and 30 is the next one.
// 364 and 729 days sit just inside the middle buckets, and 730 is the oldest. A missing date gives
// grey.
TEST(AgeColor, BucketsByDays) {
    const Date now = Date::fromReference(800'000'000);
    // A negative number of days moves the date into the future, which is what the last check feeds
    // in.
    const auto daysAgo = [&](double days) { return std::optional<Date>(now.adding(-days * 86400)); };
    EXPECT_EQ(ageColor(std::nullopt, now), (AgeColor{0.5, 0.5, 0.5}));
    EXPECT_EQ(ageColor(daysAgo(29.9), now), (AgeColor{0.2, 0.7, 0.4}));
    EXPECT_EQ(ageColor(daysAgo(30), now), (AgeColor{0.55, 0.75, 0.3}));
    EXPECT_EQ(ageColor(daysAgo(364), now), (AgeColor{0.9, 0.7, 0.25}));
    EXPECT_EQ(ageColor(daysAgo(729), now), (AgeColor{0.9, 0.45, 0.25}));
    EXPECT_EQ(ageColor(daysAgo(730), now), (AgeColor{0.7, 0.25, 0.25}));
    EXPECT_EQ(ageColor(daysAgo(-5), now), (AgeColor{0.2, 0.7, 0.4})) << "a future date is new";
}

// There is one legend row per bucket, and each row's colour matches what ageColor gives for that
// bucket, ordered from newest to oldest.
TEST(AgeColor, LegendShowsEachBucketNewestFirst) {
    const Date now = Date::now();
    std::vector<AgeColor> colours;
    for (const auto& row : ageLegendRows()) colours.push_back(ageLegendColor(row, now));
    EXPECT_EQ(colours,
              (std::vector<AgeColor>{
                  {0.2, 0.7, 0.4}, {0.55, 0.75, 0.3}, {0.9, 0.7, 0.25}, {0.9, 0.45, 0.25}, {0.7, 0.25, 0.25}}));
    EXPECT_EQ(ageLegendRows().front().label, "< 1 month");
    EXPECT_EQ(ageLegendRows().back().label, "older");
}

// Each crumb's target is the stack of folders up to and including itself, so clicking it goes back
// to that depth. Only the home folder reads "~", and "/" keeps its own name. Every crumb but the
// last has a chevron, so a single crumb has none.
TEST(PathCrumbs, RootReadsWithTildeOthersByName) {
    EXPECT_TRUE(pathCrumbs({}, "/home/ann").empty());
    const auto one = pathCrumbs({"/home/ann"}, "/home/ann");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].name, "~");
    EXPECT_TRUE(one[0].isLast);
    EXPECT_FALSE(one[0].hasChevron);
    const auto deep = pathCrumbs({"/", "/srv", "/srv/data"}, "/home/ann");
    ASSERT_EQ(deep.size(), 3u);
    EXPECT_EQ(deep[0].name, "/");
    EXPECT_EQ(deep[2].name, "data");
    EXPECT_EQ(deep[0].target, (std::vector<std::string>{"/"}));
    EXPECT_EQ(deep[1].target, (std::vector<std::string>{"/", "/srv"}));
    EXPECT_TRUE(deep[1].hasChevron);
    EXPECT_FALSE(deep[1].isLast);
    EXPECT_TRUE(deep[2].isLast);
}

// Only the last path component is compared, so "/r/photos.d/inner" is left out even though its
// parent directory matches. Matches keep their input order, and an empty query returns the list
// unchanged.
TEST(FolderFilter, KeepsMatchingNamesInOrderIgnoringCase) {
    const std::vector<FolderSize> items{{"/r/Photos", 9, true},
                                        {"/r/photo-backup.zip", 8, false},
                                        {"/r/Videos", 7, true},
                                        {"/r/ÉTÉ photos", 6, true},
                                        {"/r/photos.d/inner", 5, true}};
    EXPECT_EQ(filterItems(items, ""), items);
    const auto found = filterItems(items, "PHOTO");
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].url, "/r/Photos");
    EXPECT_EQ(found[1].url, "/r/photo-backup.zip");
    EXPECT_EQ(found[2].url, "/r/ÉTÉ photos");
    EXPECT_EQ(filterItems(items, "été").size(), 1u) << "beyond ASCII";
    EXPECT_TRUE(filterItems(items, "r/").empty()) << "the name only, not the path";
}

// The key joins the mode title, the last folder of the stack (empty when the stack is empty), the
// index number and the colouring flag with '|'. A change in any one of these changes the key.
TEST(SpaceExtras, LoadKeyFollowsModeFolderIndexAndColouring) {
    EXPECT_EQ(SpaceExtras::loadKey(SpaceMode::treemap, {"/h", "/h/Music"}, 4711, false), "Treemap|/h/Music|4711|false");
    EXPECT_EQ(SpaceExtras::loadKey(SpaceMode::mindMap, {}, 0, true), "Mind Map||0|true");
    EXPECT_TRUE(SpaceExtras::wantsKinds(SpaceMode::bubbles, true));
    EXPECT_FALSE(SpaceExtras::wantsKinds(SpaceMode::sunburst, true));
    EXPECT_FALSE(SpaceExtras::wantsKinds(SpaceMode::treemap, false));
}

class SpaceExtrasOnIndex : public testing::Test {
protected:
    // Media's files are sized so that video (3,000,000 bytes) outweighs audio (1,200,000) and
    // text. Their modification times are set apart, which makes the film the newest. Empty is a
    // folder with no contents.
    void SetUp() override {
        tree.writeSize("Media/film.mkv", 3'000'000);
        tree.writeSize("Media/song.mp3", 1'200'000);
        tree.writeSize("Media/notes.txt", 1'000);
        tree.writeSize("Tool.AppImage", 2'000'000);
        tree.writeSize("Project/node_modules/lib/big.jpg", 2'500'000);
        tree.writeSize("poster.png", 1'500'000);
        tree.mkdir("Empty");
        tree.touch("Media/film.mkv", 1'600'000'000);
        tree.touch("Media/song.mp3", 1'500'000'000);
        tree.touch("Media/notes.txt", 1'400'000'000);
        index = DiskIndex::build(tree.path(), 1'000'000);
    }

    test::TempTree tree;
    std::shared_ptr<DiskIndex> index;
};

// Two items that are not direct children of the root are added, to check lookups by full path and
// the case of a zero size.
TEST_F(SpaceExtrasOnIndex, KindsByLargestTotalOrByNameAndContext) {
    auto items = index->children(index->rootPath);
    items.push_back({tree / "Project/node_modules/lib/big.jpg", 2'500'000, false});
    items.push_back({tree / "Empty", 0, true});
    const auto kinds = SpaceExtras::kinds(*index, items);
    EXPECT_EQ(kinds.at(tree / "Media"), FileKind::video);
    EXPECT_EQ(kinds.at(tree / "poster.png"), FileKind::images);
    // A file inside a developer folder takes the folder's kind, not its extension's.
    EXPECT_EQ(kinds.at(tree / "Project/node_modules/lib/big.jpg"), FileKind::developer);
    EXPECT_EQ(kinds.at(tree / "Project"), FileKind::developer);
    EXPECT_FALSE(kinds.count(tree / "Empty")) << "empty totals give no kind";
}

// The 150 placeholder items fill the lookup limit, so the indexed poster at position 151 is
// skipped by both kinds and ages.
TEST_F(SpaceExtrasOnIndex, OnlyTheFirst150ItemsAreLookedUp) {
    std::vector<FolderSize> items(150, FolderSize{tree / "nothing-here", 1, true});
    items.push_back({tree / "poster.png", 1'500'000, false});
    EXPECT_FALSE(SpaceExtras::kinds(*index, items).count(tree / "poster.png"));
    EXPECT_FALSE(SpaceExtras::ages(*index, items).count(tree / "poster.png"));
}

// A path the index does not hold ("gone") gets no age rather than a default one.
TEST_F(SpaceExtrasOnIndex, AgesAreTheNewestChangeBelowEachItem) {
    const auto ages = SpaceExtras::ages(*index, {{tree / "Media", 1, true}, {tree / "gone", 1, true}});
    ASSERT_TRUE(ages.count(tree / "Media"));
    EXPECT_EQ(ages.at(tree / "Media"), index->details(tree / "Media")->newestChange.value());
    // The film is the newest of the three: its day starts within a day before its time.
    EXPECT_LE(ages.at(tree / "Media").unixSeconds(), 1'600'000'000);
    EXPECT_GT(ages.at(tree / "Media").unixSeconds(), 1'600'000'000 - 86'400);
    EXPECT_FALSE(ages.count(tree / "gone"));
}

// The root has no parent, so it gets no share. A size larger than its parent's is capped at 1.0,
// and a path whose parent totals 0 bytes gets no share instead of dividing by zero.
TEST_F(SpaceExtrasOnIndex, InspectorShareAndLargestItems) {
    const std::int64_t media = index->size(tree / "Media");
    const std::int64_t root = index->size(index->rootPath);
    EXPECT_EQ(InspectorFacts::shareOfParent(*index, index->rootPath, root), std::nullopt);
    EXPECT_DOUBLE_EQ(InspectorFacts::shareOfParent(*index, tree / "Media", media).value(),
                     static_cast<double>(media) / static_cast<double>(root));
    EXPECT_EQ(InspectorFacts::shareOfParent(*index, tree / "Media", root * 3).value(), 1.0);
    EXPECT_EQ(InspectorFacts::shareOfParent(*index, tree / "Empty/ghost", 10), std::nullopt) << "a parent of 0 bytes";
    // 0.424 rounds down to 42%, and the parent is named by its last component, here the temporary
    // tree's own folder name.
    EXPECT_EQ(InspectorFacts::shareText(0.424, tree / "Media"),
              "42% of " + tree.path().substr(tree.path().rfind('/') + 1));
    const auto largest = InspectorFacts::largestItems(*index, index->rootPath);
    EXPECT_LE(largest.size(), InspectorFacts::maxLargestItems);
    // Media totals 4,201,000 bytes, more than Project (2,500,000), Tool.AppImage or poster.png, so
    // it comes first.
    EXPECT_EQ(largest.front().url, tree / "Media");
}

// A bar is the share of the total times the width: 500 of 1000 over 200 points gives 100. For the
// largest items, a tiny share is raised to a minimum of 3 points (1 of 1000 would give 0.2). A
// list bar with a zero total is 0.
TEST(InspectorFacts, BarWidths) {
    EXPECT_EQ(InspectorFacts::largestBarWidth(200, 1, 1000), 3) << "0.1% still shows 3 points";
    EXPECT_EQ(InspectorFacts::largestBarWidth(200, 500, 1000), 100);
    EXPECT_EQ(InspectorFacts::largestBarWidth(200, 5, 0), 200 * 5.0);
    EXPECT_EQ(InspectorFacts::listBarWidth(120, 500, 1000), 60);
    EXPECT_EQ(InspectorFacts::listBarWidth(120, 0, 0), 0);
}

}  // namespace
}  // namespace korvane
