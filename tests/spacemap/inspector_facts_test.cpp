// What the inspector says of an item's storage and of its last change, from a real index
// of a real tree.

#include "spacemap/inspector_facts.h"

#include <gtest/gtest.h>

#include <string>

#include "index/disk_index.h"
#include "support/process.h"
#include "support/temp_tree.h"

namespace korvane {
namespace {

using test::TempTree;

TEST(InspectorFacts, LessOnDiskIsSavedByCompressionOnlyWhereTheFileSystemCompresses) {
    const std::int64_t GB = 1'000'000'000;
    const struct {
        std::int64_t size;
        std::int64_t logical;
        bool compressing;
        std::optional<InspectorFacts::StorageLine> line;
    } cases[] = {
        {4096, 100, false, InspectorFacts::StorageLine{"Block overhead", 3996}},
        {4096, 100, true, InspectorFacts::StorageLine{"Block overhead", 3996}},
        {0, 214 * GB, false, InspectorFacts::StorageLine{"Sparse, not stored", 214 * GB}},
        {2 * GB, 5 * GB, true, InspectorFacts::StorageLine{"Saved by compression", 3 * GB}},
        {4096, 4096, false, std::nullopt},
        {4096, 4096, true, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InspectorFacts::storageLine(c.size, c.logical, c.compressing), c.line)
            << c.size << " on disk, " << c.logical << " long";
    }
    for (const char* type : {"btrfs", "zfs", "bcachefs", "f2fs", "ntfs3", "squashfs"}) {
        EXPECT_TRUE(InspectorFacts::compresses(type)) << type;
    }
    for (const char* type : {"ext4", "xfs", "tmpfs", "vfat", "nfs4", "overlay", ""}) {
        EXPECT_FALSE(InspectorFacts::compresses(type)) << type;
    }
}

TEST(InspectorFacts, ASparseFileOnThisDiskIsNamedForWhatItIs) {
    TempTree tree;
    tree.sparse("data/holes.img", 3'000'000'000);
    tree.writeSize("data/dense.bin", 50'000);
    const auto index = DiskIndex::build(tree.path(), 1'000'000, {}, 1);
    const auto details = index->details(tree / "data");
    ASSERT_TRUE(details.has_value());
    // The file system the tree is on, as findmnt tells it.
    std::string type = test::run({"findmnt", "-n", "-o", "FSTYPE", "--target", tree.path()}).output;
    while (!type.empty() && (type.back() == '\n' || type.back() == ' ')) type.pop_back();
    ASSERT_FALSE(type.empty());
    const bool compressing = InspectorFacts::compresses(type);
    EXPECT_EQ(InspectorFacts::compressesAt(tree / "data"), compressing) << type;

    const auto line = InspectorFacts::storageLine(details->size, details->logical, compressing);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->title, compressing ? "Saved by compression" : "Sparse, not stored") << type;
    // The holes, less what the small file's blocks add.
    EXPECT_GT(line->bytes, 2'999'000'000);
    EXPECT_LE(line->bytes, 3'000'050'000);
}

TEST(InspectorFacts, AChangeOfTheDayReadsTodayNotHoursAgo) {
    // The index keeps the start of the day of a change (UTC days).
    const auto at = [](int day, int hour, int minute) {
        return Date::fromReference(static_cast<double>(day) * 86400 + hour * 3600 + minute * 60);
    };
    const auto dayStart = [&](int day) { return at(day, 0, 0); };
    const int today = 9000;
    const struct {
        Date change;
        Date now;
        const char* text;
    } cases[] = {
        {dayStart(today), at(today, 18, 5), "today"},  // changed minutes ago: not "18 hours ago"
        {dayStart(today), at(today, 0, 1), "today"},
        {dayStart(today - 1), at(today, 0, 30), "yesterday"},
        {dayStart(today - 1), at(today, 23, 59), "yesterday"},
        {dayStart(today - 3), at(today, 18, 0), "3 days ago"},
        {dayStart(today - 14), at(today, 1, 0), "2 weeks ago"},
        {dayStart(today + 1), at(today, 12, 0), "today"},  // a clock that ran ahead
    };
    for (const auto& c : cases) EXPECT_EQ(InspectorFacts::changeText(c.change, c.now), c.text) << c.text;
}

}  // namespace
}  // namespace korvane
