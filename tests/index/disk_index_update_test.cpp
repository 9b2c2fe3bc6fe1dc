/*
 * Tests that DiskIndex::updated, given changed folders, changed subtrees and an optional event id,
 * gives the same folder sums, rows and large-file lists as a fresh DiskIndex::build of the tree as
 * it now stands. snapshot turns an index into a map of FolderView keyed by relative path, and
 * difference names the first folder where two such maps disagree. linkFree and linkFreeDifference
 * compare two indexes while ignoring which link of a multi-link file carries its bytes. The tests
 * cover odd reported paths, compaction of the shared file table, hard and symbolic links,
 * unreadable folders, and a randomized run fed either by a live FileWatcher or by a replay through
 * FileChanges::since.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "index/disk_index.h"
#include "index/file_changes.h"
#include "index/file_watcher.h"
#include "platform/path_parts.h"
#include "support/temp_tree.h"

namespace korvane {
namespace {

using namespace std::chrono_literals;
using test::TempTree;

// One file row as a query reads it. The defaulted comparison orders by name first, then size,
// logical and day, so two folders' sorted row lists can be compared member by member.
struct Row {
    std::string name;
    // linkFree treats size as the bytes counted for the file and logical as its length.
    std::int64_t size, logical;
    std::int32_t day;
    auto operator<=>(const Row&) const = default;
};

// One folder as queries see it, keyed by relative path in a Snapshot.
struct FolderView {
    // own holds the folder's own bytes and total also its descendants' bytes, which is how
    // linkFree subtracts moved bytes from them.
    std::int64_t own = 0, total = 0;
    std::vector<Row> rows;                                    // sorted by name
    std::vector<std::pair<std::string, std::int64_t>> large;  // (path, bytes), sorted
    bool operator==(const FolderView&) const = default;
};
using Snapshot = std::map<std::string, FolderView>;

// Walks the folders depth first from folder 0, the root with path "", using an explicit stack. For
// each folder it copies the sums, the rows in the shared table from rowStart for rowCount records,
// and the large files. Rows and large lists are then sorted, so the result does not depend on
// where rows sit in the table.
Snapshot snapshot(const DiskIndex& index) {
    Snapshot result;
    std::vector<std::pair<std::int32_t, std::string>> pending{{0, ""}};
    while (!pending.empty()) {
        auto [folder, path] = pending.back();
        pending.pop_back();
        const auto f = static_cast<std::size_t>(folder);
        // operator[] creates the view, so every visited folder appears even if it holds no rows.
        FolderView& view = result[path];
        view.own = index.folders.own[f];
        view.total = index.folders.total[f];
        // Records and names are read only inside the table's read callback. Each row is copied
        // into a std::string there, so it stays valid after the callback returns.
        index.table->read([&](FileTable::NameHeap names, FileTable::Records records) {
            for (std::int32_t row = 0; row < index.folders.rowCount[f]; ++row) {
                const auto& record = records[static_cast<std::size_t>(index.folders.rowStart[f] + row)];
                view.rows.push_back(
                    {std::string(FileTable::rawName(record, names)), record.size, record.logical, record.day});
            }
        });
        std::sort(view.rows.begin(), view.rows.end());
        // A folder with no entry in largeFiles keeps an empty list.
        if (const auto large = index.largeFiles.find(folder); large != index.largeFiles.end()) {
            for (const auto& file : large->second) view.large.emplace_back(file.url, file.bytes);
        }
        std::sort(view.large.begin(), view.large.end());
        for (const std::int32_t child : index.folders.children(folder)) {
            const std::string name(index.folders.name(child));
            // Children of the root get no leading slash. For example, "a" under the root and then
            // "a/b" under "a", which matches the keys that folderAt and linkFree expect.
            pending.emplace_back(child, path.empty() ? name : path + "/" + name);
        }
    }
    return result;
}

// Names the first folder where two snapshots differ, for a readable failure.
std::string difference(const Snapshot& got, const Snapshot& want) {
    // Walks want's folders in path order, then checks that got has none extra. An empty string
    // means the two snapshots are equal.
    for (const auto& [path, view] : want) {
        const auto found = got.find(path);
        if (found == got.end()) return "missing folder '" + path + "'";
        if (found->second.own != view.own || found->second.total != view.total) {
            return "'" + path + "' own/total " + std::to_string(found->second.own) + "/" +
                   std::to_string(found->second.total) + ", want " + std::to_string(view.own) + "/" +
                   std::to_string(view.total);
        }
        if (found->second.rows != view.rows) return "rows of '" + path + "'";
        if (found->second.large != view.large) return "large files of '" + path + "'";
    }
    for (const auto& [path, view] : got) {
        if (!want.contains(path)) return "extra folder '" + path + "'";
    }
    return {};
}

// Which link of a multi-link file counts its bytes depends on the order a walk meets
// them, so two correct indexes may differ there. This view moves the counted bytes and
// length of every file with several links (as the disk says now) out of its rows, folder
// sums and large lists into one sum per file, which must be its allocation, once.
struct LinkFreeView {
    Snapshot folders;
    // Keyed by st_ino from lstat, so links of one file in different folders collect into one
    // entry.
    std::map<std::uint64_t, std::pair<std::int64_t, std::int64_t>> linked;  // inode: (bytes, length)
    bool operator==(const LinkFreeView&) const = default;
};

// For each row, lstats its current path on disk. A row whose lstat fails, or whose file has fewer
// than two links, is left alone. Other rows have their size and logical added to the inode's sums,
// their size added to the folder's moved bytes, their large-list entry dropped, and then are
// zeroed. For example, a 40000-byte file counted at a/data.bin with a second link in b: a's own
// and every total above it lose 40000, and linked holds 40000 under its inode.
LinkFreeView linkFree(const Snapshot& view, const std::string& root) {
    LinkFreeView result{view, {}};
    std::map<std::string, std::int64_t> moved;  // by folder
    for (auto& [path, folder] : result.folders) {
        // Rebuilds each folder's absolute path from root, with the root folder itself as root
        // alone.
        const std::string base = path.empty() ? root : root + "/" + path;
        for (Row& row : folder.rows) {
            struct stat info {};
            if (::lstat((base + "/" + row.name).c_str(), &info) != 0 || info.st_nlink < 2) continue;
            auto& sums = result.linked[info.st_ino];
            sums.first += row.size;
            sums.second += row.logical;
            moved[path] += row.size;
            // Removes the large entry whose stored path equals this row's full path, so a
            // multi-link file appears in neither view's large list.
            std::erase_if(folder.large, [&](const auto& file) { return file.first == base + "/" + row.name; });
            row.size = row.logical = 0;
        }
    }
    // Subtracts moved bytes in a second pass: own only in the folder that held the rows, and total
    // in that folder and each ancestor. The root "" is an ancestor of all folders. Testing
    // starts_with(path + "/") keeps "a b" from counting as inside "a".
    for (auto& [path, folder] : result.folders) {
        for (const auto& [from, bytes] : moved) {
            if (from == path) folder.own -= bytes;
            if (path.empty() || from == path || from.starts_with(path + "/")) folder.total -= bytes;
        }
    }
    return result;
}

// Compares the link-free folder views first, then the per-inode sums that want has. After that it
// checks that got has no extra inodes, and finally the raw root totals, which still include each
// moved file's bytes.
std::string linkFreeDifference(const DiskIndex& got, const DiskIndex& want) {
    const LinkFreeView a = linkFree(snapshot(got), got.rootPath);
    const LinkFreeView b = linkFree(snapshot(want), want.rootPath);
    if (const std::string folders = difference(a.folders, b.folders); !folders.empty()) return folders;
    for (const auto& [inode, sums] : b.linked) {
        const auto found = a.linked.find(inode);
        if (found == a.linked.end() || found->second != sums) {
            return "multi-link file " + std::to_string(inode) + " counts " +
                   (found == a.linked.end() ? std::string("nothing") : std::to_string(found->second.first)) +
                   ", want " + std::to_string(sums.first);
        }
    }
    // Every inode of b was found in a by this point, so differing sizes mean a holds inodes that b
    // lacks.
    if (a.linked.size() != b.linked.size()) return "multi-link files the fresh build does not have";
    if (got.folders.total[0] != want.folders.total[0]) return "root totals";
    return {};
}

// Follows a relative path one component at a time from folder 0 through folders.child. It returns
// -1 at the first missing component and 0 for the empty path. For example, "gone/deep" looks up
// "gone" under 0 and then "deep" under that folder.
std::int32_t folderAt(const DiskIndex& index, const std::string& relative) {
    std::int32_t folder = 0;
    for (std::size_t start = 0; start < relative.size();) {
        std::size_t slash = relative.find('/', start);
        if (slash == std::string::npos) slash = relative.size();
        const auto child = index.folders.child(folder, relative.substr(start, slash - start));
        if (!child) return -1;
        folder = *child;
        start = slash + 1;
    }
    return folder;
}

TEST(DiskIndexUpdate, EdgeCasesOfChangedFoldersAndSubtrees) {
    TempTree tree;
    tree.writeSize("a/b/one.bin", 5000);
    tree.writeSize("a/b/two.bin", 20000);
    tree.writeSize("a/keep/k.bin", 100);
    tree.writeSize("skip/inside/s.bin", 7000);
    tree.writeSize("gone/deep/d.bin", 30000);
    tree.writeSize("top.bin", 100);
    // Shares the root's whole name as a prefix, so a plain string-prefix test would wrongly place
    // it inside the tree.
    const std::string siblingOfRoot = tree.path() + "y";  // the root's name plus a letter
    std::filesystem::create_directory(siblingOfRoot);
    // The destructor removes the sibling folder even when an assertion ends the test early.
    struct RemoveSibling {
        std::string path;
        ~RemoveSibling() { test::removeTree(path); }
    } removeSibling{siblingOfRoot};

    // "skip" is excluded from the walk, and 7 is the event id the index keeps.
    const auto old = DiskIndex::build(tree.path(), 10000, {"skip"}, 7);
    const Snapshot before = snapshot(*old);

    // Nothing reported: the same index, with the old or the given id.
    const auto same = old->updated({}, {}, std::nullopt);
    // Without reports and without an id, the result answers like the old index and keeps id 7.
    EXPECT_EQ(snapshot(*same), before);
    EXPECT_EQ(same->eventID, 7u);
    // A given id replaces the old one even when nothing changed.
    EXPECT_EQ(old->updated({}, {}, 99)->eventID, 99u);
    // Outside the root (a sibling whose name begins with the root's) and unknown subtrees.
    EXPECT_EQ(snapshot(*old->updated({siblingOfRoot, "/"}, {siblingOfRoot, tree / "no/such"}, std::nullopt)), before);

    // Files are added in a reported folder and in the skipped folder, and new nested folders
    // appear whose parent a/b/new is never reported on its own. The removed "gone" is reported as
    // a subtree.
    tree.writeSize("a/b/three.bin", 12000);
    tree.write("skip/inside/new.bin", "123");
    tree.write("a/b/new/c/deep.bin", "deep");
    std::filesystem::remove_all(tree / "gone");
    const std::int64_t rowsBefore = old->table->rowCount();
    const auto next = old->updated({tree / "a/b", tree / "skip/inside", tree / "a/b/new/c"}, {tree / "gone"}, 8);
    const auto fresh = DiskIndex::build(tree.path(), 10000, {"skip"});
    // The chained update must match a build of the tree as it now is.
    EXPECT_EQ(difference(snapshot(*next), snapshot(*fresh)), "");
    EXPECT_EQ(folderAt(*next, "skip"), -1) << "a skipped folder stays out";
    EXPECT_EQ(folderAt(*next, "gone/deep"), -1);
    for (const auto& [folder, list] : next->largeFiles) {
        EXPECT_TRUE(next->folders.alive[static_cast<std::size_t>(folder)]) << "large files of a removed folder";
    }
    // The update appends rows to the old index's table rather than copying it, so both indexes
    // share one table that has grown.
    EXPECT_GT(next->table->rowCount(), rowsBefore) << "new rows appended, the shared table kept";
    EXPECT_EQ(next->table, old->table);
    EXPECT_EQ(next->fileCount(), fresh->fileCount());
    // The old index still answers with its former sizes.
    EXPECT_EQ(snapshot(*old), before);

    // A path listed twice: the second listing's rows replace the first's.
    const std::int64_t rowsOfNext = next->table->rowCount();
    // a/b now holds one.bin, two.bin and three.bin, so each of the two listings appends 3 rows: 2
    // * 3 in all.
    const auto twice = next->updated({tree / "a/b", tree / "a/b"}, {}, std::nullopt);
    EXPECT_EQ(twice->table->rowCount(), rowsOfNext + 2 * 3);
    EXPECT_EQ(difference(snapshot(*twice), snapshot(*fresh)), "");
    // A subtree rescan of the root walks everything again, to the same result.
    EXPECT_EQ(difference(snapshot(*twice->updated({}, {tree.path()}, std::nullopt)), snapshot(*fresh)), "");
}

// Many subtrees at once (the folders past a watch limit): nested ones, a name that only
// shares a prefix, a vanished one and a skipped one, walked together to a fresh build's result.
TEST(DiskIndexUpdate, ManySubtreesAtOnceMatchAFreshBuild) {
    // Forty folders of the same shape stand in for the many subtrees that arrive together in one
    // batch.
    TempTree tree;
    for (int i = 0; i < 40; ++i) tree.writeSize("wide/f" + std::to_string(i) + "/inner/file.bin", 1000 + i);
    tree.writeSize("a/b/c/one.bin", 5000);
    tree.writeSize("a b/two.bin", 6000);
    tree.writeSize("gone/g.bin", 7000);
    tree.writeSize("skip/s.bin", 8000);
    const auto old = DiskIndex::build(tree.path(), 5500, {"skip"}, 3);

    for (int i = 0; i < 40; i += 3) tree.writeSize("wide/f" + std::to_string(i) + "/inner/more.bin", 9000 + i);
    // wide/f5 is still reported below even though it is gone from disk.
    std::filesystem::remove_all(tree / "wide/f5");
    tree.writeSize("a/b/c/new/deeper.bin", 4000);
    tree.writeSize("a b/three.bin", 3000);
    std::filesystem::remove_all(tree / "gone");
    tree.writeSize("skip/t.bin", 100);
    // The set nests a, a/b and a/b/c, includes "a b", which shares a prefix with "a", and includes
    // the removed "gone" and the skipped "skip".
    std::set<std::string> subtrees = {tree / "a",   tree / "a/b",  tree / "a/b/c",
                                      tree / "a b", tree / "gone", tree / "skip"};
    for (int i = 0; i < 40; ++i) subtrees.insert(tree / ("wide/f" + std::to_string(i)));
    const auto next = old->updated({}, subtrees, std::nullopt);
    const auto fresh = DiskIndex::build(tree.path(), 5500, {"skip"});
    EXPECT_EQ(difference(snapshot(*next), snapshot(*fresh)), "");
    EXPECT_EQ(next->fileCount(), fresh->fileCount());
    // With no id given, the build's id 3 is kept.
    EXPECT_EQ(next->eventID, 3u);
    EXPECT_EQ(folderAt(*next, "gone"), -1);
    EXPECT_EQ(folderAt(*next, "wide/f5"), -1);
}

TEST(DiskIndexUpdate, CompactsExactlyPastTheSlackWhileTheOldIndexStillAnswers) {
    TempTree tree;
    for (int i = 0; i < 1000; ++i) tree.write("big/f" + std::to_string(i), "x");
    tree.write("one/only", "y");
    auto index = DiskIndex::build(tree.path(), 1'000'000);
    const std::int64_t live = index->fileCount();
    ASSERT_EQ(live, 1001);

    // Dead rows up to exactly live + live / 2 + slack rows in all: no compaction yet.
    const std::int64_t limit = live + live / 2 + DiskIndex::compactionSlack;
    // Each relist of big appends its 1000 rows again, and each relist of one appends 1 row.
    std::vector<std::string> relists(50, tree / "big");
    // The count of single-row relists needed to land exactly on limit after the build's rows and
    // the 50 big relists.
    const std::int64_t missing = limit - index->table->rowCount() - 50 * 1000;
    relists.insert(relists.end(), static_cast<std::size_t>(missing), tree / "one");
    const auto atLimit = index->updated(relists, {}, std::nullopt);
    ASSERT_EQ(atLimit->table->rowCount(), limit);
    // Reaching the limit exactly does not compact: the table is still the shared one.
    EXPECT_EQ(atLimit->table, index->table);

    const Snapshot before = snapshot(*atLimit);
    std::atomic<bool> updating{true};
    std::atomic<int> readsWhileUpdating{0};
    // Snapshots atLimit repeatedly while the next update runs, checking that the update never
    // disturbs what the older index reads.
    std::thread reader([&] {
        while (updating) {
            EXPECT_EQ(snapshot(*atLimit), before);
            ++readsWhileUpdating;
        }
    });
    // One row more: compacted into a table of its own, grouped by folder in subtree order.
    const auto compacted = atLimit->updated({tree / "one"}, {}, std::nullopt);
    updating = false;
    reader.join();
    EXPECT_NE(compacted->table, atLimit->table);
    // The compacted table keeps only live rows, one per file.
    EXPECT_EQ(compacted->table->rowCount(), live);
    std::int32_t expectedStart = 0;
    // In subtree(0) order, each folder with rows must start where the previous one ended,
    // beginning at 0. Empty folders are skipped because their rowStart is not checked.
    for (const std::int32_t folder : compacted->folders.subtree(0)) {
        const auto f = static_cast<std::size_t>(folder);
        if (compacted->folders.rowCount[f] == 0) continue;
        EXPECT_EQ(compacted->folders.rowStart[f], expectedStart);
        expectedStart += compacted->folders.rowCount[f];
    }
    EXPECT_EQ(snapshot(*compacted), before);
    EXPECT_EQ(snapshot(*atLimit), before) << "the old index answers from its own table";
    // The row appended before compaction stays in the old table, which now holds limit + 1 rows,
    // yet atLimit still answers as before.
    EXPECT_EQ(atLimit->table->rowCount(), limit + 1);
}

TEST(DiskIndexUpdate, MultiLinkFilesDoNotDriftAndLinkedFoldersAreNotFollowed) {
    TempTree tree;
    tree.writeSize("a/data.bin", 40000);
    tree.hardlink("a/data.bin", "b/link.bin");
    tree.writeSize("b/other.bin", 3000);
    tree.writeSize("c/sub/inner.bin", 5000);
    tree.writeSize("elsewhere/big.bin", 90000);
    auto index = DiskIndex::build(tree.path(), 10000);
    // The root total as first built, with data.bin and its link counted once.
    const std::int64_t total = index->folders.total[0];

    // Listing either link's folder again, alone or together, in any order, keeps the total.
    const std::vector<std::vector<std::string>> relists = {
        {tree / "a"}, {tree / "b"}, {tree / "b", tree / "a"}, {tree / "a", tree / "b", tree.path()}};
    // Each relist is repeated three times, so any drift in the count would grow and show up.
    for (const auto& changed : relists) {
        for (int round = 0; round < 3; ++round) {
            index = index->updated(changed, {}, std::nullopt);
            EXPECT_EQ(index->folders.total[0], total) << changed.front();
        }
    }
    // Rescanning b as a subtree must neither move nor double the link's count.
    index = index->updated({}, {tree / "b"}, std::nullopt);
    EXPECT_EQ(index->folders.total[0], total);
    // The test expects two large files: data.bin, counted at one of its links, and
    // elsewhere/big.bin.
    EXPECT_EQ(index->files().size(), 2u) << "the link counted at first is still the one large file";

    // A folder replaced by a link to another folder of the tree is not entered.
    std::filesystem::remove_all(tree / "c/sub");
    // c/sub becomes a symbolic link to elsewhere, and the update below reports it both as a folder
    // and as a subtree.
    tree.symlink(tree / "elsewhere", "c/sub");
    index = index->updated({tree / "c/sub", tree / "c"}, {tree / "c/sub"}, std::nullopt);
    const auto fresh = DiskIndex::build(tree.path(), 10000);
    // The link is not entered, so no folder c/sub exists and big.bin's bytes are not counted a
    // second time.
    EXPECT_EQ(folderAt(*index, "c/sub"), -1);
    EXPECT_EQ(index->folders.total[0], fresh->folders.total[0]);
}

// A file with several links counts once, at one link, through every kind of change: a
// new link to it, its counted link removed or moved out of the tree, a save and load in
// between. Each step is compared with a fresh build of the same tree.
TEST(DiskIndexUpdate, HardLinksCountOnceThroughEveryChange) {
    // One change to the trees, the folders to report for it relative to the root, and whether the
    // index then goes through save and load.
    struct Step {
        const char* what;
        std::function<void(TempTree&, TempTree&)> change;
        std::vector<std::string> changed;  // relative folders reported
        bool saveAndLoad = false;
    };
    // Builds a step change that removes one path inside the tree.
    const auto remove = [](const char* relative) {
        return [relative](TempTree& tree, TempTree&) { std::filesystem::remove(tree / relative); };
    };
    // Each scenario starts from fresh trees and applies its steps in order. A changed list of {""}
    // reports the root folder, and {} reports nothing.
    const std::vector<std::vector<Step>> scenarios = {
        {{"a new link to a counted file",
          [](TempTree& t, TempTree&) { t.hardlink("a/data.bin", "b/link.bin"); },
          {"b"}}},
        {{"a new link", [](TempTree& t, TempTree&) { t.hardlink("a/data.bin", "b/link.bin"); }, {"b"}},
         {"the original removed", remove("a/data.bin"), {"a"}}},
        {{"a new link", [](TempTree& t, TempTree&) { t.hardlink("a/data.bin", "b/link.bin"); }, {"b"}},
         {"the link removed", remove("b/link.bin"), {"b"}}},
        {{"a new link", [](TempTree& t, TempTree&) { t.hardlink("a/data.bin", "b/link.bin"); }, {"b"}, true},
         {"the original's folder moved out",
          [](TempTree& t, TempTree& outside) { std::filesystem::rename(t / "a", outside / "a"); },
          {""}}},
        {{"two new links",
          [](TempTree& t, TempTree&) {
              t.hardlink("a/data.bin", "b/one.bin");
              t.hardlink("a/data.bin", "c/two.bin");
          },
          {"c", "b"},
          true},
         {"the original and one link removed",
          [](TempTree& t, TempTree&) {
              std::filesystem::remove(t / "a/data.bin");
              std::filesystem::remove(t / "c/two.bin");
          },
          {"a", "c"}},
         {"the file rewritten through its last link",
          [](TempTree& t, TempTree&) { t.writeSize("b/one.bin", 120'000); },
          {"b"}}},
        {{"a link from outside the tree",
          [](TempTree& t, TempTree& outside) {
              // A link made outside the tree changes no folder of the tree but raises data.bin's
              // link count, so no folder is reported.
              std::filesystem::create_hard_link(t / "a/data.bin", outside / "kept.bin");
          },
          {}},
         {"the original removed, the outside link kept", remove("a/data.bin"), {"a"}}},
    };
    for (const auto& steps : scenarios) {
        TempTree tree;
        TempTree outside;
        tree.writeSize("a/data.bin", 50'000);
        tree.writeSize("b/other.bin", 3'000);
        tree.mkdir("c");
        // The 50'000-byte data.bin is below this build's threshold of 60'000. The step that
        // rewrites b/one.bin writes 120'000 bytes.
        auto index = DiskIndex::build(tree.path(), 60'000);
        for (const Step& step : steps) {
            step.change(tree, outside);
            std::vector<std::string> changed;
            for (const auto& relative : step.changed) changed.push_back(tree / relative);
            index = index->updated(changed, {}, std::nullopt);
            if (step.saveAndLoad) {
                // The saved file sits inside the tree, so it is removed before the fresh build to
                // keep it out of the sums.
                index->save(tree / "c/saved.index");
                index = DiskIndex::load(tree / "c/saved.index");
                ASSERT_NE(index, nullptr);
                std::filesystem::remove(tree / "c/saved.index");
            }
            const auto fresh = DiskIndex::build(tree.path(), 60'000);
            // Root totals must match exactly, and then the link-free comparison checks each folder
            // and inode.
            EXPECT_EQ(index->folders.total[0], fresh->folders.total[0]) << steps.front().what << " / " << step.what;
            EXPECT_EQ(linkFreeDifference(*index, *fresh), "") << steps.front().what << " / " << step.what;
        }
    }
}

TEST(DiskIndexUpdate, UnreadableFolderListsAsEmpty) {
    // The root user can read a folder with mode 0, so the case cannot be produced there.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    TempTree tree;
    tree.writeSize("locked/f.bin", 5000);
    tree.writeSize("locked/inner/g.bin", 5000);
    auto index = DiskIndex::build(tree.path(), 10000);
    // Mode 0 makes the folder unreadable, so its listing fails during the update below.
    tree.chmod("locked", 0);
    index = index->updated({tree / "locked"}, {}, std::nullopt);
    const std::int32_t locked = folderAt(*index, "locked");
    // The folder stays in the index, but with no size and no children.
    ASSERT_GE(locked, 0);
    EXPECT_EQ(index->folders.total[static_cast<std::size_t>(locked)], 0);
    EXPECT_TRUE(index->folders.children(locked).empty());
    // Restores the mode so the temporary tree can be deleted.
    tree.chmod("locked", 0755);
}

// Random changes, caught by a live watcher (its batches, or a replay of its history) and
// applied to a chained index, must give what a fresh build gives, folder by folder.
TEST(DiskIndexUpdate, FollowsRandomChangesLikeAFreshBuild) {
    TempTree tree;
    TempTree outside;
    // Used as the build threshold. Case 0 writes files above it a third of the time.
    constexpr std::int64_t minFileSize = 20000;
    // A fixed seed makes each run take the same sequence of operations.
    std::mt19937 random(20261214);
    // Returns a value in [0, bound). bound must be positive, which holds because folders always
    // contains "".
    auto pick = [&](int bound) { return static_cast<int>(random() % static_cast<unsigned>(bound)); };
    int serial = 0;
    // A counter suffix makes every created name unique for the whole run.
    auto freshName = [&](const char* prefix) { return std::string(prefix) + std::to_string(serial++); };

    for (int i = 0; i < 6; ++i) tree.writeSize("d" + std::to_string(i) + "/seed.bin", 3000 * (i + 1));
    // Holds only the round markers. listTree never offers it as a target, so no operation touches
    // it.
    tree.mkdir("sync");

    // Folders and files below the root, without the sync folder.
    auto listTree = [&](bool folders) {
        std::vector<std::string> found;
        if (folders) found.emplace_back("");
        for (auto it = std::filesystem::recursive_directory_iterator(tree.path()); it != decltype(it)(); ++it) {
            const std::string relative = std::filesystem::relative(it->path(), tree.path()).string();
            if (relative == "sync" || relative.starts_with("sync/")) {
                // Skips the sync folder's contents while still visiting its siblings.
                it.disable_recursion_pending();
                continue;
            }
            // Symbolic links are never picked, so no operation acts through a link.
            if (it->is_symlink()) continue;
            if (it->is_directory() == folders) found.push_back(relative);
        }
        return found;
    };
    auto join = [](const std::string& folder, const std::string& name) {
        return folder.empty() ? name : folder + "/" + name;
    };

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::pair<FileChangeSet, std::uint64_t>> batches;
    // The callback stores each batch and its id under the mutex and wakes the round that is
    // waiting on arrived.
    FileWatcher watcher({tree.path()}, 0.02, [&](const FileChangeSet& changes, std::uint64_t id) {
        std::lock_guard lock(mutex);
        batches.emplace_back(changes, id);
        arrived.notify_all();
    });
    watcher.start();
    // The index records the current event id, so a later replay through FileChanges::since starts
    // from it.
    auto index = DiskIndex::build(tree.path(), minFileSize, {}, FileChanges::currentEventID());

    int steps = 0;
    for (int round = 0; round < 150; ++round) {
        // Between 1 and 4 operations per round.
        const int operations = 1 + pick(4);
        for (int op = 0; op < operations; ++op, ++steps) {
            const auto folders = listTree(true);
            const auto files = listTree(false);
            const std::string folder = folders[static_cast<std::size_t>(pick(static_cast<int>(folders.size())))];
            const std::string file =
                files.empty() ? "" : files[static_cast<std::size_t>(pick(static_cast<int>(files.size())))];
            // Thirteen cases, with 0 and 1 both writing a new file, so new files are twice as
            // likely as each other kind of change.
            switch (pick(13)) {
                case 0:
                case 1:
                    // One time in three the file is 30000 to 34999 bytes, above minFileSize;
                    // otherwise it is under 9000 bytes.
                    tree.writeSize(join(folder, freshName("f")), pick(3) == 0 ? 30000 + pick(5000) : pick(9000));
                    break;
                case 2:
                    if (!file.empty()) tree.writeSize(file, 1000 + pick(40000));  // append or truncate
                    break;
                case 3:
                    if (!file.empty()) std::filesystem::remove(tree / file);
                    break;
                case 4:
                    if (!file.empty()) std::filesystem::rename(tree / file, tree / join(folder, freshName("r")));
                    break;
                case 5: {
                    // Builds a chain of 1 to 4 nested new folders, each holding one file, and ends
                    // with an empty folder at the bottom.
                    std::string deep = join(folder, freshName("n"));
                    for (int level = pick(4); level >= 0; --level) {
                        tree.writeSize(join(deep, freshName("g")), pick(25000));
                        deep = join(deep, freshName("n"));
                    }
                    tree.mkdir(deep);
                    break;
                }
                case 6:
                    // The root is never removed.
                    if (!folder.empty()) std::filesystem::remove_all(tree / folder);
                    break;
                case 7: {
                    // A folder renamed within the tree, never into itself.
                    const std::string target =
                        folders[static_cast<std::size_t>(pick(static_cast<int>(folders.size())))];
                    // Skips the root, the folder itself and any folder inside it, since a rename
                    // into its own subtree would fail.
                    if (!folder.empty() && target != folder && !target.starts_with(folder + "/")) {
                        std::filesystem::rename(tree / folder, tree / join(target, freshName("m")));
                    }
                    break;
                }
                case 8:
                    // Moving a folder out of the tree must drop it from the index.
                    if (!folder.empty()) std::filesystem::rename(tree / folder, outside / freshName("out"));
                    break;
                case 9: {
                    const std::string away = freshName("in");
                    outside.writeSize(away + "/x/y.bin", pick(30000));
                    outside.writeSize(away + "/z.bin", pick(3000));
                    // A subtree built outside the tree is moved in whole, so its inner folders are
                    // never created inside the watched tree.
                    std::filesystem::rename(outside / away, tree / join(folder, away));
                    break;
                }
                case 10:
                    // A link to a folder of the tree is neither counted nor followed.
                    tree.symlink(tree.path(), join(folder, freshName("l")));
                    break;
                case 11:
                    // Another name for a file, anywhere in the tree: the file counts once.
                    if (!file.empty()) tree.hardlink(file, join(folder, freshName("h")));
                    break;
                case 12:
                    // The file inside the tree keeps its one row but gains an extra link.
                    if (!file.empty()) std::filesystem::create_hard_link(tree / file, outside / freshName("o"));
                    break;
            }
        }
        std::vector<std::string> changed;
        std::set<std::string> subtrees;
        std::uint64_t eventID = 0;
        // Every third round replays history from the index's own id instead of using live batches.
        if (round % 3 == 2) {
            // Catch up the way a loaded index does: replay from its id.
            eventID = FileChanges::currentEventID();
            const FileChangeSet replayed = FileChanges::since(index->eventID, {tree.path()}, 0);
            // A replay that asks for a full rescan cannot be applied as folders and subtrees, so
            // the round fails.
            ASSERT_FALSE(replayed.needsFullRescan) << "round " << round;
            changed = replayed.folders;
            subtrees = replayed.subtrees;
        } else {
            // Live: a folder made last in the sync folder, under a name of this round's own,
            // is reported last; once a batch names it, every earlier event is in. Events of
            // earlier rounds' markers name other folders, however the batches fall.
            const std::string marker = tree / ("sync/" + freshName("s"));
            tree.mkdir("sync/" + lastPathComponent(marker));
            std::unique_lock lock(mutex);
            bool synced = false;
            // Waits up to 10 seconds. Each wake-up drains every stored batch into changed and
            // subtrees, keeps the largest id seen, and stops once the marker has been named.
            arrived.wait_for(lock, 10s, [&] {
                for (const auto& [batch, id] : batches) {
                    EXPECT_FALSE(batch.needsFullRescan);
                    changed.insert(changed.end(), batch.folders.begin(), batch.folders.end());
                    subtrees.insert(batch.subtrees.begin(), batch.subtrees.end());
                    for (const auto& folder : batch.folders) synced = synced || folder == marker;
                    eventID = std::max(eventID, id);
                }
                batches.clear();
                return synced;
            });
            ASSERT_TRUE(synced) << "round " << round;
        }
        // Keeps the prior index and its view to check that chaining a new index leaves the prior
        // one unchanged.
        const auto previous = index;
        const Snapshot previousView = snapshot(*previous);
        index = index->updated(changed, subtrees, eventID);
        EXPECT_EQ(snapshot(*previous), previousView) << "round " << round;
        const auto fresh = DiskIndex::build(tree.path(), minFileSize);
        // ASSERT stops at the first round that differs, so later rounds do not pile up failures
        // caused by it.
        ASSERT_EQ(linkFreeDifference(*index, *fresh), "") << "round " << round;
        ASSERT_EQ(index->fileCount(), fresh->fileCount());
    }
    // 150 rounds of 1 to 4 operations each must add up to at least 300 steps.
    EXPECT_GE(steps, 300);
    watcher.stop();
}

}  // namespace
}  // namespace korvane
