/*
 * Checks BulkLister, which reads a folder's entries with kind, allocated and logical size, inode,
 * device, link count and dates, without following symbolic links. list, listWithoutLinks,
 * visitWithoutLinks, file and privateSize give an empty optional or false for what cannot or must
 * not be entered, but an empty collection for an empty folder. Batched visiting is checked entry
 * by entry against a whole listing.
 */
#include "platform/bulk_lister.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "support/temp_tree.h"

namespace korvane {
namespace {

// Whether a mount point carries the given file system type (containers vary).
bool mountedAs(const std::string& mountPoint, const std::string& type) {
    std::ifstream mountinfo("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mountinfo, line)) {
        std::istringstream fields(line);
        std::string id, parent, numbers, root, point, field;
        // A mountinfo line holds the mount ID, parent ID, major:minor, root and mount point, then
        // optional fields ended by "-", then the file system type.
        fields >> id >> parent >> numbers >> root >> point;
        while (fields >> field && field != "-") {
        }
        std::string fsType;
        fields >> fsType;
        if (point == mountPoint && fsType == type) return true;
    }
    return false;
}

std::map<std::string, BulkEntry> byName(const std::vector<BulkEntry>& entries) {
    std::map<std::string, BulkEntry> named;
    // emplace keeps the first entry for a name; names within one folder are unique.
    for (const BulkEntry& entry : entries) named.emplace(entry.name, entry);
    return named;
}

TEST(BulkLister, ListsEveryKindWithItsAttributes) {
    test::TempTree tree;
    tree.writeSize("file.bin", 10'000);
    tree.sparse("sparse.img", 5'000'000);
    tree.write("empty");
    tree.mkdir("folder");
    tree.symlink("file.bin", "link-to-file");
    tree.symlink("folder", "link-to-folder");
    // A named pipe supplies an item that is neither file, folder nor link.
    ASSERT_EQ(::mkfifo((tree / "pipe").c_str(), 0600), 0);
    tree.touch("file.bin", 1'700'000'000);

    const auto entries = BulkLister::list(tree.path());
    ASSERT_TRUE(entries.has_value());
    const auto named = byName(*entries);
    ASSERT_EQ(named.size(), 7u);  // never "." or ".."

    struct stat about;
    ASSERT_EQ(::lstat((tree / "file.bin").c_str(), &about), 0);
    const BulkEntry& file = named.at("file.bin");
    EXPECT_EQ(file.kind, BulkEntry::Kind::file);
    EXPECT_EQ(file.length, 10'000);
    // allocated matches lstat's block count times 512.
    EXPECT_EQ(file.allocated, static_cast<std::int64_t>(about.st_blocks) * 512);
    EXPECT_EQ(file.inode, about.st_ino);
    EXPECT_EQ(file.device, about.st_dev);
    EXPECT_EQ(file.linkCount, 1u);
    EXPECT_EQ(file.modified, Date::fromUnix(1'700'000'000));
    EXPECT_TRUE(file.accessed.has_value());
    EXPECT_EQ(file.cloneID, 0u);
    EXPECT_FALSE(file.sharesStorage());

    const BulkEntry& sparse = named.at("sparse.img");
    EXPECT_EQ(sparse.length, 5'000'000);
    // The sparse file has no blocks, so allocated is 0 while its length stays 5,000,000.
    EXPECT_EQ(sparse.allocated, 0);
    EXPECT_EQ(named.at("empty").allocated, 0);
    EXPECT_EQ(named.at("folder").kind, BulkEntry::Kind::folder);
    EXPECT_EQ(named.at("folder").allocated, 0);
    // Links and the pipe are kind other with 0 allocated, whatever a link points at.
    for (const char* other : {"link-to-file", "link-to-folder", "pipe"}) {
        EXPECT_EQ(named.at(other).kind, BulkEntry::Kind::other) << other;
        EXPECT_EQ(named.at(other).allocated, 0) << other;
    }
}

TEST(BulkLister, KeepsOddNamesAsRawBytes) {
    test::TempTree tree;
    // A space, a newline, bytes that are not valid UTF-8 and an accented letter must all come back
    // byte for byte.
    const std::vector<std::string> names = {"with space", "new\nline", std::string("bad\xff\xfe utf8"), "é.txt"};
    for (const auto& name : names) tree.write(name, "x");
    const auto entries = BulkLister::list(tree.path());
    ASSERT_TRUE(entries.has_value());
    std::vector<std::string> listed;
    for (const auto& entry : *entries) listed.push_back(entry.name);
    // Listing order is not fixed, so both sides are sorted.
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> expected = names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
}

TEST(BulkLister, GivesNothingForWhatItMustNotEnter) {
    test::TempTree tree;
    tree.mkdir("empty");
    tree.write("plain", "x");
    tree.mkdir("real");
    tree.symlink(tree / "real", "link");

    const auto empty = BulkLister::list(tree / "empty");
    ASSERT_TRUE(empty.has_value());
    // An empty folder gives an empty list, unlike a failure, which gives no list at all.
    EXPECT_TRUE(empty->empty());

    EXPECT_FALSE(BulkLister::list(tree / "missing").has_value());
    EXPECT_FALSE(BulkLister::list(tree / "plain").has_value());
    // A folder swapped for a symbolic link is not followed.
    EXPECT_FALSE(BulkLister::list(tree / "link").has_value());
    // Kernel file systems hold nothing on disk.
    const struct {
        const char* folder;
        const char* mountPoint;
        const char* type;
    } pseudo[] = {{"/proc/self", "/proc", "proc"}, {"/sys/kernel", "/sys", "sysfs"}, {"/dev", "/dev", "devtmpfs"}};
    for (const auto& p : pseudo) {
        // Checked only where the mount point carries that type.
        if (!mountedAs(p.mountPoint, p.type)) continue;
        EXPECT_FALSE(BulkLister::list(p.folder).has_value()) << p.folder;
    }
}

TEST(BulkLister, ListsWithoutLinksOnlyWhenNoLinkLiesOnThePath) {
    test::TempTree tree;
    tree.write("real/inner/file", "x");
    tree.symlink(tree / "real", "alias");
    EXPECT_EQ(BulkLister::listWithoutLinks(tree / "real/inner")->size(), 1u);
    EXPECT_EQ(BulkLister::list(tree / "alias/inner")->size(), 1u);  // only the last part is guarded
    // listWithoutLinks refuses a link anywhere on the path, while list checks only the last part.
    EXPECT_FALSE(BulkLister::listWithoutLinks(tree / "alias/inner").has_value());
    EXPECT_FALSE(BulkLister::listWithoutLinks(tree / "alias").has_value());
}

TEST(BulkLister, GivesNothingForAnUnreadableFolder) {
    // Root bypasses the permission bits, so the folder would still be read.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    test::TempTree tree;
    tree.write("locked/inside", "x");
    tree.chmod("locked", 0000);
    EXPECT_FALSE(BulkLister::list(tree / "locked").has_value());
    // Restoring the permissions lets the temporary tree be removed.
    tree.chmod("locked", 0755);
}

TEST(BulkLister, ReadsOneItemWithoutFollowingALink) {
    test::TempTree tree;
    tree.writeSize("data", 8192);
    tree.symlink("data", "link");
    tree.mkdir("folder");

    const auto file = BulkLister::file(tree / "data");
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->name, "data");
    EXPECT_EQ(file->kind, BulkEntry::Kind::file);
    EXPECT_EQ(file->length, 8192);
    // For an unshared file the private size equals its allocated size.
    EXPECT_EQ(BulkLister::privateSize(tree / "data"), file->allocated);

    const auto link = BulkLister::file(tree / "link");
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->kind, BulkEntry::Kind::other);
    // The link itself is read, kind other with nothing allocated.
    EXPECT_EQ(link->allocated, 0);
    EXPECT_EQ(BulkLister::file(tree / "folder")->kind, BulkEntry::Kind::folder);
    EXPECT_FALSE(BulkLister::file(tree / "missing").has_value());
    EXPECT_FALSE(BulkLister::privateSize(tree / "missing").has_value());
}

TEST(BulkLister, ListsAFolderLargerThanOneBuffer) {
    // 3,000 names of 120 bytes need more than one 256 KiB read.
    test::TempTree tree;
    const std::string stem(110, 'n');
    for (int i = 0; i < 3000; ++i) tree.write("big/" + stem + std::to_string(10000 + i));
    const auto entries = BulkLister::list(tree / "big");
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(entries->size(), 3000u);
}

TEST(BulkLister, HandsOutAFolderInBatchesAsListedWhole) {
    test::TempTree tree;
    const std::string stem(110, 'n');  // 3,000 such names need more than one read
    for (int i = 0; i < 3000; ++i) tree.write("big/" + stem + std::to_string(10000 + i));
    for (int i = 0; i < 5; ++i) tree.mkdir("small/sub" + std::to_string(i));
    tree.write("small/file", "x");
    tree.mkdir("empty");
    tree.write("plain", "x");
    tree.symlink(tree / "big", "alias");

    const struct {
        const char* folder;
        bool read;
        std::size_t entries;
        bool severalBatches;
    } cases[] = {
        {"big", true, 3000, true},    {"small", true, 6, false},  {"empty", true, 0, false},
        {"missing", false, 0, false}, {"plain", false, 0, false}, {"alias", false, 0, false},
    };
    for (const auto& c : cases) {
        std::vector<BulkEntry> handedOut;
        std::size_t batches = 0;
        const bool read = BulkLister::visitWithoutLinks(tree / c.folder, [&](std::vector<BulkEntry>& batch) {
            ++batches;
            // Each batch handed to the callback holds at least one entry.
            EXPECT_FALSE(batch.empty()) << c.folder;
            handedOut.insert(handedOut.end(), batch.begin(), batch.end());
        });
        EXPECT_EQ(read, c.read) << c.folder;
        EXPECT_EQ(handedOut.size(), c.entries) << c.folder;
        EXPECT_EQ(batches > 1, c.severalBatches) << c.folder;
        const auto whole = BulkLister::listWithoutLinks(tree / c.folder);
        ASSERT_EQ(whole.has_value(), c.read) << c.folder;
        if (!whole) continue;
        // Batches may come in a different order than the whole listing, so entries are matched by
        // name.
        const auto wanted = byName(*whole);
        const auto got = byName(handedOut);
        ASSERT_EQ(got.size(), wanted.size()) << c.folder;
        for (const auto& [name, entry] : wanted) {
            const BulkEntry& other = got.at(name);
            EXPECT_EQ(other.kind, entry.kind) << name;
            EXPECT_EQ(other.inode, entry.inode) << name;
            EXPECT_EQ(other.allocated, entry.allocated) << name;
            EXPECT_EQ(other.length, entry.length) << name;
        }
    }
}

}  // namespace
}  // namespace korvane
