#include "index/duplicate_finder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <fstream>
#include <limits>
#include <random>
#include <sstream>

#include "index/disk_index.h"
#include "platform/sha256.h"
#include "support/process.h"
#include "support/temp_tree.h"

namespace korvane {
namespace {

using Sets = std::set<std::set<std::uint64_t>>;

std::string noise(std::size_t length, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(length, '\0');
    for (auto& byte : bytes) byte = static_cast<char>(generator());
    return bytes;
}

std::uint64_t inodeOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Each group as the set of its files' inodes, so hard links to one file count once.
Sets inodeSets(const std::vector<std::vector<std::string>>& groups) {
    Sets sets;
    for (const auto& group : groups) {
        std::set<std::uint64_t> inodes;
        for (const auto& path : group) inodes.insert(inodeOf(path));
        sets.insert(inodes);
    }
    return sets;
}

// Groups as jdupes and fdupes print them: one path per line, a blank line between groups.
std::vector<std::vector<std::string>> parsePeer(const std::string& output) {
    std::vector<std::vector<std::string>> groups(1);
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) {
            if (!groups.back().empty()) groups.emplace_back();
        } else if (line.front() == '/') {
            groups.back().push_back(line);
        }
    }
    if (groups.back().empty()) groups.pop_back();
    return groups;
}

std::vector<std::vector<std::string>> filesOf(const std::vector<DuplicateGroup>& groups) {
    std::vector<std::vector<std::string>> files;
    for (const auto& group : groups) files.push_back(group.files);
    return files;
}

// Copies, hard links, near-copies, a sparse copy, empty files and one that may not be read.
class CopiesTree : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string content = noise(300'000, 1);
        tree.write("photos/original.raw", content);
        tree.write("backup/copy.raw", content);
        tree.write("backup/old/second copy.raw", content);
        tree.hardlink("photos/original.raw", "elsewhere/link.raw");
        tree.write("photos/other.raw", noise(300'000, 2));  // same length, other bytes

        std::string head = noise(65'536, 3);
        tree.write("near/one", head + noise(50'000, 4));
        tree.write("near/two", head + noise(50'000, 5));

        tree.sparse("disk/sparse.img", 2'000'000);
        tree.writeSize("disk/dense.img", 2'000'000, '\0');

        tree.write("empty/a");
        tree.write("empty/b");
        tree.write("tiny/a", "same ten b");
        tree.write("tiny/b", "same ten b");
        tree.write("locked/copy.raw", content);
        tree.chmod("locked/copy.raw", 0);
    }

    std::vector<IndexedFile> everyFile() const { return DiskIndex::build(tree.path(), 0)->files(); }

    test::TempTree tree;
};

TEST_F(CopiesTree, AgreesWithJdupesAndFdupes) {
    const auto groups = DuplicateFinder::groups(everyFile(), 1, true);
    const Sets ours = inodeSets(filesOf(groups));
    bool compared = false;
    // As root the locked file is readable and both sides count it; as a user neither does.
    if (test::hasProgram("jdupes")) {
        const auto jdupes = test::run({"jdupes", "-r", "-q", tree.path()});
        EXPECT_EQ(ours, inodeSets(parsePeer(jdupes.output))) << jdupes.output;
        compared = true;
    }
    if (test::hasProgram("fdupes")) {
        const auto fdupes = test::run({"fdupes", "-r", "-n", "-q", tree.path()});
        EXPECT_EQ(ours, inodeSets(parsePeer(fdupes.output))) << fdupes.output;
        compared = true;
    }
    if (!compared) GTEST_SKIP() << "neither jdupes nor fdupes is installed";
}

TEST_F(CopiesTree, GroupsHoldWholeContentCopiesOnly) {
    const auto groups = DuplicateFinder::groups(everyFile(), 1, true);
    const bool rootReads = ::geteuid() == 0;
    ASSERT_EQ(groups.size(), 3u);

    // Largest waste first: the photo copies, then the tiny pair, then the disk images,
    // whose second copy is sparse and frees nothing. One copy counts its dense
    // allocation, whatever the order the two came in.
    const std::vector<std::string> disks = {tree / "disk/dense.img", tree / "disk/sparse.img"};
    EXPECT_EQ(groups[2].files, disks);
    struct stat dense {};
    ASSERT_EQ(::stat(disks[0].c_str(), &dense), 0);
    EXPECT_EQ(groups[2].bytes, dense.st_blocks * 512);
    EXPECT_EQ(groups[2].wasted(), 0);

    const auto& photos = groups[0];
    EXPECT_EQ(photos.files.size(), rootReads ? 4u : 3u);
    EXPECT_TRUE(std::is_sorted(photos.files.begin(), photos.files.end()));
    const std::string content = test::readFile(tree / "photos/original.raw");
    EXPECT_EQ(photos.id, sha256Hex(content.data(), content.size()));
    // Exactly one of the two hard links to the original takes part.
    const auto links = std::count_if(photos.files.begin(), photos.files.end(), [&](const std::string& file) {
        return file == tree / "photos/original.raw" || file == tree / "elsewhere/link.raw";
    });
    EXPECT_EQ(links, 1);

    EXPECT_EQ(groups[1].files, (std::vector<std::string>{tree / "tiny/a", tree / "tiny/b"}));
    for (const auto& group : groups) EXPECT_EQ(group.storageCopies(), static_cast<int>(group.files.size()));
}

TEST_F(CopiesTree, MinimumSizeNoiseAndProgress) {
    const auto files = everyFile();
    std::vector<std::pair<int, int>> calls;
    const auto large =
        DuplicateFinder::groups(files, 300'000, true, [&](int index, int count) { calls.emplace_back(index, count); });
    ASSERT_EQ(large.size(), 2u);  // the photos and the disk images
    ASSERT_FALSE(calls.empty());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i], (std::pair<int, int>{static_cast<int>(i), static_cast<int>(calls.size())}));
    }
    // The sparse image reaches the minimum by its length, the dense one by both.
    EXPECT_EQ(DuplicateFinder::groups(files, 2'000'000, true).size(), 1u);
    EXPECT_TRUE(DuplicateFinder::groups(files, 3'000'000, true).empty());

    int calledForNothing = 0;
    EXPECT_TRUE(DuplicateFinder::groups({}, 1, true, [&](int, int) { ++calledForNothing; }).empty());
    EXPECT_EQ(calledForNothing, 0);

    // Hidden folders are noise unless asked for.
    test::TempTree hidden;
    hidden.write(".stash/a", "twin content");
    hidden.write(".stash/b", "twin content");
    const auto hiddenFiles = DiskIndex::build(hidden.path(), 0)->files();
    EXPECT_TRUE(DuplicateFinder::groups(hiddenFiles, 1, false).empty());
    EXPECT_EQ(DuplicateFinder::groups(hiddenFiles, 1, true).size(), 1u);
}

TEST(DuplicateFinder, OneLargeSizeGroupAgreesWithJdupes) {
    if (!test::hasProgram("jdupes")) GTEST_SKIP() << "jdupes is not installed";
    // Sixty files of one length: copies in pairs, near-copies sharing their first 64 KiB,
    // files that differ from the first byte, and files that differ only after 4 KiB.
    test::TempTree tree;
    const std::size_t length = 90'000;
    for (unsigned i = 0; i < 15; ++i) {
        const std::string content = noise(length, 100 + i);
        tree.write("pairs/" + std::to_string(i) + "a", content);
        tree.write("pairs/" + std::to_string(i) + "b", content);
        tree.write("near/" + std::to_string(i), content.substr(0, 65'536) + noise(length - 65'536, 200 + i));
        tree.write("late/" + std::to_string(i), content.substr(0, 5'000) + noise(length - 5'000, 300 + i));
    }
    const auto groups = DuplicateFinder::groups(DiskIndex::build(tree.path(), 0)->files(), 1, true);
    EXPECT_EQ(groups.size(), 15u);
    for (const auto& group : groups) EXPECT_EQ(group.files.size(), 2u);
    const auto jdupes = test::run({"jdupes", "-r", "-q", tree.path()});
    EXPECT_EQ(inodeSets(filesOf(groups)), inodeSets(parsePeer(jdupes.output)));
}

TEST(DuplicateFinder, AFileChangedSinceTheIndexIsLeftOut) {
    test::TempTree tree;
    const std::string content = noise(200'000, 7);
    tree.write("a", content);
    tree.write("b", content);
    tree.write("c", content);
    const auto files = DiskIndex::build(tree.path(), 0)->files();
    // Grown since it was indexed: its length no longer matches, so it cannot be a copy.
    std::ofstream(tree / "c", std::ios::app) << "more";
    const auto groups = DuplicateFinder::groups(files, 1, true);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].files, (std::vector<std::string>{tree / "a", tree / "b"}));
    // A file that is gone is left out as well.
    ::unlink((tree / "b").c_str());
    EXPECT_TRUE(DuplicateFinder::groups(files, 1, true).empty());
}

// What a group wastes is what removing every file but the kept (first) one frees: a
// sparse copy frees only its few blocks, a dense one all of its own.
TEST(DuplicateFinder, WasteIsWhatRemovingTheOtherCopiesFrees) {
    const std::int64_t length = 8 * 1024 * 1024;
    const auto allocated = [](const std::string& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0);
        return static_cast<std::int64_t>(info.st_blocks) * 512;
    };
    const auto makePair = [&](test::TempTree& tree, const std::string& sparseName, const std::string& denseName) {
        tree.sparse(sparseName, length);
        const int fd = ::open((tree / sparseName).c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "k", 1, length / 2), 1);
        ::close(fd);
        std::string dense(static_cast<std::size_t>(length), '\0');
        dense[static_cast<std::size_t>(length / 2)] = 'k';
        tree.write(denseName, dense);
    };
    struct Case {
        std::string sparseName, denseName;  // the name that sorts first is kept
        bool sparseKept;
    };
    for (const Case& c : {Case{"a-sparse.img", "b-dense.img", true}, Case{"b-sparse.img", "a-dense.img", false}}) {
        test::TempTree tree;
        makePair(tree, c.sparseName, c.denseName);
        const auto groups = DuplicateFinder::groups(DiskIndex::build(tree.path(), 0)->files(), 1, true);
        ASSERT_EQ(groups.size(), 1u) << c.sparseName;
        const std::string removed = c.sparseKept ? tree / c.denseName : tree / c.sparseName;
        EXPECT_LT(allocated(tree / c.sparseName), length / 4) << "the file system keeps the hole";
        EXPECT_EQ(groups[0].wasted(), allocated(removed)) << c.sparseName;
    }
}

TEST(DuplicateFinder, UnreadableFileJoinsNoGroup) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    test::TempTree tree;
    tree.write("a", "identical content here");
    tree.write("b", "identical content here");
    tree.chmod("b", 0);
    EXPECT_TRUE(DuplicateFinder::groups(DiskIndex::build(tree.path(), 0)->files(), 1, true).empty());
}

TEST(DuplicateGroup, ClonesCountAsOneCopyOfStorage) {
    struct Case {
        std::map<std::string, PhysicalPlace> physical;
        int copies;
        std::int64_t wasted;
        bool aIsClone;
    };
    const std::int64_t tenMB = 10'000'000;
    const PhysicalPlace seven{1, 7};
    const Case cases[] = {
        {{}, 3, 2 * tenMB, false},
        {{{"/a", seven}, {"/b", seven}}, 2, tenMB, true},
        {{{"/a", seven}, {"/b", seven}, {"/c", seven}}, 1, 0, true},
        {{{"/a", seven}, {"/b", {1, 8}}, {"/c", {1, 9}}}, 3, 2 * tenMB, false},
        {{{"/b", seven}, {"/c", seven}}, 2, tenMB, false},
        // The same offset on two drives: real copies, not clones.
        {{{"/a", seven}, {"/b", {2, 7}}, {"/c", {3, 7}}}, 3, 2 * tenMB, false},
    };
    for (const auto& c : cases) {
        const DuplicateGroup group{"id", tenMB, {"/a", "/b", "/c"}, c.physical};
        EXPECT_EQ(group.storageCopies(), c.copies);
        EXPECT_EQ(group.wasted(), c.wasted);
        EXPECT_EQ(group.isClone("/a"), c.aIsClone);
    }
    // Files counting different bytes: only the files that are not kept are freed, and
    // a sum that would pass the largest value stops there.
    const std::int64_t most = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(
        (DuplicateGroup{"id", tenMB, {"/a", "/b", "/c"}, {}, {{"/a", tenMB}, {"/b", 4096}, {"/c", 8192}}}.wasted()),
        4096 + 8192);
    EXPECT_EQ((DuplicateGroup{"id", most, {"/a", "/b", "/c"}, {}, {}}.wasted()), most);
    const DuplicateGroup group{"id", 1, {"/a", "/b"}, {}};
    EXPECT_TRUE(DuplicateFinder::keepsACopy(group, {}));
    EXPECT_TRUE(DuplicateFinder::keepsACopy(group, {"/a"}));
    EXPECT_FALSE(DuplicateFinder::keepsACopy(group, {"/a", "/b"}));
    EXPECT_FALSE(DuplicateFinder::keepsACopy(DuplicateGroup{}, {}));
}

}  // namespace
}  // namespace korvane
