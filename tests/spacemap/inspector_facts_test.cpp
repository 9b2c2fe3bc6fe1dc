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
}

// btrfs compresses only where it is mounted to: a sparse file on a plain btrfs is holes.
TEST(InspectorFacts, WhetherAMountCompressesComesFromItsTypeAndOptions) {
    const struct {
        const char* type;
        const char* options;
        bool compressing;
    } cases[] = {
        {"btrfs", "rw,relatime,ssd,discard=async,space_cache=v2,subvolid=256,subvol=/@home", false},
        {"btrfs", "rw,relatime,compress=zstd:3,ssd,space_cache=v2,subvolid=5,subvol=/", true},
        {"btrfs", "rw,compress-force=lzo,space_cache", true},
        {"btrfs", "rw,compress,space_cache", true},
        {"btrfs", "rw,compress=no", false},
        {"btrfs", "rw,compress=zstd,compress=no", false},
        {"btrfs", "rw,nodatacow,nodatasum", false},
        {"btrfs", "rw,ssd,space_cache=v2,subvol=/compress", false},  // a subvolume's name is no option
        {"btrfs", "", false},
        {"zfs", "rw,xattr,noacl", true},
        {"bcachefs", "rw", true},
        {"f2fs", "rw,lazytime", true},
        {"ntfs3", "rw,uid=1000", true},
        {"squashfs", "ro", true},
        {"erofs", "ro,user_xattr", true},
        {"ext4", "rw,compress=zstd", false},  // no such option there; ext4 never compresses
        {"xfs", "rw,attr2,inode64", false},
        {"tmpfs", "rw,size=8g", false},
        {"vfat", "rw,fmask=0022", false},
        {"nfs4", "rw,vers=4.2", false},
        {"overlay", "rw,lowerdir=/a,upperdir=/b", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InspectorFacts::compresses(c.type, c.options), c.compressing) << c.type << " " << c.options;
    }
}

TEST(InspectorFacts, ASparseFileOnThisDiskIsNamedForWhatItIs) {
    TempTree tree;
    tree.sparse("data/holes.img", 3'000'000'000);
    tree.writeSize("data/dense.bin", 50'000);
    const auto index = DiskIndex::build(tree.path(), 1'000'000, {}, 1);
    const auto details = index->details(tree / "data");
    ASSERT_TRUE(details.has_value());
    // The file system the tree is on, and its own options, as findmnt tells them.
    const auto findmnt = [&](const char* column) {
        std::string value = test::run({"timeout", "10", "findmnt", "-n", "-o", column, "--target", tree.path()}).output;
        while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
        return value;
    };
    const std::string type = findmnt("FSTYPE");
    const std::string options = findmnt("FS-OPTIONS");
    ASSERT_FALSE(type.empty());
    const bool plain = type == "ext4" || type == "ext3" || type == "ext2" || type == "xfs" || type == "tmpfs" ||
                       type == "overlay" || (type == "btrfs" && options.find("compress") == std::string::npos);
    if (!plain) GTEST_SKIP() << "the test folder is on " << type << " (" << options << "), which may compress";

    EXPECT_FALSE(InspectorFacts::compressesAt(tree / "data")) << type << " " << options;
    EXPECT_FALSE(InspectorFacts::compressesAt(tree / "data/holes.img")) << type << " " << options;
    const auto line =
        InspectorFacts::storageLine(details->size, details->logical, InspectorFacts::compressesAt(tree / "data"));
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->title, "Sparse, not stored") << type;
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
