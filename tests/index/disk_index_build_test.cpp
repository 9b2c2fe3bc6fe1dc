/*
 * Builds disk indexes over temporary trees and checks them against `find` and `du`, across worker
 * counts, skip lists, root spellings, unreadable folders, large-file thresholds and progress
 * reporting. `findFigures` and `duFileBytes` turn the tools' output into a file count and
 * allocated bytes, with each hard-linked inode counted once, so that `folders.total[0]` and
 * `fileCount()` can be compared directly. `test::snapshot` gives a per-folder view keyed by path
 * relative to the root, with "" for the root, and `test::expectConsistent` checks the index's own
 * bookkeeping after each build.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "index/disk_index.h"
#include "index_snapshot.h"
#include "support/process.h"
#include "support/temp_tree.h"

namespace korvane {
namespace {

using test::TempTree;

// What outside tools say about the regular files of a tree: their number, and their
// allocated bytes with each hard-linked file counted once.
struct ToolFigures {
    std::int64_t files = 0;
    std::int64_t bytes = 0;
};

// Runs `find` to print each regular file's inode and its allocated size in 512-byte blocks. Every
// line counts as a file, but bytes are added only the first time an inode is seen, so a file with
// two hard links adds its blocks once.
ToolFigures findFigures(const std::string& root) {
    const auto listed = test::run({"find", root, "-type", "f", "-printf", "%i %b\\n"});
    EXPECT_EQ(listed.status, 0) << listed.output;
    ToolFigures figures;
    std::set<std::string> inodes;
    std::istringstream lines(listed.output);
    std::string inode;
    std::int64_t blocks = 0;
    // Only the inode and block count are printed, never the name, so a file name holding a newline
    // or a space cannot break this whitespace-separated parse.
    while (lines >> inode >> blocks) {
        ++figures.files;
        if (inodes.insert(inode).second) figures.bytes += blocks * 512;
    }
    return figures;
}

// du counts the blocks of folders and symbolic links as well (a long link target takes a
// block of its own); take them away to get the regular files' share.
std::int64_t duFileBytes(const std::string& root) {
    // `du -s -B1` gives the whole tree's allocation in bytes. Without the correction below it
    // would also include the blocks of folders and symbolic links, which the index does not count.
    const auto du = test::run({"du", "-s", "-B1", root});
    // `!` `-type f` matches every entry that is not a regular file, the root folder included, so
    // each of their blocks is subtracted from du's total.
    const auto folders = test::run({"find", root, "!", "-type", "f", "-printf", "%b\\n"});
    EXPECT_EQ(du.status, 0) << du.output;
    // `stoll` reads only the leading number and stops at the tab that comes before the path.
    std::int64_t total = std::stoll(du.output);
    std::istringstream lines(folders.output);
    for (std::int64_t blocks; lines >> blocks;) total -= blocks * 512;
    return total;
}

// Covers each case the build has to handle. There are two hard-link pairs, one split across
// folders, a sparse file, links to a file, a folder and nowhere, and names with spaces, a newline
// and raw bytes. It also has an empty folder and 300 small files whose sizes run from 100 to
// 11,163 bytes.
void makeVariedTree(TempTree& tree) {
    tree.writeSize("docs/report.pdf", 1'500'000);
    tree.writeSize("docs/notes.txt", 3'000);
    tree.write("docs/empty.txt");
    // Asks for a 50,000,000-byte logical size; the test below expects no blocks to be allocated
    // for it.
    tree.sparse("docs/disk.img", 50'000'000);
    tree.writeSize("docs/deep/er/still/file.bin", 70'000);
    tree.hardlink("docs/report.pdf", "docs/report-link.pdf");
    tree.hardlink("docs/notes.txt", "other/notes-elsewhere.txt");
    tree.symlink(tree / "docs/report.pdf", "links/to-file");
    tree.symlink(tree / "docs", "links/to-folder");
    tree.symlink("nowhere", "links/dangling");
    tree.writeSize("odd names/with space.txt", 5'000);
    tree.writeSize("odd names/new\nline.txt", 6'000);
    tree.writeSize(std::string("odd names/bad\xff\xfe folder/inside.bin"), 7'000);
    tree.mkdir("empty folder");
    for (int i = 0; i < 300; ++i) tree.writeSize("many/f" + std::to_string(i), 100 + i * 37);
}

TEST(DiskIndexBuild, AgreesWithFindAndDu) {
    if (!test::hasProgram("find") || !test::hasProgram("du")) GTEST_SKIP() << "find or du is missing";
    TempTree tree;
    makeVariedTree(tree);
    // A threshold of 1,000,000 bytes leaves the report as the only large file, since the sparse
    // image allocates nothing.
    const auto index = DiskIndex::build(tree.path(), 1'000'000);

    const ToolFigures figures = findFigures(tree.path());
    EXPECT_EQ(index->fileCount(), figures.files);
    // `total[0]` is the root folder's total, which must match both the deduplicated `find` sum and
    // `du`.
    EXPECT_EQ(index->folders.total[0], figures.bytes);
    EXPECT_EQ(index->folders.total[0], duFileBytes(tree.path()));
    test::expectConsistent(*index);

    const auto folders = test::snapshot(*index);
    // The symlinked folder must not appear as a folder, and the `links` folder has no rows because
    // symbolic links are not counted as files.
    EXPECT_EQ(folders.count("links/to-folder"), 0u);  // links are never followed
    EXPECT_TRUE(folders.at("links").rows.empty());
    EXPECT_TRUE(folders.count("empty folder"));
    EXPECT_TRUE(folders.count(std::string("odd names/bad\xff\xfe folder")));
    EXPECT_EQ(folders.at("docs/deep/er/still").rows.size(), 1u);

    // The hard-linked report counts once, whichever link came first; the large-file
    // list holds the link that counted.
    const auto& docs = folders.at("docs");
    std::map<std::string, FileEntry> rows;
    for (const auto& row : docs.rows) rows.emplace(row.name, row);
    const FileEntry& report = rows.at("report.pdf");
    const FileEntry& link = rows.at("report-link.pdf");
    // Exactly one of the two hard links carries the bytes; the other row shows zero allocated and
    // zero logical bytes.
    EXPECT_EQ(std::min(report.size, link.size), 0);
    EXPECT_GT(std::max(report.size, link.size), 1'000'000);
    EXPECT_EQ(std::min(report.logical, link.logical), 0);
    EXPECT_EQ(std::max(report.logical, link.logical), 1'500'000);
    ASSERT_EQ(docs.large.size(), 1u);
    EXPECT_EQ(docs.large[0].bytes, std::max(report.size, link.size));

    EXPECT_EQ(rows.at("disk.img").size, 0);  // sparse: nothing allocated
    EXPECT_EQ(rows.at("disk.img").logical, 50'000'000);
    EXPECT_EQ(rows.at("empty.txt").size, 0);
}

// 144 leaf folders of 12 files each. Every third leaf (b = 0, 3, 6, 9) also hard-links its file1
// to a root-level file named after the next level, so the shared inodes cross the parts of the
// tree that different workers may take.
TEST(DiskIndexBuild, AgreesWithDuOnAWideTreeWithManyWorkers) {
    if (!test::hasProgram("find") || !test::hasProgram("du")) GTEST_SKIP() << "find or du is missing";
    TempTree tree;
    for (int a = 0; a < 12; ++a) {
        for (int b = 0; b < 12; ++b) {
            const std::string folder = "level" + std::to_string(a) + "/sub" + std::to_string(b);
            for (int f = 0; f < 12; ++f) tree.writeSize(folder + "/file" + std::to_string(f), a * 1000 + b * 100 + f);
            if (b % 3 == 0)
                tree.hardlink(folder + "/file1", "level" + std::to_string((a + 1) % 12) + "-link" + std::to_string(b));
        }
    }
    for (const int workers : {1, 2, 8}) {
        // The arguments are the path, the large threshold, the skip list, the event ID, the
        // progress callback and the worker count, as the other calls here use them.
        const auto index = DiskIndex::build(tree.path(), 1'000'000, {}, 0, {}, workers);
        const ToolFigures figures = findFigures(tree.path());
        EXPECT_EQ(index->fileCount(), figures.files) << workers << " workers";
        EXPECT_EQ(index->folders.total[0], figures.bytes) << workers << " workers";
        EXPECT_EQ(index->folders.total[0], duFileBytes(tree.path())) << workers << " workers";
        // The root, 12 level folders and 144 sub folders; the root-level link files add no
        // folders.
        EXPECT_EQ(index->folders.subtree(0).size(), 1u + 12u + 144u);
        test::expectConsistent(*index);
    }
}

// Every folder's files and their allocated bytes as find sees them, a hard-linked file
// counted once (at whichever link the index counted it, so only the sum is compared).
TEST(DiskIndexBuild, AgreesWithFindFolderByFolder) {
    if (!test::hasProgram("find")) GTEST_SKIP() << "find is missing";
    TempTree tree;
    // Folders of many entries are handed out in several batches and listed by several
    // workers; a long chain is the deepest case of the order in which folders are joined.
    for (int f = 0; f < 1200; ++f) tree.writeSize("crowded/file" + std::to_string(f), 1 + (f * 7919) % 20'000);
    // Sizes cycle through 0, 4,096 and 8,192 bytes, so a third of these files are empty.
    for (int f = 0; f < 300; ++f) tree.writeSize("crowded/inner/file" + std::to_string(f), 4096 * (f % 3));
    std::string chain = "chain";
    for (int level = 0; level < 40; ++level) {
        chain += "/level" + std::to_string(level);
        tree.writeSize(chain + "/file", 100 * level);
    }
    for (int a = 0; a < 30; ++a) tree.mkdir("wide/empty" + std::to_string(a));
    tree.hardlink("crowded/file5", "wide/link");

    // One tab-separated line per file: its parent folder, its inode and its block count. Tabs are
    // used because no name here contains one.
    const auto listed = test::run({"find", tree.path(), "-type", "f", "-printf", "%h\t%i\t%b\n"});
    ASSERT_EQ(listed.status, 0) << listed.output;
    std::map<std::string, std::int64_t> filesIn;
    std::int64_t bytes = 0;
    std::set<std::string> inodes;
    std::istringstream lines(listed.output);
    for (std::string line; std::getline(lines, line);) {
        const auto tab = line.find('\t'), second = line.find('\t', tab + 1);
        std::string folder = line.substr(0, tab);
        // Rewrites the parent as a path relative to the root, with the root itself as "", to match
        // the snapshot's keys.
        folder = folder == tree.path() ? "" : folder.substr(tree.path().size() + 1);
        ++filesIn[folder];
        // The inode sits between the two tabs; its blocks are added only on first sight, as in
        // `findFigures`.
        if (inodes.insert(line.substr(tab + 1, second - tab - 1)).second)
            bytes += std::stoll(line.substr(second + 1)) * 512;
    }

    for (const int workers : {1, 3, 8}) {
        const auto index = DiskIndex::build(tree.path(), 1'000'000, {}, 0, {}, workers);
        const auto folders = test::snapshot(*index);
        std::int64_t own = 0;
        for (const auto& [path, view] : folders) {
            // Folders that `find` listed no files in, such as the 30 empty ones, expect zero rows.
            const auto expected = filesIn.count(path) ? filesIn.at(path) : 0;
            EXPECT_EQ(static_cast<std::int64_t>(view.rows.size()), expected) << path << ", " << workers << " workers";
            std::int64_t rowBytes = 0;
            for (const FileEntry& row : view.rows) rowBytes += row.size;
            // A folder's own bytes must equal the sum of its rows' allocated sizes, so the
            // uncounted hard link adds 0 here.
            EXPECT_EQ(view.own, rowBytes) << path;
            own += view.own;
        }
        // The root, plus crowded and crowded/inner (2), plus chain and its 40 levels (41), plus
        // wide and its 30 empty folders (31), gives 75 folders.
        EXPECT_EQ(folders.size(), 1u + 2u + 41u + 31u) << workers << " workers";
        EXPECT_EQ(own, bytes) << workers << " workers";
        EXPECT_EQ(index->folders.total[0], bytes) << workers << " workers";
        test::expectConsistent(*index);
    }
}

TEST(DiskIndexBuild, SkipsExactlyTheListedPaths) {
    TempTree tree;
    tree.writeSize("Library/Caches/big", 20'000);
    tree.writeSize("Library/caches/other", 30'000);
    tree.writeSize("Other/Library/Caches/kept", 40'000);
    tree.writeSize("Library/own", 1'000);

    // Only an exact relative path is skipped. A trailing slash, a case change, a missing folder
    // and an empty entry skip nothing, and the duplicate is harmless.
    const std::vector<std::string> skips = {"Library/Caches", "Library/Caches/", "library/caches", "Missing", "",
                                            "Library/Caches"};
    const auto index = DiskIndex::build(tree.path(), 1'000'000, skips, 77);
    const auto folders = test::snapshot(*index);
    EXPECT_EQ(folders.count("Library/Caches"), 0u);
    EXPECT_EQ(folders.count("Library/caches"), 1u);
    EXPECT_EQ(folders.count("Other/Library/Caches"), 1u);
    const auto unskipped = DiskIndex::build(tree.path());
    // Skipping removes the whole Caches subtree, so Library's total drops by exactly that
    // subtree's unskipped total.
    EXPECT_EQ(folders.at("Library").total,
              test::snapshot(*unskipped).at("Library").total - test::snapshot(*unskipped).at("Library/Caches").total);
    // The skip list is stored sorted and kept as given, with duplicates and ineffective entries
    // included.
    EXPECT_EQ(index->skipped, (std::vector<std::string>{"", "Library/Caches", "Library/Caches", "Library/Caches/",
                                                        "Missing", "library/caches"}));
    EXPECT_EQ(index->eventID, 77u);
    EXPECT_EQ(index->minFileSize, 1'000'000);
}

TEST(DiskIndexBuild, NormalisesTheRoot) {
    TempTree tree;
    tree.writeSize("real/file", 100);
    tree.symlink(tree / "real", "alias");
    // The root is resolved through symbolic links and `.`/`..` segments, and a trailing slash is
    // dropped, so both spellings give the real folder.
    EXPECT_EQ(DiskIndex::build(tree / "alias")->rootPath, tree / "real");
    EXPECT_EQ(DiskIndex::build(tree.path() + "/real/../real/./")->rootPath, tree / "real");
    EXPECT_EQ(DiskIndex::build(tree / "alias")->fileCount(), 1);
}

TEST(DiskIndexBuild, GivesTheRootAloneForWhatCannotBeListed) {
    TempTree tree;
    tree.mkdir("empty");
    tree.write("plain", "content");
    // An empty folder, a regular file, a missing path and /proc all yield an index holding only
    // its root, with no files, bytes or large files.
    for (const std::string& root : {tree / "empty", tree / "plain", tree / "missing", std::string("/proc")}) {
        const auto index = DiskIndex::build(root);
        EXPECT_EQ(index->folders.subtree(0).size(), 1u) << root;
        EXPECT_EQ(index->fileCount(), 0) << root;
        EXPECT_EQ(index->folders.total[0], 0) << root;
        EXPECT_TRUE(index->largeFiles.empty()) << root;
    }
}

TEST(DiskIndexBuild, MakesEveryFileLargeWithAThresholdOfZero) {
    TempTree tree;
    tree.write("a/empty");
    tree.writeSize("a/b/data", 10);
    // A threshold of 0 makes every file large, even the empty one. The URLs are sorted because
    // `files()` promises no order.
    const auto index = DiskIndex::build(tree.path(), 0);
    std::vector<std::string> urls;
    for (const auto& file : index->files()) urls.push_back(file.url);
    std::sort(urls.begin(), urls.end());
    EXPECT_EQ(urls, (std::vector<std::string>{tree / "a/b/data", tree / "a/empty"}));
}

TEST(DiskIndexBuild, ReportsProgressEvery5000Files) {
    const struct {
        int files;
        std::vector<std::int64_t> reported;
    } cases[] = {{4'999, {}}, {5'000, {5'000}}, {10'001, {5'000, 10'000}}};
    for (const auto& c : cases) {
        TempTree tree;
        // The files are spread over 40 folders, so the count crosses folder boundaries.
        for (int i = 0; i < c.files; ++i) tree.write("d" + std::to_string(i % 40) + "/" + std::to_string(i));
        // The callback is guarded by a lock and its results sorted, so the check depends neither
        // on which thread calls it nor on the order of the calls.
        std::mutex lock;
        std::vector<std::int64_t> reported;
        const auto index = DiskIndex::build(tree.path(), 1'000'000, {}, 0, [&](std::int64_t files, std::int64_t bytes) {
            std::lock_guard guard(lock);
            reported.push_back(files);
            EXPECT_EQ(bytes, 0);  // empty files
        });
        std::sort(reported.begin(), reported.end());
        EXPECT_EQ(reported, c.reported) << c.files << " files";
        EXPECT_EQ(index->fileCount(), c.files);
    }
}

TEST(DiskIndexBuild, RecordsAnUnreadableFolderAsEmptyAndGoesOn) {
    // A process running as root can list a folder even with mode 0, so the locked case cannot
    // arise for it.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    TempTree tree;
    tree.writeSize("open/file", 5'000);
    tree.writeSize("locked/hidden", 9'000);
    tree.writeSize("locked/below/deeper", 9'000);
    tree.chmod("locked", 0);
    const auto index = DiskIndex::build(tree.path());
    // Access is restored right after the build, so only the build sees the locked folder.
    tree.chmod("locked", 0755);
    const auto folders = test::snapshot(*index);
    ASSERT_EQ(folders.count("locked"), 1u);
    EXPECT_EQ(folders.at("locked").own, 0);
    EXPECT_EQ(folders.at("locked").total, 0);
    // The locked folder was never listed, so nothing beneath it, not even its subfolder, is
    // recorded.
    EXPECT_EQ(folders.count("locked/below"), 0u);
    EXPECT_EQ(folders.at("open").rows.size(), 1u);
    EXPECT_EQ(index->fileCount(), 1);
}

}  // namespace
}  // namespace korvane
