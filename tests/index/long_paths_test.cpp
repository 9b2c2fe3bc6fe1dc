// Folders deeper than one system call can name: the walk, the saved file, the update,
// the size queries and the search reach them as `find` does.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>

#include "index/disk_index.h"
#include "index/file_watcher.h"
#include "index/size_scanner.h"
#include "platform/directory_entries.h"
#include "platform/file_descriptor.h"
#include "platform/long_path.h"
#include "support/patience.h"
#include "support/process.h"
#include "support/temp_tree.h"

namespace korvane {
namespace {

constexpr int depth = 520;
constexpr std::size_t fileBytes = 5000;

std::string nestName(int level) {
    char name[16];
    std::snprintf(name, sizeof name, "nest%04d", level);
    return name;
}

// Writes a file of `size` bytes into the folder at `folder`, any path length.
void writeInto(const std::string& folder, const std::string& name, std::size_t size) {
    const FileDescriptor at(openAnyLength(folder, O_PATH | O_DIRECTORY));
    ASSERT_TRUE(at.isOpen()) << folder.size();
    const FileDescriptor file(::openat(at.get(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    ASSERT_TRUE(file.isOpen());
    const std::string bytes(size, 'x');
    ASSERT_EQ(::write(file.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

class DeepChain : public ::testing::Test {
protected:
    // root/chain/nest0001/…/nest0520, each folder holding "file.bin" of 5,000 bytes,
    // made through descriptors since no single call could name the deep end.
    void SetUp() override {
        folders.push_back(tree.mkdir("chain"));
        int current = ::open(folders.back().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        for (int level = 1; level <= depth; ++level) {
            const std::string name = nestName(level);
            ASSERT_EQ(::mkdirat(current, name.c_str(), 0755), 0);
            const int inner = ::openat(current, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            ::close(current);
            ASSERT_GE(inner, 0);
            current = inner;
            folders.push_back(folders.back() + "/" + name);
            const FileDescriptor file(::openat(inner, "file.bin", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
            const std::string bytes(fileBytes, 'x');
            ASSERT_EQ(::write(file.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        }
        ::close(current);
        ASSERT_GT(folders.back().size(), static_cast<std::size_t>(PATH_MAX));
    }
    void TearDown() override {
        // rm walks by descriptors too; the fixture's own removal goes by paths.
        test::run({"rm", "-rf", tree / "chain"});
    }

    std::int64_t findFiles() const {
        const auto listed = test::run({"find", tree.path(), "-type", "f"});
        EXPECT_EQ(listed.status, 0) << listed.output.substr(0, 300);
        return std::count(listed.output.begin(), listed.output.end(), '\n');
    }

    test::TempTree tree;
    std::vector<std::string> folders;  // chain first, deepest last
};

TEST_F(DeepChain, TheWalkReachesEveryFileFindReaches) {
    const auto index = DiskIndex::build(tree.path(), 1'000'000);
    EXPECT_EQ(findFiles(), depth);
    EXPECT_EQ(index->fileCount(), depth);
    struct stat one {};
    ASSERT_EQ(::stat((folders[1] + "/file.bin").c_str(), &one), 0);
    const std::int64_t each = static_cast<std::int64_t>(one.st_blocks) * 512;
    EXPECT_EQ(index->size(tree.path()), each * depth);
    EXPECT_EQ(SizeScanner::size(tree / "chain"), each * depth);

    // Size and detail queries below the limit of one call.
    const std::string& deepest = folders.back();
    EXPECT_EQ(index->size(deepest), each);
    EXPECT_EQ(index->size(folders[depth - 9]), each * 10);
    const auto details = index->details(deepest + "/file.bin");
    ASSERT_TRUE(details.has_value());
    EXPECT_EQ(details->logical, static_cast<std::int64_t>(fileBytes));
    EXPECT_EQ(index->knownSize(deepest), each);
    EXPECT_TRUE(index->matchesDisk(folders[depth - 1]));
    ASSERT_TRUE(listDirectory(deepest).has_value());
    EXPECT_EQ(SizeScanner::size(deepest), each);

    // The search names the deepest file by its whole path.
    const auto hits = index->search(FindQuery{.text = "file.bin", .scope = folders[depth - 2]}, Date::now());
    ASSERT_EQ(hits.size(), 3u);
    bool deepestFound = false;
    for (const auto& hit : hits) deepestFound = deepestFound || hit.url == deepest + "/file.bin";
    EXPECT_TRUE(deepestFound);

    // The saved file keeps the deep folders.
    index->save(tree / "saved.index");
    const auto loaded = DiskIndex::load(tree / "saved.index");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->fileCount(), depth);
    EXPECT_EQ(loaded->size(deepest), each);
}

TEST_F(DeepChain, UpdatesFollowChangesBelowTheLimit) {
    auto index = DiskIndex::build(tree.path(), 1'000'000);
    const std::string& deepest = folders.back();
    writeInto(deepest, "added.bin", 9000);
    writeInto(deepest, "more", 0);
    const std::string fresh = "fresh";
    {
        const FileDescriptor at(openAnyLength(deepest, O_PATH | O_DIRECTORY));
        ASSERT_EQ(::mkdirat(at.get(), fresh.c_str(), 0755), 0);
    }
    writeInto(deepest + "/" + fresh, "inner.bin", 7000);
    index = index->updated({deepest, deepest + "/" + fresh}, {}, std::nullopt);
    const auto rebuilt = DiskIndex::build(tree.path(), 1'000'000);
    EXPECT_EQ(findFiles(), depth + 3);
    EXPECT_EQ(index->fileCount(), depth + 3);
    EXPECT_EQ(index->size(tree.path()), rebuilt->size(tree.path()));
    EXPECT_EQ(index->size(deepest + "/" + fresh), rebuilt->size(deepest + "/" + fresh));
    EXPECT_GT(index->size(deepest + "/" + fresh), 0);

    // A deep subtree that vanished leaves the index: levels 515 to 520 with the three
    // files added, moved out to where a path is short, then removed.
    {
        const FileDescriptor above(openAnyLength(folders[depth - 6], O_PATH | O_DIRECTORY));
        ASSERT_EQ(::renameat(above.get(), nestName(depth - 5).c_str(), AT_FDCWD, (tree / "gone").c_str()), 0);
        test::run({"rm", "-rf", tree / "gone"});
    }
    index = index->updated({}, {folders[depth - 5]}, std::nullopt);
    EXPECT_EQ(index->fileCount(), depth - 6);
    EXPECT_EQ(index->size(folders[depth - 5]), 0);
    EXPECT_EQ(index->size(tree.path()), DiskIndex::build(tree.path(), 1'000'000)->size(tree.path()));
}

TEST_F(DeepChain, TheWatcherSeesChangesBelowTheLimit) {
    std::mutex mutex;
    std::condition_variable arrived;
    std::set<std::string> reported;
    bool lost = false;
    FileWatcher watcher({tree.path()}, 0.02, [&](const FileChangeSet& changes, std::uint64_t) {
        std::lock_guard lock(mutex);
        reported.insert(changes.folders.begin(), changes.folders.end());
        lost = lost || changes.needsFullRescan;
        arrived.notify_all();
    });
    watcher.start();
    const std::string& deepest = folders.back();
    writeInto(deepest, "new.bin", 100);
    std::unique_lock lock(mutex);
    EXPECT_TRUE(
        arrived.wait_for(lock, std::chrono::milliseconds(test::patience), [&] { return reported.contains(deepest); }));
    EXPECT_FALSE(lost);
    lock.unlock();
    watcher.stop();
}

}  // namespace
}  // namespace korvane
