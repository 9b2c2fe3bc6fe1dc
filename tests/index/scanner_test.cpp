/*
 * Exercises the pieces of a parallel disk walk. BulkLister::countedBytes decides how many bytes a
 * BulkEntry adds, using HardLinks to remember (device, inode) pairs so that a shared file counts
 * once. FolderQueue hands folders to workers last-found-first and tells a waiting worker the walk
 * is over only when nothing is queued or still being listed. Scanner lists one folder into a
 * Listing, records entries against a shared counter and threshold, and through walkInParallel
 * fills a FileTable and a Partial of walked folders that can be merged. Tests use hand-built
 * entries from fileEntry or real trees made with TempTree.
 */
#include "index/scanner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "index/folder_queue.h"
#include "support/patience.h"
#include "support/temp_tree.h"

namespace korvane {
namespace {

// Every entry made here has device 7 and inode 42, so any two of them look like links to one file;
// each test changes only the fields it checks.
BulkEntry fileEntry(std::int64_t allocated, std::int64_t length) {
    BulkEntry entry;
    entry.name = "f";
    entry.kind = BulkEntry::Kind::file;
    entry.allocated = allocated;
    entry.length = length;
    entry.device = 7;
    entry.inode = 42;
    return entry;
}

TEST(CountedBytes, CountsAHardLinkedFileOncePerWalk) {
    HardLinks links;
    BulkEntry linked = fileEntry(8192, 8000);
    // With a link count of 2 the first path counts the 8192 allocated bytes and records (7, 42);
    // the second path finds that pair already seen and counts 0.
    linked.linkCount = 2;
    EXPECT_EQ(BulkLister::countedBytes(linked, "/x/a", links), 8192);
    EXPECT_EQ(BulkLister::countedBytes(linked, "/x/b", links), 0);
    // A single link never enters the set, so it counts every time.
    const BulkEntry single = fileEntry(4096, 10);
    EXPECT_EQ(BulkLister::countedBytes(single, "/x/c", links), 4096);
    EXPECT_EQ(BulkLister::countedBytes(single, "/x/c", links), 4096);
    // The set keys on device and inode together: (7, 43) and (8, 42) are new, while (7, 42) was
    // added by the linked entry above.
    EXPECT_TRUE(links.firstSighting(7, 43));
    EXPECT_FALSE(links.firstSighting(7, 42));
    EXPECT_TRUE(links.firstSighting(8, 42));  // another device
}

TEST(CountedBytes, CountsLaterClonesByTheirPrivateBytes) {
    test::TempTree tree;
    const std::string onDisk = tree.writeSize("clone-on-disk", 10'000);
    // The private size of a real file is what countedBytes must return when it reads a clone's
    // path itself.
    const auto privateOnDisk = BulkLister::privateSize(onDisk);
    ASSERT_TRUE(privateOnDisk.has_value());

    HardLinks links;
    BulkEntry clone = fileEntry(1'000'000, 1'000'000);
    // A nonzero clone ID with mayShare set makes the entry share storage; clearing mayShare at the
    // end brings back the full allocated size.
    clone.mayShare = true;
    clone.cloneID = 99;
    EXPECT_TRUE(clone.sharesStorage());
    EXPECT_EQ(BulkLister::countedBytes(clone, "/none", links), 1'000'000);  // first of the family
    // A private size already on the record is counted instead of the allocated size, with no
    // reading of the path.
    clone.privateSize = 300;
    EXPECT_EQ(BulkLister::countedBytes(clone, "/none", links), 300);  // from the record
    clone.privateSize.reset();
    EXPECT_EQ(BulkLister::countedBytes(clone, onDisk, links), *privateOnDisk);       // read on its own
    EXPECT_EQ(BulkLister::countedBytes(clone, tree / "missing", links), 1'000'000);  // unreadable
    clone.mayShare = false;
    EXPECT_EQ(BulkLister::countedBytes(clone, "/none", links), 1'000'000);
}

TEST(HardLinks, OnlyOneThreadSeesAFirstSighting) {
    HardLinks links;
    std::atomic<int> firsts{0};
    std::vector<std::jthread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            // Eight threads each ask about inodes 0 to 1999 on device 1; exactly one true answer
            // per inode must come back, 2000 in all, however the threads interleave.
            for (std::uint64_t inode = 0; inode < 2000; ++inode) firsts += links.firstSighting(1, inode);
        });
    }
    // Clearing the vector joins every jthread, so the count is read only after all of them finish.
    threads.clear();
    EXPECT_EQ(firsts.load(), 2000);
}

TEST(HardLinks, ReadsAPathWithoutFollowingIt) {
    test::TempTree tree;
    tree.write("file", "x");
    tree.hardlink("file", "second");
    tree.symlink("file", "link");
    HardLinks links;
    // The path form reads the item's own device and inode: "second" is a hard link to the same
    // inode, while the symbolic link is a separate inode.
    EXPECT_TRUE(links.firstSighting(tree / "file"));
    EXPECT_FALSE(links.firstSighting(tree / "second"));
    EXPECT_TRUE(links.firstSighting(tree / "link"));  // the link itself, another inode
    // A path that cannot be read reports a first sighting each time, so nothing is remembered for
    // it.
    EXPECT_TRUE(links.firstSighting(tree / "missing"));
    EXPECT_TRUE(links.firstSighting(tree / "missing"));
}

// Whether the thread `id` of this process is asleep in the kernel, as one waiting is.
bool asleep(pid_t id) {
    std::ifstream in("/proc/self/task/" + std::to_string(id) + "/stat");
    std::string line;
    std::getline(in, line);
    // The state letter sits two characters after the last ')', since the thread name in
    // parentheses may itself hold ')' or spaces; 'S' is the kernel's sleeping state, as for a
    // thread blocked on a condition variable.
    const auto name = line.rfind(')');  // the state follows the name, which may hold anything
    return name != std::string::npos && name + 2 < line.size() && line[name + 2] == 'S';
}

TEST(FolderQueue, HandsOutTheLastFolderFoundFirstAndEndsWhenAllAreDone) {
    // The queue works as a stack: b, added last, comes out first, and of b's found folders b/2
    // comes out before b/1.
    FolderQueue queue({"a", "b"});
    const auto path = [](const std::optional<FolderQueue::Folder>& folder) {
        return folder ? std::optional<std::string>(folder->path) : std::nullopt;
    };
    const auto b = queue.next();
    EXPECT_EQ(path(b), "b");
    EXPECT_EQ(b->parent, -1) << "a starting folder has no parent in the walk";
    // finished reports the subfolders found in the folder just listed and the row where that
    // folder was recorded, which the found folders carry as their parent.
    queue.finished({"b/1", "b/2"}, 7);
    const auto b2 = queue.next();
    EXPECT_EQ(path(b2), "b/2");
    EXPECT_EQ(b2->parent, 7) << "a found folder carries where its parent was recorded";
    EXPECT_EQ(path(queue.next()), "b/1");
    EXPECT_EQ(path(queue.next()), "a");
    // Three folders are still being listed: a waiting worker must not see the end yet.
    std::optional<FolderQueue::Folder> waited;
    std::atomic<pid_t> waiterID{0};
    std::atomic<bool> answered{false};
    // At this point b/2, b/1 and a are handed out but unfinished and the queue is empty, so this
    // next call must block rather than return nothing.
    std::jthread waiter([&] {
        waiterID = ::gettid();
        waited = queue.next();
        answered = true;
    });
    // Only a worker already waiting when the others report could be told of the end too
    // early, so it must be waiting by then. Not ASSERT: the reports below end its wait.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::patience);
    // Polls until the waiter has answered, is seen asleep in the kernel, or the patience runs out.
    while (!answered && !(waiterID != 0 && asleep(waiterID)) && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(answered) << "a worker was told of the end while folders were still being listed";
    // The first report brings no folders, so the waiter keeps waiting; the second brings a/deep,
    // which wakes it.
    queue.finished({}, 8);
    queue.finished({"a/deep"}, 9);
    waiter.join();
    EXPECT_EQ(path(waited), "a/deep");
    // The last two reports leave nothing queued and nothing being listed, so next returns nothing
    // instead of blocking.
    queue.finished({}, 10);
    queue.finished({}, 11);
    EXPECT_EQ(path(queue.next()), std::nullopt);
}

TEST(Scanner, ListsOneFolderIntoFilesChildrenAndLargeFiles) {
    test::TempTree tree;
    tree.writeSize("Documents/big.bin", 1'200'000);
    tree.writeSize("Documents/small.txt", 100);
    tree.mkdir("Documents/Notes");
    tree.mkdir("Documents/Skipped");
    tree.mkdir("Documents/skipped");
    // The link is neither a child folder nor one of the two file entries.
    tree.symlink("big.bin", "Documents/link");
    tree.touch("Documents/big.bin", 1'000'000'000);

    Scanner scanner;
    scanner.rootPath = tree.path();
    // Skipped paths are relative to rootPath and compared exactly: "Documents/skipped" differs in
    // case and stays a child.
    scanner.skipped = {"Documents/Skipped"};
    const Scanner::Listing listing = scanner.list("Documents");

    // The order of children is not fixed, so they are sorted before comparing.
    std::vector<std::string> children = listing.children;
    std::sort(children.begin(), children.end());
    EXPECT_EQ(children, (std::vector<std::string>{"Documents/Notes", "Documents/skipped"}));
    ASSERT_EQ(listing.entries.size(), 2u);
    // Only big.bin is recorded as a large file, with its absolute path and the modification time
    // set by touch.
    ASSERT_EQ(listing.large.size(), 1u);
    const IndexedFile& large = listing.large[0];
    EXPECT_EQ(large.url, tree / "Documents/big.bin");
    EXPECT_EQ(large.modified, Date::fromUnix(1'000'000'000));
    std::int64_t sum = 0;
    for (const auto& entry : listing.entries) sum += entry.size;
    // own is the sum of the entry sizes, and the shared counter grew by the same two files and the
    // same bytes.
    EXPECT_EQ(listing.own, sum);
    EXPECT_EQ(scanner.counter->files, 2);
    EXPECT_EQ(scanner.counter->bytes, sum);

    // A missing folder yields an empty listing, not an error.
    const Scanner::Listing missing = scanner.list("Missing");
    EXPECT_EQ(missing.own, 0);
    EXPECT_TRUE(missing.entries.empty() && missing.children.empty() && missing.large.empty());
}

TEST(Scanner, NeverFollowsAFolderSwappedForALinkDuringTheWalk) {
    test::TempTree tree;
    tree.writeSize("walked/a/b/file", 5'000);
    tree.writeSize("elsewhere/b/secret", 5'000);
    Scanner scanner;
    scanner.rootPath = tree / "walked";
    ASSERT_EQ(scanner.list("a/b").entries.size(), 1u);
    // "a" was listed, then replaced by a link before "a/b" is opened.
    test::removeTree(tree / "walked/a");
    tree.symlink(tree / "elsewhere", "walked/a");
    const Scanner::Listing swappedAbove = scanner.list("a/b");
    const Scanner::Listing swapped = scanner.list("a");
    EXPECT_TRUE(swappedAbove.entries.empty() && swappedAbove.children.empty());
    EXPECT_TRUE(swapped.entries.empty() && swapped.children.empty());
    // Neither listing reads through the link, so neither adds bytes.
    EXPECT_EQ(swappedAbove.own + swapped.own, 0);
}

TEST(Scanner, RecordsLargeFilesFromTheThresholdAndReportsEvery5000thFile) {
    Scanner scanner;
    scanner.rootPath = "/";
    scanner.minFileSize = 4096;
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    scanner.progress = [&](std::int64_t files, std::int64_t bytes) { reports.emplace_back(files, bytes); };
    // Starting at 4998 files makes the second recorded file the 5000th, which triggers a report.
    scanner.counter->files = 4998;
    scanner.counter->bytes = 10;

    Scanner::Listing listing;
    BulkEntry atThreshold = fileEntry(4096, 4000);
    atThreshold.name = "at";
    BulkEntry below = fileEntry(4095, 4000);
    below.name = "below";
    scanner.record("Users/at", atThreshold, listing);
    EXPECT_TRUE(reports.empty());
    scanner.record("Users/below", below, listing);
    ASSERT_EQ(reports.size(), 1u);
    // The report carries the counter after both files: 10 + 4096 + 4095 = 8201 bytes.
    EXPECT_EQ(reports[0], (std::pair<std::int64_t, std::int64_t>{5000, 10 + 4096 + 4095}));
    // Both lengths are 4000, so the threshold is compared with allocated bytes: 4096 equals
    // minFileSize and is large, 4095 is not.
    ASSERT_EQ(listing.large.size(), 1u);
    EXPECT_EQ(listing.large[0].url, "/Users/at");
    // absolute joins the root "/" with a relative path without doubling the slash, and an empty
    // path gives the root itself.
    EXPECT_EQ(scanner.absolute("Users"), "/Users");
    EXPECT_EQ(scanner.absolute(""), "/");
}

TEST(Scanner, GivesAFurtherHardLinkNoLogicalSizeButKeepsSparseLengths) {
    Scanner scanner;
    scanner.rootPath = "/r";
    Scanner::Listing listing;
    BulkEntry linked = fileEntry(8192, 8000);
    linked.linkCount = 2;
    scanner.record("a", linked, listing);
    // Both records carry device 7 and inode 42: "a" gets size 8192 and logical 8000, while "b"
    // gets 0 for both.
    scanner.record("b", linked, listing);
    // A sparse file with no blocks has size 0 but keeps its 5,000,000-byte length as logical size.
    scanner.record("sparse", fileEntry(0, 5'000'000), listing);
    scanner.record("empty", fileEntry(0, 0), listing);
    ASSERT_EQ(listing.entries.size(), 4u);
    EXPECT_EQ(listing.entries[0].size, 8192);
    EXPECT_EQ(listing.entries[0].logical, 8000);
    EXPECT_EQ(listing.entries[1].size, 0);
    EXPECT_EQ(listing.entries[1].logical, 0);
    EXPECT_EQ(listing.entries[2].size, 0);
    EXPECT_EQ(listing.entries[2].logical, 5'000'000);
    EXPECT_EQ(listing.entries[3].size, 0);
    EXPECT_EQ(listing.entries[3].logical, 0);
    // fileEntry sets no modification date, so the day equals the one derived from no date.
    EXPECT_EQ(listing.entries[0].modifiedDay, FileEntry::day(std::nullopt));  // no date returned
}

TEST(Scanner, WalkFromNoFolderIsEmptyAndMergeAppendsAfterTheReceiver) {
    Scanner scanner;
    scanner.rootPath = "/";
    // An empty list of starting folders gives an empty Partial and adds no table rows.
    const Scanner::Partial none = scanner.walkInParallel({});
    EXPECT_TRUE(none.folders.empty() && none.large.empty());
    EXPECT_EQ(scanner.table->rowCount(), 0);

    FileTable table;
    Scanner::Partial receiver;
    Scanner::Listing listing;
    listing.own = 1;
    receiver.add("a", listing, table);
    Scanner::Partial other;
    listing.own = 10;
    listing.large = {IndexedFile{"/b/big.bin", 2'000'000, std::nullopt, std::nullopt}};
    // add returns the new folder's position in its Partial; b is 0 in other and becomes the parent
    // of b/c.
    const std::int32_t b = other.add("b", listing, table);
    listing.own = 20;
    other.add("b/c", listing, table, b);
    // merge appends other's folders after the receiver's one folder, so every position, parent
    // link and large-file key shifts by 1: b goes to 1, b/c to 2 with parent 1, big.bin under key
    // 1.
    receiver.merge(std::move(other));
    ASSERT_EQ(receiver.folders.size(), 3u);
    EXPECT_EQ(receiver.path(1), "b");
    EXPECT_EQ(receiver.path(2), "b/c") << "a parent position moves with its folder";
    EXPECT_EQ(receiver.folders[2].name, "c") << "a folder with a parent keeps its leaf name alone";
    EXPECT_EQ(receiver.folders[2].own, 20);
    ASSERT_EQ(receiver.large.count(1), 1u);
    EXPECT_EQ(receiver.large.at(1).front().url, "/b/big.bin");
}

TEST(Scanner, AListedFolderGoesIntoTheTableAtOnceAndComesBeforeItsSubfolders) {
    test::TempTree tree;
    tree.writeSize("a/one.bin", 3000);
    tree.writeSize("a/two.bin", 5000);
    tree.mkdir("a/empty");
    // Forty folders d0 to d39, each holding x/f.bin, give 40 files, plus one.bin and two.bin, for
    // the 42 table rows checked below.
    for (int i = 0; i < 40; ++i) tree.writeSize("a/deep/d" + std::to_string(i) + "/x/f.bin", 10);
    Scanner scanner;
    scanner.rootPath = tree.path();
    scanner.workers = 4;
    const Scanner::Partial partial = scanner.walkInParallel({"a"});
    EXPECT_EQ(scanner.table->rowCount(), 42);
    std::map<std::string, const Scanner::Walked*> byPath;
    for (std::size_t position = 0; position < partial.folders.size(); ++position) {
        const Scanner::Walked& walked = partial.folders[position];
        // Folders are stored in position order with a parent always before its child, so each
        // parent position is lower.
        EXPECT_LT(walked.parent, static_cast<std::int32_t>(position)) << "a parent comes first";
        byPath[partial.path(static_cast<std::int32_t>(position))] = &walked;
    }
    EXPECT_EQ(byPath.size(), partial.folders.size()) << "every folder is listed once";
    // a, a/empty and a/deep, plus d_i and d_i/x for each of the 40 values of i: 3 + 80 = 83
    // folders.
    EXPECT_EQ(byPath.size(), 1u + 1u + 1u + 40u * 2u);
    ASSERT_EQ(byPath.count("a"), 1u);
    // rows spans the table rows of the folder's own files, upper minus lower being their count; a
    // holds two.
    EXPECT_EQ(byPath["a"]->rows.upper - byPath["a"]->rows.lower, 2);
    ASSERT_EQ(byPath.count("a/empty"), 1u);
    EXPECT_EQ(byPath["a/empty"]->rows.upper, byPath["a/empty"]->rows.lower) << "no files, no rows";
    ASSERT_EQ(byPath.count("a/deep/d39/x"), 1u);
}

}  // namespace
}  // namespace korvane
