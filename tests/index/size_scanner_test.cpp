/*
 * Checks SizeScanner, which totals allocated bytes under paths without following symbolic links,
 * against du, DiskIndex and lstat block counts. summarize and topFolders rank candidate folders by
 * size and pick out their large files, and children measures each item of one folder.
 * candidateFolders picks the folders under a home to measure, splitting folders that hold the XDG
 * places or user folders into their parts, whatever way the home or the XDG variables are spelled.
 * Tests that run du or find skip when those tools are missing.
 */
#include "index/size_scanner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "index/disk_index.h"
#include "support/process.h"
#include "support/scoped_environment.h"
#include "support/spelled_home.h"
#include "support/temp_tree.h"

namespace korvane {
namespace {

std::int64_t allocated(const std::string& path) {
    struct stat info {};
    // st_blocks counts 512-byte units whatever the file system's block size, so times 512 gives
    // bytes on disk; lstat keeps a link from being followed, and -1 marks a path it could not
    // read.
    return ::lstat(path.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_blocks) * 512 : -1;
}

TEST(SizeScanner, AgreesWithTheIndexAndWithDu) {
    if (!test::hasProgram("du") || !test::hasProgram("find")) GTEST_SKIP() << "du or find is not installed";
    test::TempTree tree;
    tree.writeSize("a/one.bin", 300'000);
    tree.writeSize("a/b/two.bin", 5'000);
    tree.writeSize("a/b/c/.hidden", 70'000);
    tree.writeSize(".dot/inside", 12'345);
    // The tree mixes a hard link, a sparse file, hidden names, an empty file and a link to a
    // folder, each of which du and the scanner must treat alike.
    tree.hardlink("a/one.bin", "a/b/link.bin");
    tree.sparse("a/sparse.img", 50'000'000);
    tree.writeSize("pkg/Tool.app/Contents/bin", 40'000);
    tree.write("empty");
    tree.symlink(tree / "a", "link-to-a");

    const std::int64_t measured = SizeScanner::size(tree.path());
    // duOfFiles gives du's total for the listed paths, taken as the reference.
    EXPECT_EQ(measured, test::duOfFiles({tree.path()}));
    const auto index = DiskIndex::build(tree.path(), 1);
    // The index built over the same tree must report the same totals, for the root and for a
    // subfolder.
    EXPECT_EQ(measured, index->size(tree.path()));
    EXPECT_EQ(SizeScanner::size(tree / "a"), index->size(tree / "a"));
    EXPECT_EQ(SizeScanner::size(tree / "a/one.bin"), allocated(tree / "a/one.bin"));
    EXPECT_EQ(SizeScanner::size(tree / "a/sparse.img"), allocated(tree / "a/sparse.img"));  // blocks, not length
}

TEST(SizeScanner, LinksAndMissingPlaces) {
    test::TempTree tree;
    tree.writeSize("big/data", 1'000'000);
    tree.symlink(tree / "big", "shortcut");
    tree.writeSize("left/file", 200'000);
    tree.hardlink("left/file", "right/file");
    tree.hardlink("left/file", "left/again");
    const std::int64_t once = allocated(tree / "left/file");

    // A symbolic link measures 0; its target folder is not walked.
    EXPECT_EQ(SizeScanner::size(tree / "shortcut"), 0);
    EXPECT_EQ(SizeScanner::size(tree / "shortcut/"), 0);  // a trailing slash does not follow it either
    EXPECT_EQ(SizeScanner::size(tree / "big"), allocated(tree / "big/data"));
    // left holds "file" and "again", two links to one inode, so its bytes count once.
    EXPECT_EQ(SizeScanner::size(tree / "left"), once);
    // Each item of a list is a walk of its own, so the shared file counts once per item.
    EXPECT_EQ(SizeScanner::size(std::vector<std::string>{tree / "left", tree / "right"}), 2 * once);
    // A missing path and an empty list both measure 0.
    EXPECT_EQ(SizeScanner::size(tree / "no/such/thing"), 0);
    EXPECT_EQ(SizeScanner::size(std::vector<std::string>{}), 0);
}

TEST(SizeScanner, SummarizeCutsListsAndKeepsTheLargeFileBoundary) {
    test::TempTree tree;
    std::vector<std::string> candidates;
    for (int i = 0; i < 25; ++i) {
        const std::string name = "c" + std::to_string(i);
        // Folder c_i holds 4096 × (i + 1) bytes, so sizes grow with i and c24 is the largest.
        tree.writeSize(name + "/file", 4096 * (i + 1));
        candidates.push_back(tree / name);
    }
    const std::int64_t boundary = allocated(tree / "c9/file");  // 40,960
    // folders keeps the top 10 of the 25, allFolders keeps all of them sorted largest first, and
    // files holds up to 10 files at or above the boundary.
    const auto summary = SizeScanner::summarize(candidates, 10, boundary);
    ASSERT_EQ(summary.folders.size(), 10u);
    ASSERT_EQ(summary.allFolders.size(), 25u);
    EXPECT_EQ(summary.folders.front().url, tree / "c24");
    EXPECT_TRUE(std::is_sorted(summary.allFolders.begin(), summary.allFolders.end(),
                               [](const FolderSize& a, const FolderSize& b) { return a.bytes > b.bytes; }));
    ASSERT_EQ(summary.files.size(), 10u);
    for (const auto& file : summary.files) EXPECT_FALSE(file.isFolder);
    // Files from c9 to c24 reach the boundary, 16 in all; the top ten run from c24 down to c15,
    // which comes last.
    EXPECT_EQ(summary.files.back().url, tree / "c15/file");

    // Exactly the minimum is a large file, one block less is not.
    const auto edge = SizeScanner::summarize({tree / "c9", tree / "c8"}, 5, boundary);
    ASSERT_EQ(edge.files.size(), 1u);
    EXPECT_EQ(edge.files.front(), (FolderSize{tree / "c9/file", boundary, false}));
    // A limit of 0 gives no folders, and topFolders returns only the requested count.
    EXPECT_TRUE(SizeScanner::summarize(candidates, 0).folders.empty());
    EXPECT_EQ(SizeScanner::topFolders(candidates, 3).size(), 3u);
}

TEST(SizeScanner, ChildrenListHiddenEntriesAndBundlesButNotLinks) {
    test::TempTree tree;
    tree.writeSize("root/Tool.app/Contents/MacOS/tool", 90'000);
    tree.writeSize("root/.hidden", 20'000);
    tree.writeSize("root/.cache/x", 10'000);
    tree.write("root/empty");
    tree.symlink(tree / "root/Tool.app", "root/alias");
    const auto children = SizeScanner::children(tree / "root");
    // The link "alias" is not listed; the four items come largest first: the .app folder with all
    // its contents, .hidden, .cache, then the empty file at 0.
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[0],
              (FolderSize{tree / "root/Tool.app", allocated(tree / "root/Tool.app/Contents/MacOS/tool"), true}));
    EXPECT_EQ(children[1].url, tree / "root/.hidden");
    EXPECT_FALSE(children[1].isFolder);
    EXPECT_EQ(children[2].url, tree / "root/.cache");
    EXPECT_EQ(children[3], (FolderSize{tree / "root/empty", 0, false}));
    // A missing folder has no children.
    EXPECT_TRUE(SizeScanner::children(tree / "missing").empty());
}

TEST(SizeScanner, CandidateFoldersLeaveOutTheHoldersOfTheirPlaces) {
    // With these unset, the places fall back to .cache, .config and .local/share under the home.
    for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) ::unsetenv(name);
    test::TempTree home;
    home.mkdir("Videos");
    home.mkdir(".ssh");
    home.mkdir("Library/Caches/com.example");
    home.mkdir("Library/Application Support/Editor");
    home.mkdir("Documents/Taxes");
    home.mkdir(".cache/thumbnails");
    home.mkdir(".local/share/Trash");
    home.mkdir(".config/app");
    home.symlink(home / "Videos", "VideoLink");

    // A folder holding one of the places is not a candidate itself but gives its subfolders, and
    // the link VideoLink is left out.
    const auto candidates = SizeScanner::candidateFolders(home.path());
    const std::set<std::string> found(candidates.begin(), candidates.end());
    const std::set<std::string> expected = {home / "Videos",
                                            home / ".ssh",
                                            home / "Library/Caches/com.example",
                                            home / ".cache/thumbnails",
                                            home / "Library/Application Support/Editor",
                                            home / ".config/app",
                                            home / ".local/share/Trash",
                                            home / "Documents/Taxes"};
    EXPECT_EQ(found, expected);
    // Comparing sizes as well catches duplicates the set would hide.
    EXPECT_EQ(candidates.size(), expected.size());
    // Home subfolders come first, the places' subfolders after them.
    EXPECT_EQ(candidates.back(), home / "Documents/Taxes");
}

// user-dirs.dirs names the home itself for deleted Documents and Downloads folders (as
// "$HOME" or "$HOME/"): each folder is a candidate once, whole or by its parts, spelled
// without "//".
TEST(SizeScanner, CandidateFoldersTakeNothingFromAUserFolderThatIsTheHome) {
    for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) ::unsetenv(name);
    test::TempTree home;
    home.mkdir("Projects");
    home.mkdir(".cache/thumbnails");
    home.mkdir(".config/app");
    home.mkdir(".local/share/Trash");
    home.mkdir("Work/Documents");
    // When a user folder resolves to the home, nothing is split for it: Work stays whole.
    const std::set<std::string> expected = {home / "Projects", home / "Work", home / ".cache/thumbnails",
                                            home / ".config/app", home / ".local/share/Trash"};
    for (const char* dirs : {"XDG_DOCUMENTS_DIR=\"$HOME\"\nXDG_DOWNLOAD_DIR=\"$HOME/\"\n",
                             "XDG_DOCUMENTS_DIR=\"$HOME/\"\nXDG_DESKTOP_DIR=\"$HOME/Work/..\"\n"}) {
        SCOPED_TRACE(dirs);
        // Each pass rewrites user-dirs.dirs under .config before asking again.
        home.write(".config/user-dirs.dirs", dirs);
        const auto candidates = SizeScanner::candidateFolders(home.path());
        const std::set<std::string> found(candidates.begin(), candidates.end());
        EXPECT_EQ(found, expected);
        EXPECT_EQ(candidates.size(), expected.size());
    }
}

// A HOME written with a trailing slash (or "//"), or an XDG folder set to the home in
// any spelling: each folder is a candidate once, whole or by its parts, spelled without
// "//", never the home itself; measured, they hold what du counts below them.
TEST(SizeScanner, CandidateFoldersCountEachFolderOnceHoweverTheHomeIsSpelled) {
    if (!test::hasProgram("du") || !test::hasProgram("find")) GTEST_SKIP() << "du or find is not installed";
    test::TempTree home;
    home.writeSize("Projects/app/main.o", 40'000);
    home.writeSize(".cache/thumbnails/large/a.png", 30'000);
    home.writeSize(".config/editor/settings", 5'000);
    home.writeSize(".local/share/Trash/files/old", 20'000);
    home.writeSize("Documents/Taxes/2024.pdf", 10'000);
    home.mkdir("x");
    // These folders are candidates in every case; each case adds the place-related folders listed
    // beside its spelling.
    const std::vector<std::string> common = {home / "Projects", home / "x", home / "Documents/Taxes"};
    struct Case {
        test::SpelledHome spelled;
        std::vector<std::string> parts;  // beside the common ones
    };
    const std::string path = home.path();
    const std::vector<std::string> byParts = {home / ".cache/thumbnails", home / ".config/editor",
                                              home / ".local/share/Trash"};
    // When an XDG variable names the home in any spelling, such as with "/x/.." or "/./", its
    // default folder (.cache, .local or .config) is measured whole instead of by parts.
    const Case cases[] = {
        {{path + "/", {}}, byParts},
        {{path + "//", {}}, byParts},
        {{path + "/", {{"XDG_CACHE_HOME", path}}},
         {home / ".cache", home / ".config/editor", home / ".local/share/Trash"}},
        {{path, {{"XDG_CACHE_HOME", path + "/x/.."}}},
         {home / ".cache", home / ".config/editor", home / ".local/share/Trash"}},
        {{path + "/", {{"XDG_DATA_HOME", path + "/"}}},
         {home / ".cache/thumbnails", home / ".config/editor", home / ".local"}},
        {{path, {{"XDG_CONFIG_HOME", path + "/./"}}},
         {home / ".cache/thumbnails", home / ".config", home / ".local/share/Trash"}},
    };
    for (const auto& c : cases) {
        test::ScopedEnvironment environment;
        // apply sets HOME and the variables for this scope and returns a description used as the
        // trace.
        SCOPED_TRACE(c.spelled.apply(environment));
        const auto candidates = SizeScanner::candidateFolders(c.spelled.home);
        std::set<std::string> expected(common.begin(), common.end());
        expected.insert(c.parts.begin(), c.parts.end());
        EXPECT_EQ(std::set<std::string>(candidates.begin(), candidates.end()), expected);
        EXPECT_EQ(candidates.size(), expected.size());

        const ScanSummary summary = SizeScanner::summarize(candidates, 10);
        std::int64_t measured = 0;
        for (const auto& folder : summary.allFolders) measured += folder.bytes;
        // The summed sizes must equal du over the expected folders, so no byte below them is
        // counted twice or missed.
        EXPECT_EQ(measured, test::duOfFiles({expected.begin(), expected.end()}));
    }
}

}  // namespace
}  // namespace korvane
