/*
 * Checks the partition layout, which turns a folder tree into nested segments. Each segment is an
 * interval of the root's whole, from 0 to 1, with a depth. Segments come in the order a
 * depth-first walk meets them: a folder, then its children, then a remainder for what is left.
 * MemoryTree feeds sizes and sorted child lists to the layout through a Partition::Source of two
 * callbacks. Hand-built sources cover inconsistent and endless trees, a seeded random run checks
 * the invariants the charts need, and the last test reads a real disk index.
 */
#include "spacemap/partition_layout.h"

#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <random>
#include <set>

#include "index/disk_index.h"
#include "support/temp_tree.h"

namespace korvane {
namespace {

// A folder tree held in memory: each folder's own (unlisted) bytes and its children.
// Totals are computed like the index's, so the tree is always consistent.
class MemoryTree {
public:
    // Adds to the folder's own bytes, so two calls for one path add up. A folder named with no
    // bytes still exists, unlike a path never named.
    void folder(const std::string& path, std::int64_t ownBytes = 0) { own_[path] += ownBytes; }
    // A file is a leaf of fixed size; a second call for the same path replaces it. size() reads 0
    // for a file, since it looks only at folders.
    void file(const std::string& path, std::int64_t bytes) { files_[path] = bytes; }

    // Both callbacks capture this, so the source is only valid while the tree lives; each test
    // below uses it inside the layout call itself.
    Partition::Source source() const {
        return {[this](const std::string& path) { return size(path); },
                [this](const std::string& path) { return children(path); }};
    }

    // A folder's total is worked out afresh on each call: its own bytes plus the totals of its
    // listed children. children() calls back here for subfolders, and an unknown path reads 0.
    std::int64_t size(const std::string& path) const {
        if (!own_.count(path)) return 0;
        std::int64_t total = own_.at(path);
        for (const auto& child : children(path)) total += child.bytes;
        return total;
    }

    std::vector<FolderSize> children(const std::string& path) const {
        std::vector<FolderSize> result;
        const std::string prefix = path + "/";
        const auto direct = [&](const std::string& candidate) {
            // A direct child starts with the path and a slash and has no further slash. For "/r",
            // "/r/big" matches, while "/r/big/x" and "/rx" do not.
            return candidate.rfind(prefix, 0) == 0 && candidate.find('/', prefix.size()) == std::string::npos;
        };
        for (const auto& [candidate, bytes] : own_) {
            if (direct(candidate)) {
                const std::int64_t total = size(candidate);
                // Folders and files with a total of 0 are left out of the list, so a zero-byte
                // file drawn in the random test never reaches the layout.
                if (total > 0) result.push_back({candidate, total, true});
            }
        }
        for (const auto& [candidate, bytes] : files_) {
            if (direct(candidate) && bytes > 0) result.push_back({candidate, bytes, false});
        }
        // Sorted largest first: big (600) comes before movie (300), and the expected intervals
        // below follow that order.
        sortLargestFirst(result);
        return result;
    }

private:
    std::map<std::string, std::int64_t> own_;
    std::map<std::string, std::int64_t> files_;
};

TEST(PartitionLayout, UnknownRootGivesOneRemainder) {
    const MemoryTree tree;
    const auto segments = Partition::layout(tree.source(), "/nowhere", 4);
    ASSERT_EQ(segments.size(), 1u);
    // The unknown root sizes 0, which the layout raises to 1. The whole circle becomes one depth-1
    // remainder of 1 byte.
    EXPECT_EQ(segments[0], (PartitionSegment{"/nowhere", "smaller items", 1, false, true, 1, 0.0, 1.0}));
}

TEST(PartitionLayout, DepthZeroOrBelowGivesNothing) {
    MemoryTree tree;
    tree.folder("/r");
    tree.file("/r/a", 100);
    // Zero and negative depths give no segments, even though the root has content.
    EXPECT_TRUE(Partition::layout(tree.source(), "/r", 0).empty());
    EXPECT_TRUE(Partition::layout(tree.source(), "/r", -3).empty());
}

TEST(PartitionLayout, FoldersAreFollowedByTheirSubtreeThenTheRemainder) {
    MemoryTree tree;
    tree.folder("/r", 100);  // unlisted small files of the root
    tree.folder("/r/big");   // 600 in all
    tree.file("/r/big/x", 400);
    tree.folder("/r/big/sub", 200);
    tree.file("/r/movie", 300);
    // The root totals 1000 (100 own, big 600, movie 300), so every interval is bytes over 1000:
    // big 0 to 0.6, x 0 to 0.4, sub 0.4 to 0.6, movie 0.6 to 0.9, and the root's own 100 from 0.9
    // to 1.0. Big has no own bytes and gets no remainder; sub's 200 own bytes become a remainder
    // one level below it.
    const auto segments = Partition::layout(tree.source(), "/r", 4);
    const std::vector<PartitionSegment> expected{
        {"/r/big", "big", 600, true, false, 1, 0.0, 0.6},
        {"/r/big/x", "x", 400, false, false, 2, 0.0, 0.4},
        {"/r/big/sub", "sub", 200, true, false, 2, 0.4, 0.6},
        {"/r/big/sub", "smaller items", 200, false, true, 3, 0.4, 0.6},
        {"/r/movie", "movie", 300, false, false, 1, 0.6, 0.9},
        {"/r", "smaller items", 100, false, true, 1, 0.9, 1.0},
    };
    // Fields are compared one by one so that the intervals can be checked with a tolerance; 0.6
    // plus 0.3 need not come out exactly 0.9.
    ASSERT_EQ(segments.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(segments[i].url, expected[i].url);
        EXPECT_EQ(segments[i].name, expected[i].name);
        EXPECT_EQ(segments[i].isFolder, expected[i].isFolder);
        EXPECT_EQ(segments[i].isRemainder, expected[i].isRemainder);
        EXPECT_EQ(segments[i].depth, expected[i].depth);
        EXPECT_NEAR(segments[i].start, expected[i].start, 1e-12);
        EXPECT_NEAR(segments[i].end, expected[i].end, 1e-12);
        // A remainder's bytes come from its interval, truncated.
        EXPECT_NEAR(static_cast<double>(segments[i].bytes), static_cast<double>(expected[i].bytes), 1.0);
    }
    // The folder's own remainder ends exactly at the folder's end.
    EXPECT_EQ(segments[3].end, segments[2].end);
    // The last depth-1 segment must end exactly at 1.0, not merely close to it.
    EXPECT_EQ(segments.back().end, 1.0);
}

TEST(PartitionLayout, DepthOneStopsAtTheRootsChildren) {
    MemoryTree tree;
    tree.folder("/r");
    tree.folder("/r/a");
    tree.file("/r/a/deep", 500);
    tree.file("/r/b", 500);
    // With depth 1 the layout never looks inside /r/a, so its deep file gives no depth-2 segment;
    // a and b take half each.
    const auto segments = Partition::layout(tree.source(), "/r", 1);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].url, "/r/a");
    EXPECT_TRUE(segments[0].isFolder);
    EXPECT_EQ(segments[1].url, "/r/b");
    EXPECT_EQ(segments[1].end, 1.0);  // covered exactly: no remainder
}

TEST(PartitionLayout, SmallFractionsOfTheRootGoToTheirOwnFoldersRemainder) {
    MemoryTree tree;
    tree.folder("/r");
    // 9,915 bytes, so the root totals exactly 10,000 and each byte is 0.0001 of it.
    tree.file("/r/huge", 10'000 - 40 - 45);
    tree.file("/r/exact", 40);  // exactly 0.004 of the root: kept
    tree.folder("/r/small");    // 45 in all, 0.0045 of the root
    tree.file("/r/small/a", 39);
    tree.file("/r/small/b", 6);
    const auto segments = Partition::layout(tree.source(), "/r", 4);
    std::set<std::string> urls;
    for (const auto& s : segments) {
        if (!s.isRemainder) urls.insert(s.url);
    }
    EXPECT_TRUE(urls.count("/r/exact"));
    EXPECT_TRUE(urls.count("/r/small"));
    // /r/small/a holds most of its folder, but is below 0.004 of the root.
    EXPECT_FALSE(urls.count("/r/small/a"));
    EXPECT_FALSE(urls.count("/r/small/b"));
    // The skipped children of /r/small, 39 and 6 bytes (0.0039 and 0.0006 of the root), fold into
    // that folder's remainder. The remainder sits one level below the folder and carries 45 bytes.
    const auto remainder = std::find_if(segments.begin(), segments.end(),
                                        [](const PartitionSegment& s) { return s.isRemainder && s.url == "/r/small"; });
    ASSERT_NE(remainder, segments.end());
    EXPECT_EQ(remainder->depth, 2);
    EXPECT_EQ(remainder->bytes, 45);
    // The root is covered: its remainder is not there, and small bytes never cross folders.
    EXPECT_EQ(std::count_if(segments.begin(), segments.end(), [](const auto& s) { return s.isRemainder; }), 1);
}

TEST(PartitionLayout, RemainderNeverCountsLessThanTheSkippedChildren) {
    // Folder total raised to 1 for an inconsistent folder whose size reads 0: the
    // interval's bytes are then below the skipped children, which win.
    Partition::Source source{[](const std::string& path) -> std::int64_t { return path == "/r" ? 1'000'000 : 0; },
                             [](const std::string& path) -> std::vector<FolderSize> {
                                 // /r/odd is listed under /r with 1,000,000 bytes, yet its own
                                 // size reads 0. Its child tiny is 3,000 of the root's 1,000,000,
                                 // which is 0.003, so it is skipped.
                                 if (path == "/r") return {{"/r/odd", 1'000'000, true}};
                                 if (path == "/r/odd") return {{"/r/odd/tiny", 3'000, false}};
                                 return {};
                             }};
    const auto segments = Partition::layout(source, "/r", 4);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_TRUE(segments[1].isRemainder);
    // The remainder shows the 3,000 bytes of the skipped child, not the figure derived from the
    // folder's total of 1.
    EXPECT_EQ(segments[1].bytes, 3'000);
}

TEST(PartitionLayout, VeryDeepChainStopsAtTheRequestedDepth) {
    // A chain of folders without end, each holding all of its parent's bytes.
    int lookups = 0;
    // Counts the size lookups. Together with the check at the end, this shows the layout asks for
    // no sizes below the depth it draws, although children() never runs out.
    Partition::Source chain{[&](const std::string&) -> std::int64_t {
                                ++lookups;
                                return 1'000'000;
                            },
                            [](const std::string& path) -> std::vector<FolderSize> {
                                return {{path + "/d", 1'000'000, true}};
                            }};
    const auto segments = Partition::layout(chain, "/r", 4);
    // One segment per level from 1 to 4. Each spans 0 to 1, since the single child holds all of
    // its parent's bytes, and there are no remainders, since nothing is left over.
    ASSERT_EQ(segments.size(), 4u);
    for (int d = 1; d <= 4; ++d) {
        const auto& s = segments[static_cast<std::size_t>(d - 1)];
        EXPECT_EQ(s.depth, d);
        EXPECT_EQ(s.start, 0.0);
        EXPECT_EQ(s.end, 1.0);
        EXPECT_FALSE(s.isRemainder);
    }
    EXPECT_EQ(lookups, 5);  // the root (twice) and the folders of levels 2 to 4
}

TEST(PartitionLayout, IdsAreUniqueAndReadable) {
    // A folder and its own remainder share url and start but differ in depth, as /r/big/sub at
    // depth 2 and its remainder at depth 3 do above; the depth in the id keeps the two apart.
    EXPECT_EQ((PartitionSegment{"/a/b", "b", 1, true, false, 2, 0.0, 0.5}.id()), "2:/a/b:0.0");
    EXPECT_EQ((PartitionSegment{"/a/b", "b", 1, true, false, 2, 0.25, 0.5}.id()), "2:/a/b:0.25");
    EXPECT_EQ((PartitionSegment{"/a", "smaller items", 1, false, true, 1, 1.0, 1.0}.id()), "1:/a:1.0");
}

// Random consistent trees: every invariant the charts rely on.
TEST(PartitionLayout, RandomTreesKeepTheirInvariants) {
    // A fixed seed builds the same 40 trees on every run, so a failure repeats with the round
    // number SCOPED_TRACE prints.
    std::mt19937_64 random(1805);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        MemoryTree tree;
        tree.folder("/r", static_cast<std::int64_t>(random() % 5000));
        std::vector<std::string> folders{"/r"};
        // Each of 120 nodes hangs under a folder drawn from those made so far, so trees grow both
        // wide and deep. One in three is a folder with up to 99,999 own bytes. The rest are files
        // of 1 to 2,000,000 bytes, except one in eight, which is empty and so dropped by
        // children().
        for (int i = 0; i < 120; ++i) {
            const std::string parent = folders[random() % folders.size()];
            const std::string child = parent + "/n" + std::to_string(i);
            if (random() % 3 == 0) {
                tree.folder(child, static_cast<std::int64_t>(random() % 100'000));
                folders.push_back(child);
            } else {
                tree.file(child, random() % 8 == 0 ? 0 : static_cast<std::int64_t>(1 + random() % 2'000'000));
            }
        }
        // A depth from 1 to 5.
        const int depth = 1 + static_cast<int>(random() % 5);
        const auto segments = Partition::layout(tree.source(), "/r", depth);
        ASSERT_FALSE(segments.empty());

        std::set<std::string> ids;
        double depthOneEnd = 0;
        for (std::size_t i = 0; i < segments.size(); ++i) {
            const auto& s = segments[i];
            // insert() reports false for an id seen before in this layout.
            EXPECT_TRUE(ids.insert(s.id()).second) << s.id();
            EXPECT_GE(s.depth, 1);
            EXPECT_LE(s.depth, depth);
            EXPECT_LE(s.start, s.end);
            EXPECT_GE(s.start, 0.0);
            // The end may pass 1.0 only by rounding.
            EXPECT_LE(s.end, 1.0 + 1e-9);
            if (s.depth == 1) {
                EXPECT_NEAR(s.start, depthOneEnd, 1e-12) << "depth-1 segments tile from 0 without gaps";
                depthOneEnd = s.end;
            }
            // Remainders have no children, and folders at the deepest level drawn are not opened,
            // so only the other folders are checked for being filled.
            if (!s.isRemainder && s.isFolder && s.depth < depth) {
                // Its children follow at once and tile it from its start; they end at its end.
                double position = s.start;
                std::size_t j = i + 1;
                // The scan runs over the deeper segments that follow at once, which form this
                // folder's subtree in depth-first order. It checks only direct children: each must
                // start where the one before ended and stay within the folder. Grandchildren are
                // skipped, since they fill their own parent.
                for (; j < segments.size() && segments[j].depth > s.depth; ++j) {
                    if (segments[j].depth != s.depth + 1) continue;
                    EXPECT_NEAR(segments[j].start, position, 1e-12);
                    EXPECT_GE(segments[j].start, s.start - 1e-12);
                    EXPECT_LE(segments[j].end, s.end + 1e-12);
                    position = segments[j].end;
                }
                // The looser bound allows for rounding that builds up child by child across a
                // folder of many children.
                EXPECT_NEAR(position, s.end, 1e-6) << "a folder's children and remainder fill it";
            }
        }
        // After the loop depthOneEnd holds the end of the last depth-1 segment.
        EXPECT_NEAR(depthOneEnd, 1.0, 1e-12) << "the depth-1 angles sum to the whole folder";
    }
}

// The same layout over a real index of a real folder tree.
TEST(PartitionLayout, ReadsARealIndex) {
    test::TempTree tree;
    tree.writeSize("videos/a.mkv", 6'000'000);
    tree.writeSize("videos/b.mkv", 2'000'000);
    tree.writeSize("code/src/main.cpp", 3'000'000);
    tree.writeSize("notes.txt", 2'000);
    const auto index = DiskIndex::build(tree.path(), 1'000'000);
    // The index itself serves as the source, with its own root path as the root.
    const auto segments = Partition::layout(*index, index->rootPath, 4);
    ASSERT_GE(segments.size(), 5u);
    // Videos holds 8,000,000 of the roughly 11,000,000 bytes written, so it comes first, with its
    // larger file a.mkv right after it at depth 2.
    EXPECT_EQ(segments[0].url, tree / "videos");
    EXPECT_EQ(segments[0].bytes, index->size(tree / "videos"));
    EXPECT_EQ(segments[1].url, tree / "videos/a.mkv");
    EXPECT_FALSE(segments[1].isFolder);
    EXPECT_EQ(segments[1].depth, 2);
    const double rootTotal = static_cast<double>(index->size(index->rootPath));
    EXPECT_NEAR(segments[0].end, static_cast<double>(index->size(tree / "videos")) / rootTotal, 1e-12);
    double sum = 0;
    for (const auto& s : segments) {
        // Only depth-1 widths are summed, since deeper segments lie inside them and would count
        // twice.
        if (s.depth == 1) sum += s.end - s.start;
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
}

}  // namespace
}  // namespace korvane
