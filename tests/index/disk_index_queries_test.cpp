/*
 * Checks the query side of a built disk index, comparing its answers with `lstat` allocations and
 * with `find` output. The queries covered are sizes, children, details, large-file lists, search,
 * kind totals, untouched bytes, matchesDisk and summary. The `IndexedTree` fixture builds one
 * index per test in `SetUp`. Tests that change a timestamp or the tree build again, because an
 * index reflects the disk as it was at build time. Sizes are allocated bytes unless a field is
 * named logical.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <numeric>
#include <sstream>

#include "index/disk_index.h"
#include "support/process.h"
#include "support/temp_tree.h"

namespace korvane {
namespace {

// Returns the allocated bytes of the path itself, without following a link, as `st_blocks` × 512,
// or -1 when `lstat` fails.
std::int64_t allocated(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_blocks) * 512 : -1;
}

// Collects the non-empty lines of tool output into a set, so `find` results compare with the index
// without regard to order.
std::set<std::string> lines(const std::string& output) {
    std::set<std::string> result;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty()) result.insert(line);
    }
    return result;
}

constexpr std::int64_t largeFromBytes = 100'000;

// A small home-like tree with large and small files, kind contexts, an empty folder and
// a symbolic link; the index keeps files of 100,000 counted bytes or more as large files.
class IndexedTree : public ::testing::Test {
protected:
    // Only report.pdf, IMG_0001.JPG and report.bin reach the 100,000-byte threshold. The file
    // under Tool.app, the one under node_modules and the one under .cache give the apps, developer
    // and caches contexts used by the kind tests.
    void SetUp() override {
        tree.writeSize("docs/report.pdf", 150'000);
        tree.writeSize("docs/Annual Report.txt", 5'000);
        tree.writeSize("docs/annual_report.md", 3'000);
        tree.mkdir("docs/empty");
        tree.writeSize("docs/Reports/q1.csv", 9'000);
        tree.writeSize("photos/IMG_0001.JPG", 400'000);
        tree.writeSize("photos/Tool.app/Contents/report.bin", 200'000);
        tree.writeSize("code/node_modules/pkg/index.js", 20'000);
        tree.mkdir("code/node_modules/empty");
        tree.writeSize(".cache/thumb.png", 8'000);
        tree.write("empty.bin");
        tree.symlink(tree / "docs", "shortcut");
        index = DiskIndex::build(tree.path(), largeFromBytes);
    }

    test::TempTree tree;
    std::shared_ptr<DiskIndex> index;
};

TEST_F(IndexedTree, SizesChildrenAndKnownSizes) {
    // A folder's size includes its subfolders, so the q1.csv file inside Reports counts towards
    // docs.
    const std::int64_t docs = index->size(tree / "docs");
    EXPECT_EQ(docs, allocated(tree / "docs/report.pdf") + allocated(tree / "docs/Annual Report.txt") +
                        allocated(tree / "docs/annual_report.md") + allocated(tree / "docs/Reports/q1.csv"));
    EXPECT_EQ(index->size(tree.path()), index->folders.total[0]);
    EXPECT_EQ(index->size(tree / "shortcut"), docs);  // reached through a link
    EXPECT_EQ(index->size(tree / "Docs"), 0);         // names are case-sensitive
    // `size` answers for folders only, so a file, even a large one, gets 0.
    EXPECT_EQ(index->size(tree / "docs/report.pdf"), 0);
    EXPECT_EQ(index->size(tree.path() + "2"), 0);  // a sibling whose name merely begins alike
    EXPECT_TRUE(index->children(tree.path() + "2").empty());
    EXPECT_EQ(index->knownSize(tree.path() + "2"), std::nullopt);
    EXPECT_EQ(index->details(tree.path() + "2"), std::nullopt);
    // A path outside the index is not reported as differing from the disk.
    EXPECT_TRUE(index->matchesDisk(tree.path() + "2"));

    const auto children = index->children(tree / "docs");
    // Only large files and non-empty folders are children, listed by size from largest down, so
    // the 150,000-byte report comes before the Reports folder.
    ASSERT_EQ(children.size(), 2u);  // the empty folder and the small files do not appear
    EXPECT_EQ(children[0], (FolderSize{tree / "docs/report.pdf", allocated(tree / "docs/report.pdf"), false}));
    EXPECT_EQ(children[1], (FolderSize{tree / "docs/Reports", allocated(tree / "docs/Reports/q1.csv"), true}));
    const auto top = index->children(tree.path());
    EXPECT_TRUE(std::is_sorted(top.begin(), top.end(), [](auto& a, auto& b) { return a.bytes > b.bytes; }));
    EXPECT_EQ(top.front().url, tree / "photos");

    EXPECT_EQ(index->knownSize(tree / "docs"), docs);
    // An empty folder has a known size of 0, a large file has its allocation, and a small file has
    // none.
    EXPECT_EQ(index->knownSize(tree / "docs/empty"), 0);
    EXPECT_EQ(index->knownSize(tree / "docs/report.pdf"), allocated(tree / "docs/report.pdf"));
    EXPECT_EQ(index->knownSize(tree / "docs/annual_report.md"), std::nullopt);  // small files are not known
    // `measure` adds folders, a small file that `knownSize` has no figure for, and a path reached
    // through the shortcut; an empty list sums to 0.
    EXPECT_EQ(index->measure({tree / "docs", tree / "docs/annual_report.md", tree / "shortcut/report.pdf"}),
              docs + allocated(tree / "docs/annual_report.md") + allocated(tree / "docs/report.pdf"));
    EXPECT_EQ(index->measure({}), 0);
}

TEST_F(IndexedTree, DetailsOfFoldersAndFilesLargeOrSmall) {
    const auto root = index->details(tree.path());
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(root->size, index->size(tree.path()));
    // Nine files: four in docs and its Reports folder, two under photos, index.js, thumb.png and
    // empty.bin.
    EXPECT_EQ(root->files, 9);
    EXPECT_EQ(root->folders, static_cast<int>(index->folders.subtree(0).size()) - 1);
    // The logical bytes are the written sizes; empty.bin adds nothing.
    EXPECT_EQ(root->logical, 150'000 + 5'000 + 3'000 + 9'000 + 400'000 + 200'000 + 20'000 + 8'000);
    EXPECT_TRUE(root->newestChange.has_value());

    const auto small = index->details(tree / "docs/annual_report.md");
    ASSERT_TRUE(small.has_value());
    // The fields are allocated size, logical size, file count, folder count and newest change, so
    // a single small file reports one file and no folders.
    EXPECT_EQ(*small, (ItemDetails{allocated(tree / "docs/annual_report.md"), 3'000, 1, 0, small->newestChange}));
    tree.touch("docs/Annual Report.txt", 978'307'200 + 86'400 * 3 + 500);  // day 3 since 2001
    // The timestamp was changed after the fixture's build, so a fresh index is needed to see it.
    const auto dated = DiskIndex::build(tree.path(), largeFromBytes);
    EXPECT_EQ(dated->newestChange(tree / "docs/Annual Report.txt"), Date::fromReference(86'400 * 3));

    const auto empty = index->details(tree / "code/node_modules/empty");
    // An empty folder gives zero counts and no newest change, while a missing path gives no
    // details at all.
    EXPECT_EQ(empty, (ItemDetails{0, 0, 0, 0, std::nullopt}));
    EXPECT_EQ(index->details(tree / "docs/missing.txt"), std::nullopt);
    EXPECT_EQ(index->newestChange(tree / "nowhere/x"), std::nullopt);
}

TEST_F(IndexedTree, FilesAtLeastAThresholdAgreeWithFind) {
    // A threshold of 0 returns every file. The index records a modification time for each file but
    // never a last-opened time.
    const auto every = index->files(0);
    const auto found = test::run({"find", tree.path(), "-type", "f"});
    std::set<std::string> paths;
    for (const auto& file : every) {
        paths.insert(file.url);
        EXPECT_FALSE(file.lastOpened.has_value());
        EXPECT_TRUE(file.modified.has_value());
    }
    EXPECT_EQ(paths, lines(found.output));
    // The threshold is inclusive: asking for exactly the photo's allocation still returns the
    // photo, and only it.
    const auto large = index->files(allocated(tree / "photos/IMG_0001.JPG"));
    ASSERT_EQ(large.size(), 1u);
    EXPECT_EQ(large[0].url, tree / "photos/IMG_0001.JPG");
}

TEST_F(IndexedTree, SearchAgreesWithFindIname) {
    // The text matches names case-insensitively as a substring, like `find -iname "*report*"`.
    // Folder names match too, so docs/Reports appears among the results.
    const auto results = index->search(FindQuery{.text = "REPORT"}, Date::now());
    EXPECT_TRUE(std::is_sorted(results.begin(), results.end(), [](auto& a, auto& b) { return a.bytes > b.bytes; }));
    std::set<std::string> files;
    std::set<std::string> folders;
    for (const auto& result : results) (result.isFolder ? folders : files).insert(result.url);
    EXPECT_EQ(files, lines(test::run({"find", tree.path(), "-type", "f", "-iname", "*report*"}).output));
    // `-mindepth 1` keeps the root itself out of the folders `find` reports.
    EXPECT_EQ(folders,
              lines(test::run({"find", tree.path(), "-mindepth", "1", "-type", "d", "-iname", "*report*"}).output));

    // Filters leave folders out; the search is scoped and limited.
    const auto pdfs = index->search(FindQuery{.text = "ext:PDF report"}, Date::now());
    ASSERT_EQ(pdfs.size(), 1u);
    EXPECT_EQ(pdfs[0].url, tree / "docs/report.pdf");
    const auto scoped = index->search(FindQuery{.text = "report", .scope = tree / "docs", .limit = 2}, Date::now());
    ASSERT_EQ(scoped.size(), 2u);
    EXPECT_EQ(scoped[0].url, tree / "docs/report.pdf");
    EXPECT_EQ(scoped[1].url, tree / "docs/Reports");
    // A file as scope, a scope outside the index and a limit of 0 each give no results.
    EXPECT_TRUE(index->search(FindQuery{.text = "", .scope = tree / "docs/report.pdf"}, Date::now()).empty());
    EXPECT_TRUE(index->search(FindQuery{.text = "", .scope = "/elsewhere"}, Date::now()).empty());
    EXPECT_TRUE(index->search(FindQuery{.text = "", .limit = 0}, Date::now()).empty());
    // The space in the query must match, so only "Annual Report.txt" matches and
    // "annual_report.md" does not.
    EXPECT_EQ(index->search(FindQuery{.text = "annual report"}, Date::now()).size(), 1u);  // not annual_report
    // With empty text and a limit of 1, the single hit is the largest file.
    const auto largest = index->search(FindQuery{.text = "", .limit = 1}, Date::now());
    ASSERT_EQ(largest.size(), 1u);
    EXPECT_EQ(largest[0].url, tree / "photos/IMG_0001.JPG");
}

TEST_F(IndexedTree, SearchByKindAgeAndSize) {
    const auto apps = index->search(FindQuery{.text = "", .kind = FileKind::apps}, Date::now());
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].url, tree / "photos/Tool.app/Contents/report.bin");
    const auto images = index->search(FindQuery{.text = "", .kind = FileKind::images}, Date::now());
    ASSERT_EQ(images.size(), 1u);  // the thumbnail lies in a cache folder, which outranks its extension
    EXPECT_EQ(images[0].url, tree / "photos/IMG_0001.JPG");
    const auto caches = index->search(FindQuery{.text = "", .kind = FileKind::cachesLogs}, Date::now());
    ASSERT_EQ(caches.size(), 1u);
    EXPECT_EQ(caches[0].url, tree / ".cache/thumb.png");
    // Three files allocate at least 150,000 bytes: the report, the photo and the file under
    // Tool.app.
    EXPECT_EQ(index->search(FindQuery{.text = "", .minSize = 150'000}, Date::now()).size(), 3u);

    // The report is dated ten days back and the index rebuilt, so a 9-day window leaves it out and
    // an 11-day window takes it in.
    tree.touch("docs/report.pdf", static_cast<std::int64_t>(Date::now().unixSeconds()) - 86'400 * 10);
    const auto aged = DiskIndex::build(tree.path(), largeFromBytes);
    const auto recent = aged->search(FindQuery{.text = "report", .modifiedWithinDays = 9}, Date::now());
    for (const auto& result : recent) EXPECT_NE(result.url, tree / "docs/report.pdf");
    EXPECT_EQ(aged->search(FindQuery{.text = "report", .modifiedWithinDays = 11}, Date::now()).size(),
              recent.size() + 1);
}

TEST(IndexSearch, EqualSizesKeepTheEarlierHitAndFilesComeBeforeFolders) {
    test::TempTree tree;
    // Six files of identical size, so only the order of visiting can decide which of them a
    // limited search keeps.
    for (int i = 0; i < 6; ++i) tree.writeSize("same/file" + std::to_string(i), 8'192);
    const auto index = DiskIndex::build(tree.path(), 0);
    const auto all = index->search(FindQuery{.text = "file"}, Date::now());
    const auto three = index->search(FindQuery{.text = "file", .limit = 3}, Date::now());
    ASSERT_EQ(three.size(), 3u);
    // The first three rows met keep their places; later rows of equal size do not displace them.
    std::set<std::string> firstRows;
    for (const auto& row : index->files(0)) {
        if (firstRows.size() < 3) firstRows.insert(row.url);
    }
    std::set<std::string> kept;
    for (const auto& hit : three) kept.insert(hit.url);
    EXPECT_EQ(kept, firstRows);
    EXPECT_EQ(all.size(), 6u);

    test::TempTree tie;
    // The folder box and the file box.bin are both 4,096 bytes, so only the tie rule orders them.
    tie.writeSize("box/item", 4'096);  // a folder "box" of 4,096 bytes and a file of 4,096
    tie.writeSize("box.bin", 4'096);
    const auto tied = DiskIndex::build(tie.path(), 0)->search(FindQuery{.text = "box"}, Date::now());
    ASSERT_EQ(tied.size(), 2u);
    EXPECT_FALSE(tied[0].isFolder);
    EXPECT_TRUE(tied[1].isFolder);
}

TEST(IndexSearch, ManyFoldersGiveTheSameLargestHitsAsFind) {
    // Enough folders that the scan is split across cores.
    test::TempTree tree;
    // 4,500 files under 45 top folders, each file in its own folder, with sizes cycling through 37
    // multiples of 4,096.
    for (int i = 0; i < 4'500; ++i) {
        tree.writeSize("f" + std::to_string(i / 100) + "/d" + std::to_string(i) + "/Match" + std::to_string(i),
                       (i % 37 + 1) * 4'096);
    }
    // A file whose name does not match, placed among the matching ones.
    tree.writeSize("f1/other", 40 * 4'096);
    const auto index = DiskIndex::build(tree.path(), 0);
    // The limit exceeds the number of hits, so every match is returned and must equal `find`'s
    // list.
    const auto all = index->search(FindQuery{.text = "match", .limit = 10'000}, Date::now());
    std::set<std::string> files;
    for (const auto& hit : all) {
        if (!hit.isFolder) files.insert(hit.url);
    }
    EXPECT_EQ(files, lines(test::run({"find", tree.path(), "-type", "f", "-iname", "*match*"}).output));

    std::vector<std::int64_t> sizes;
    for (const auto& row : index->files(0)) {
        if (row.url.find("Match") != std::string::npos) sizes.push_back(row.bytes);
    }
    // The reference sizes of all Match files, largest first, against which the top 150 hits are
    // checked one by one.
    std::sort(sizes.rbegin(), sizes.rend());
    const auto top = index->search(FindQuery{.text = "match ext:", .limit = 150}, Date::now());
    ASSERT_EQ(top.size(), 0u);  // no name ends with a period
    // The text matches regardless of case. The minimum size is a filter, so folders are left out
    // and the 150 hits are the 150 largest matching files.
    const auto largest = index->search(FindQuery{.text = "MATCH", .minSize = 1, .limit = 150}, Date::now());
    ASSERT_EQ(largest.size(), 150u);
    for (std::size_t i = 0; i < largest.size(); ++i) EXPECT_EQ(largest[i].bytes, sizes[i]);
}

TEST(IndexSearch, SplitScanKeepsTheSameTiedHitsAsOnePass) {
    // Few distinct sizes over enough folders to split the scan: which of many equal-size
    // files make the cut must not depend on how the scan was split.
    test::TempTree tree;
    std::uint32_t seed = 12345;
    for (int i = 0; i < 3'000; ++i) {
        seed = seed * 1'103'515'245u + 12'345u;
        // Each file gets 1, 4,097 or 8,193 bytes, so across 3,000 files almost every cut falls
        // among ties.
        tree.writeSize("d" + std::to_string(i) + "/match" + std::to_string(i), 1 + 4'096 * ((seed >> 16) % 3));
    }
    const auto index = DiskIndex::build(tree.path(), 0);

    // One pass over the rows in visiting order through a min-heap whose entry needs a
    // strictly larger size than the smallest held.
    const auto onePass = [&](std::size_t limit) {
        std::vector<IndexedFile> heap;
        for (const auto& row : index->files(0)) {
            if (heap.size() < limit) {
                heap.push_back(row);
                // Sift-up: a new entry rises while it is smaller than its parent, keeping the
                // smallest held size at the front.
                for (std::size_t at = heap.size() - 1; at > 0 && heap[at].bytes < heap[(at - 1) / 2].bytes;) {
                    std::swap(heap[at], heap[(at - 1) / 2]);
                    at = (at - 1) / 2;
                }
            } else if (heap.front().bytes < row.bytes) {
                heap.front() = row;
                // Sift-down after the front is replaced: swap with the smaller child until neither
                // child is smaller.
                for (std::size_t at = 0;;) {
                    std::size_t choice = at;
                    for (const std::size_t child : {2 * at + 1, 2 * at + 2}) {
                        if (child < heap.size() && heap[child].bytes < heap[choice].bytes) choice = child;
                    }
                    if (choice == at) break;
                    std::swap(heap[at], heap[choice]);
                    at = choice;
                }
            }
        }
        // A stable sort keeps the heap's order among equal sizes, so the reference order of tied
        // hits is fixed.
        std::stable_sort(heap.begin(), heap.end(), [](const auto& a, const auto& b) { return a.bytes > b.bytes; });
        std::vector<std::string> urls;
        for (const auto& hit : heap) urls.push_back(hit.url);
        return urls;
    };
    for (const int limit : {5, 40, 700}) {
        std::vector<std::string> found;
        for (const auto& hit : index->search(FindQuery{.text = "match", .minSize = 1, .limit = limit}, Date::now())) {
            found.push_back(hit.url);
        }
        EXPECT_EQ(found, onePass(static_cast<std::size_t>(limit))) << "limit " << limit;
    }
}

TEST_F(IndexedTree, KindTotalsAddUpToTheRootAndUntouchedBytes) {
    const auto totals = index->kindTotals();
    const std::int64_t sum = std::accumulate(totals.begin(), totals.end(), std::int64_t{0},
                                             [](std::int64_t acc, const auto& entry) { return acc + entry.second; });
    // Every byte of the root lands in exactly one kind, so the totals add up to the root's size.
    EXPECT_EQ(sum, index->size(tree.path()));
    EXPECT_EQ(totals.at(FileKind::apps), allocated(tree / "photos/Tool.app/Contents/report.bin"));
    EXPECT_EQ(totals.at(FileKind::developer), allocated(tree / "code/node_modules/pkg/index.js"));
    EXPECT_EQ(totals.at(FileKind::cachesLogs), allocated(tree / ".cache/thumb.png"));
    EXPECT_EQ(totals.at(FileKind::images), allocated(tree / "photos/IMG_0001.JPG"));
    // A kind with no bytes gets no entry at all.
    EXPECT_FALSE(totals.contains(FileKind::video));

    const auto underApp = index->kindTotals(tree / "photos/Tool.app/Contents");
    EXPECT_EQ(underApp.size(), 1u);
    EXPECT_TRUE(underApp.contains(FileKind::apps));
    // A developer folder without files still makes its entry; a plain empty folder does not.
    EXPECT_EQ(index->kindTotals(tree / "code/node_modules/empty"),
              (std::unordered_map<FileKind, std::int64_t>{{FileKind::developer, 0}}));
    EXPECT_TRUE(index->kindTotals(tree / "docs/empty").empty());
    EXPECT_TRUE(index->kindTotals(tree / "missing").empty());

    const std::int64_t now = static_cast<std::int64_t>(Date::now().unixSeconds());
    tree.touch("docs/report.pdf", now - 86'400 * 400);
    tree.touch("photos/IMG_0001.JPG", now - 86'400 * 365);  // exactly at the cutoff day: not counted
    const auto aged = DiskIndex::build(tree.path(), largeFromBytes);
    // Only the report, dated 400 days back, lies beyond a 365-day cutoff; the photo sits exactly
    // at the cutoff and is not counted.
    const auto untouched = aged->untouchedBytes(365, Date::now());
    EXPECT_EQ(untouched.count, 1);
    EXPECT_EQ(untouched.bytes, allocated(tree / "docs/report.pdf"));
    // A negative day count clamps, so all nine files count as untouched.
    EXPECT_EQ(aged->untouchedBytes(-100'000, Date::now()).count, 9);  // the cutoff clamps to the row range
}

TEST_F(IndexedTree, MatchesDiskComparesSubfolderNamesOnly) {
    EXPECT_TRUE(index->matchesDisk(tree / "docs"));
    tree.write("docs/new-file.txt", "x");
    tree.symlink(tree / "photos", "docs/linked-folder");
    // A new file and a new symbolic link do not change the result; only a new subfolder name does.
    EXPECT_TRUE(index->matchesDisk(tree / "docs"));
    tree.mkdir("docs/new-folder");
    EXPECT_FALSE(index->matchesDisk(tree / "docs"));

    const auto skipping = DiskIndex::build(tree.path(), largeFromBytes, {"docs/Reports"});
    // A skipped subfolder still exists on disk, so the folder and the root still match.
    EXPECT_TRUE(skipping->matchesDisk(tree / "docs"));
    EXPECT_TRUE(skipping->matchesDisk(tree.path()));
    test::removeTree(tree / "docs");
    // Once docs has been removed, the folder can no longer be listed and so does not match.
    EXPECT_FALSE(skipping->matchesDisk(tree / "docs"));  // the folder can no longer be listed
}

TEST(IndexQueries, SummaryTakesKnownSizesAndTheLargestFiles) {
    test::TempTree tree;
    tree.writeSize("a/big", 300'000);
    tree.writeSize("a/medium", 200'000);
    tree.writeSize("b/small", 10'000);
    tree.writeSize("outside/x", 50'000);
    const auto index = DiskIndex::build(tree / "a", 0);
    const std::vector<std::string> candidates = {tree / "outside", tree / "a"};
    // The index covers only a, yet both candidates are sized, and the one outside the index is
    // measured from the disk. With a count of 1, folders and files each keep only their largest
    // entry, while allFolders keeps every candidate, largest first.
    const auto summary = index->summary(candidates, 1, 200'000);
    ASSERT_EQ(summary.allFolders.size(), 2u);
    EXPECT_EQ(summary.allFolders[0], (FolderSize{tree / "a", index->size(tree / "a"), true}));
    EXPECT_EQ(summary.allFolders[1], (FolderSize{tree / "outside", allocated(tree / "outside/x"), true}));
    EXPECT_EQ(summary.folders, std::vector<FolderSize>{summary.allFolders[0]});
    EXPECT_EQ(summary.files, (std::vector<FolderSize>{{tree / "a/big", allocated(tree / "a/big"), false}}));
    // A count of 0 empties both lists but leaves allFolders complete.
    const auto none = index->summary(candidates, 0);
    EXPECT_TRUE(none.folders.empty());
    EXPECT_TRUE(none.files.empty());
    EXPECT_EQ(none.allFolders.size(), 2u);
}

TEST(IndexQueries, UnreadableFolderDoesNotMatchDisk) {
    if (::geteuid() == 0) GTEST_SKIP() << "root lists every folder";
    test::TempTree tree;
    tree.mkdir("locked/inner");
    const auto index = DiskIndex::build(tree.path(), 0);
    // The folder is locked after the build, so the index still lists its subfolder while the disk
    // can no longer be listed.
    tree.chmod("locked", 0);
    EXPECT_FALSE(index->matchesDisk(tree / "locked"));
}

}  // namespace
}  // namespace korvane
