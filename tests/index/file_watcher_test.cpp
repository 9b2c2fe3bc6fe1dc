#include "index/file_watcher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "index/change_history.h"
#include "index/file_changes.h"
#include "platform/inotify_tree.h"
#include "support/own_namespace.h"
#include "support/patience.h"
#include "support/temp_tree.h"

namespace korvane {

void PrintTo(const FileChangeSet& changes, std::ostream* out) {
    *out << "{folders:";
    for (const auto& folder : changes.folders) *out << " " << folder;
    *out << "; subtrees:";
    for (const auto& subtree : changes.subtrees) *out << " " << subtree;
    *out << (changes.needsFullRescan ? "; full rescan}" : "}");
}

namespace {

using namespace std::chrono_literals;
using test::TempTree;

constexpr std::chrono::milliseconds patience(test::patience);

// Collects the batches a watcher delivers, and the threads it delivers them on.
class Batches {
public:
    FileWatcher::Handler handler() {
        return [this](const FileChangeSet& changes, std::uint64_t id) {
            std::unique_lock lock(mutex_);
            batches_.push_back(changes);
            ids_.push_back(id);
            threads_.insert(std::this_thread::get_id());
            changed_.notify_all();
            if (holdFirst_ && batches_.size() == 1) changed_.wait(lock, [this] { return !holdFirst_; });
        };
    }

    // The union of every batch so far once `done` holds for it, or what there is when
    // patience runs out.
    FileChangeSet waitFor(const std::function<bool(const FileChangeSet&)>& done) { return waitForSince(0, done); }
    // The same for the batches from the `from`-th on: what an earlier change reported
    // cannot stand in for a later one.
    FileChangeSet waitForSince(std::size_t from, const std::function<bool(const FileChangeSet&)>& done) {
        std::unique_lock lock(mutex_);
        FileChangeSet all;
        changed_.wait_for(lock, patience, [&] {
            all = mergedLocked(from);
            return done(all);
        });
        return all;
    }
    // Whether some batch from the `from`-th on holds `folder` or a subtree around it, once
    // one holds `until` (changes arrive in order), or when patience runs out.
    bool reportedSince(std::size_t from, const std::string& folder, const std::string& until) {
        auto reportedLocked = [&](const std::string& path) {
            return std::any_of(
                batches_.begin() + static_cast<std::ptrdiff_t>(std::min(from, batches_.size())), batches_.end(),
                [&](const FileChangeSet& batch) {
                    return std::find(batch.folders.begin(), batch.folders.end(), path) != batch.folders.end() ||
                           std::any_of(batch.subtrees.begin(), batch.subtrees.end(),
                                       [&](const std::string& subtree) { return isAtOrUnder(path, subtree); });
                });
        };
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, patience, [&] { return reportedLocked(until); });
        return reportedLocked(folder);
    }
    // Whether `count` batches have come before patience runs out.
    bool waitForCount(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, patience, [&] { return batches_.size() >= count; });
    }

    void holdFirstBatch() { holdFirst_ = true; }
    void releaseFirstBatch() {
        std::lock_guard lock(mutex_);
        holdFirst_ = false;
        changed_.notify_all();
    }
    std::size_t count() {
        std::lock_guard lock(mutex_);
        return batches_.size();
    }
    std::vector<FileChangeSet> batches() {
        std::lock_guard lock(mutex_);
        return batches_;
    }
    std::vector<std::uint64_t> ids() {
        std::lock_guard lock(mutex_);
        return ids_;
    }
    std::set<std::thread::id> threads() {
        std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    FileChangeSet mergedLocked(std::size_t from) const {
        FileChangeCollector collector;
        for (std::size_t i = from; i < batches_.size(); ++i) collector.add(batches_[i]);
        return collector.result();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<FileChangeSet> batches_;
    std::vector<std::uint64_t> ids_;
    std::set<std::thread::id> threads_;
    bool holdFirst_ = false;
};

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

void rename(const std::string& from, const std::string& to) {
    ASSERT_EQ(std::rename(from.c_str(), to.c_str()), 0);
}

TEST(FileWatcher, ReportsChangedFoldersAndNewSubtreesAcrossMovesAndRenames) {
    TempTree tree;
    TempTree outside;
    tree.write("a/b/old.txt", "x");
    tree.mkdir("x");
    outside.write("incoming/inner/data.bin", "123");
    tree.symlink(tree.path(), "link-to-root");

    Batches batches;
    // Watched through a link: every report names the resolved folders.
    FileWatcher watcher({tree / "link-to-root"}, 0.05, batches.handler());
    ASSERT_TRUE(watcher.hasStream());
    watcher.start();

    struct Step {
        std::string what;
        std::function<void()> change;
        std::string expectFolder;
        bool asSubtree;
    };
    const std::vector<Step> steps = {
        {"file in a known folder", [&] { tree.write("a/b/new.txt", "hello"); }, tree / "a/b", false},
        {"append", [&] { tree.write("a/b/old.txt", "xxxxxxxx"); }, tree / "a/b", false},
        {"deep new tree", [&] { tree.write("n1/n2/n3/f.txt", "deep"); }, tree / "n1", true},
        {"file in the deep new tree", [&] { tree.write("n1/n2/n3/g.txt", "more"); }, tree / "n1/n2/n3", false},
        {"renamed folder", [&] { rename(tree / "x", tree / "y"); }, tree.path(), false},
        {"file in the renamed folder", [&] { tree.write("y/z.txt", "z"); }, tree / "y", false},
        {"folder moved in", [&] { rename(outside / "incoming", tree / "incoming"); }, tree / "incoming", true},
        {"file in the moved-in folder", [&] { tree.write("incoming/inner/more.bin", "4"); }, tree / "incoming/inner",
         false},
        {"folder moved out", [&] { rename(tree / "a/b", outside / "b"); }, tree / "a", false},
        {"folder deleted", [&] { std::filesystem::remove_all(tree / "n1"); }, tree.path(), false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // Several steps change the same folder: each must be reported after its own change.
        const std::size_t from = batches.count();
        step.change();
        // A folder whose watch came only after the change is covered by a subtree around it.
        const auto reported = [&](const FileChangeSet& all) {
            const bool inSubtree =
                std::any_of(all.subtrees.begin(), all.subtrees.end(),
                            [&](const std::string& subtree) { return isAtOrUnder(step.expectFolder, subtree); });
            return inSubtree || (!step.asSubtree && contains(all.folders, step.expectFolder));
        };
        EXPECT_TRUE(reported(batches.waitForSince(from, reported))) << step.expectFolder;
    }
    // Changes outside the tree, even in a folder that was once inside it, are not reported.
    // Events arrive in order, so once a folder made after that change is reported, the
    // change has been read and would have been reported with it or before.
    const std::size_t before = batches.count();
    outside.write("b/after-move.txt", "gone");
    tree.write("last/marker.txt");
    ASSERT_TRUE(batches.waitFor([&](const FileChangeSet& all) { return all.subtrees.contains(tree / "last"); })
                    .subtrees.contains(tree / "last"));
    watcher.stop();
    const std::vector<FileChangeSet> all = batches.batches();
    for (std::size_t i = before; i < all.size(); ++i) {
        for (const auto& folder : all[i].folders) EXPECT_FALSE(isAtOrUnder(folder, tree / "a/b")) << folder;
    }

    for (const auto& batch : batches.batches()) {
        EXPECT_FALSE(batch.needsFullRescan);
        std::set<std::string> unique(batch.folders.begin(), batch.folders.end());
        EXPECT_EQ(unique.size(), batch.folders.size()) << "a folder twice in one batch";
        for (const auto& subtree : batch.subtrees) EXPECT_TRUE(contains(batch.folders, subtree)) << subtree;
        for (const auto& folder : batch.folders) {
            EXPECT_TRUE(folder == tree.path() || folder.starts_with(tree.path() + "/")) << folder;
            EXPECT_FALSE(folder.ends_with("/")) << folder;
        }
    }
    const auto ids = batches.ids();
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_FALSE(batches.threads().contains(std::this_thread::get_id()));
}

TEST(FileWatcher, ReplayAnswersExactlyWhatChangedOrAsksForAFullBuild) {
    TempTree tree;
    tree.mkdir("a");
    tree.mkdir("b");
    TempTree unwatched;

    const std::uint64_t beforeStart = FileChanges::currentEventID();
    Batches batches;
    FileWatcher watcher({tree.path()}, 0.05, batches.handler());
    watcher.start();

    tree.write("a/before.txt", "1");
    const std::uint64_t id = FileChanges::currentEventID();
    tree.write("b/after.txt", "2");
    tree.mkdir("c");
    tree.write("b/again.txt", "3");

    // Settle 0: the replay itself collects what the watcher has not read yet.
    const FileChangeSet replayed = FileChanges::since(id, {tree.path()}, 0);
    EXPECT_EQ(replayed, FileChangeSet({tree / "b", tree.path(), tree / "c"}, {tree / "c"}, false));
    EXPECT_EQ(FileChanges::since(id, {tree / "b"}, 0), FileChangeSet({tree / "b"}, {}, false));
    EXPECT_EQ(FileChanges::since(FileChanges::currentEventID(), {tree.path()}, 0), FileChangeSet());

    const FileChangeSet fullRescan({}, {}, true);
    EXPECT_EQ(FileChanges::since(beforeStart, {tree.path()}, 0), fullRescan) << "from before the watcher started";
    EXPECT_EQ(FileChanges::since(0, {tree.path()}, 0), fullRescan) << "an index that never had an id";
    EXPECT_EQ(FileChanges::since(UINT64_MAX, {tree.path()}, 0), fullRescan) << "an id of an earlier run";
    EXPECT_EQ(FileChanges::since(id, {unwatched.path()}, 0), fullRescan) << "a tree nobody watches";
    EXPECT_EQ(FileChanges::since(id, {tree.path(), unwatched.path()}, 0), fullRescan);

    watcher.stop();
    watcher.stop();
    EXPECT_EQ(FileChanges::since(id, {tree.path()}, 0), fullRescan) << "nobody watches any more";
}

TEST(FileWatcher, ARootOutOfViewIsNeverReportedAsUnchanged) {
    TempTree tree;
    const std::string missing = tree / "not-yet";
    Batches batches;
    FileWatcher watcher({missing}, 0.01, batches.handler());
    watcher.start();
    const std::uint64_t afterStart = FileChanges::currentEventID();
    // Nothing can see the folder appear, so neither replays nor the live batches may
    // pass for "nothing changed".
    tree.write("not-yet/new.txt");
    EXPECT_EQ(FileChanges::since(afterStart, {missing}, 0), FileChangeSet({}, {}, true));
    EXPECT_TRUE(batches.waitFor([](const FileChangeSet& all) { return all.needsFullRescan; }).needsFullRescan);
}

TEST(FileWatcher, FoldersShutAndOpenedAgainStayInView) {
    if (geteuid() == 0) GTEST_SKIP() << "root enters every folder";
    TempTree tree;
    tree.mkdir("sync");
    Batches batches;
    batches.holdFirstBatch();  // the watcher reads nothing more until released
    FileWatcher watcher({tree.path()}, 0.01, batches.handler());
    watcher.start();
    // Whether a write into `folder` is reported, told by a later change in "sync".
    auto writeIsSeen = [&](const std::string& folder) {
        const std::size_t before = batches.count();
        tree.write(folder + "/" + std::to_string(before) + ".txt");
        tree.write("sync/" + std::to_string(before));
        return batches.reportedSince(before, tree / folder, tree / "sync");
    };

    tree.mkdir("shut");
    // Not ASSERT: the held batch must be released, or stopping the watcher waits for ever.
    EXPECT_TRUE(batches.waitForCount(1));
    // A folder made in one that is shut before the watcher reads of it: neither can be
    // watched yet, and both must be once the folder opens up again.
    tree.mkdir("shut/inner");
    tree.chmod("shut", 0);
    batches.releaseFirstBatch();
    ASSERT_TRUE(batches.waitForCount(2));
    tree.chmod("shut", 0755);
    EXPECT_TRUE(writeIsSeen("shut/inner"));
    EXPECT_TRUE(writeIsSeen("shut/inner")) << "once the folder is open, every folder below it is in view";
    // Shut and opened again with everything below it in view.
    tree.chmod("shut", 0);
    tree.chmod("shut", 0755);
    EXPECT_TRUE(writeIsSeen("shut/inner"));
}

TEST(FileWatcher, QueueOverflowAsksForAFullBuildUntilTheTreeIsBackInView) {
    TempTree tree;
    tree.mkdir("burst");
    Batches batches;
    batches.holdFirstBatch();  // a slow handler: nobody reads the kernel queue meanwhile
    FileWatcher watcher({tree.path()}, 0.01, batches.handler());
    watcher.start();
    const std::uint64_t beforeBurst = FileChanges::currentEventID();

    tree.write("first.txt");
    EXPECT_TRUE(batches.waitForCount(1));
    // More events than the kernel queues by default (16,384): some are dropped.
    long limit = 16384;
    if (FILE* file = std::fopen("/proc/sys/fs/inotify/max_queued_events", "r")) {
        if (std::fscanf(file, "%ld", &limit) != 1) limit = 16384;
        std::fclose(file);
    }
    const std::string burst = tree / "burst";
    for (long i = 0; i < limit + 1000; ++i) {
        const int descriptor = open((burst + "/f" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(descriptor, 0);
        close(descriptor);
    }
    batches.releaseFirstBatch();
    const FileChangeSet after = batches.waitFor([](const FileChangeSet& all) { return all.needsFullRescan; });
    EXPECT_TRUE(after.needsFullRescan);
    EXPECT_TRUE(FileChanges::since(beforeBurst, {tree.path()}, 0).needsFullRescan) << "a replay across the gap";

    // Once the loss is read and the tree watched again, replays from then on are exact.
    const std::uint64_t afterGap = FileChanges::currentEventID();
    tree.write("burst/later.txt");
    EXPECT_EQ(FileChanges::since(afterGap, {tree.path()}, 0), FileChangeSet({burst}, {}, false));
}

TEST(FileWatcher, PastTheWatchLimitWhatIsInViewIsFollowedAndNothingAsksForAFullBuild) {
    TempTree tree;
    for (const char* folder : {"a", "b", "c", "d", "e", "f", "g", "h"}) tree.mkdir(folder);
    // The limit is lowered in a user namespace of the test's own: the machine's stays.
    const int status = test::inOwnNamespace([&] {
        if (!test::writeWhole("/proc/sys/user/max_inotify_watches", "4")) return 10;
        if (inotifyWatchLimit() != 4) return 11;
        std::atomic<int> notices = 0;
        Batches batches;
        FileWatcher watcher({tree.path()}, 0.02, batches.handler());
        watcher.onWatchLimit([&notices] { ++notices; });
        watcher.start();
        if (notices != 1) return 12;
        const std::uint64_t afterStart = FileChanges::currentEventID();

        // The root found a watch: what changes in it arrives, and so does a new folder,
        // as a subtree to walk, though no watch is left for it.
        tree.write("top.txt");
        tree.mkdir("fresh");
        tree.write("fresh/inner.txt");
        const FileChangeSet seen =
            batches.waitFor([&](const FileChangeSet& all) { return all.subtrees.contains(tree / "fresh"); });
        if (!contains(seen.folders, tree.path()) || !seen.subtrees.contains(tree / "fresh")) return 13;
        if (seen.needsFullRescan) return 14;
        // A replay answers from what was in view instead of asking for a full build.
        const FileChangeSet replayed = FileChanges::since(afterStart, {tree.path()}, 0);
        if (replayed.needsFullRescan || !contains(replayed.folders, tree.path())) return 15;
        for (const auto& batch : batches.batches()) {
            if (batch.needsFullRescan) return 16;
        }
        if (notices != 1) return 17;  // said once
        return 0;
    });
    if (status == test::namespaceRefused) GTEST_SKIP() << "no user namespaces here";
    EXPECT_EQ(status, 0);
}

// Past the watch limit a replay holds only what the watches saw; the folders no watch
// reaches are named apart, so whoever keeps an index walks them instead. The watcher's own
// limit stands in for the system's.
TEST(FileWatcher, PastTheWatchLimitAReplayHoldsWhatWasSeenAndTheRestIsNamedApart) {
    TempTree tree;
    const std::vector<std::string> tops = {"a", "b", "c", "d", "e", "f", "g", "h"};
    for (const auto& top : tops) tree.mkdir(top + "/inner");
    std::atomic<int> notices = 0;
    FileWatcher watcher({tree.path()}, 0.02, [](const FileChangeSet&, std::uint64_t) {});
    watcher.setWatchLimit(4);
    watcher.onWatchLimit([&notices] { ++notices; });
    watcher.start();
    EXPECT_EQ(notices, 1);
    const std::uint64_t afterStart = FileChanges::currentEventID();
    for (const auto& top : tops) tree.write(top + "/inner/new.txt", "x");

    const std::vector<std::string> outOfView = FileChanges::outOfView({tree.path()});
    ASSERT_FALSE(outOfView.empty());
    EXPECT_FALSE(contains(outOfView, tree.path()));  // the root is in view
    auto inOutOfView = [&](const std::string& folder) {
        return std::any_of(outOfView.begin(), outOfView.end(),
                           [&](const std::string& out) { return isAtOrUnder(folder, out); });
    };
    const FileChangeSet replayed = FileChanges::since(afterStart, {tree.path()}, 0.1);
    EXPECT_FALSE(replayed.needsFullRescan);
    EXPECT_TRUE(replayed.subtrees.empty());
    // Every folder that changed is reported or lies out of view, never both.
    for (const auto& top : tops) {
        const std::string changed = tree / (top + "/inner");
        EXPECT_NE(contains(replayed.folders, changed), inOutOfView(changed)) << changed;
    }
    // Nothing changed since: nothing to replay, out of view or not.
    EXPECT_EQ(FileChanges::since(FileChanges::currentEventID(), {tree.path()}, 0), FileChangeSet());
    // A path inside a folder out of view stands for it.
    EXPECT_EQ(FileChanges::outOfView({outOfView.front() + "/deeper"}),
              std::vector<std::string>{outOfView.front() + "/deeper"});

    // A folder made once no watch is left arrives as a subtree, and is out of view from then on.
    const std::uint64_t beforeFresh = FileChanges::currentEventID();
    tree.mkdir("fresh");
    const FileChangeSet fresh = FileChanges::since(beforeFresh, {tree.path()}, 0.1);
    EXPECT_TRUE(fresh.subtrees.contains(tree / "fresh"));
    EXPECT_TRUE(contains(FileChanges::outOfView({tree.path()}), tree / "fresh"));

    watcher.stop();
    EXPECT_TRUE(FileChanges::outOfView({tree.path()}).empty());
}

TEST(ChangeHistory, FoldersOutOfViewAreNamedApartFromTheReplay) {
    ChangeHistory history;
    const auto token = history.open("/r", [](std::chrono::milliseconds) { return true; });
    history.startCoverage(token);
    const std::uint64_t start = history.nextEventID();
    history.record(token, FileChangeSet({"/r/seen"}, {}, false));
    history.setOutOfView(token, {"/r/far", "/r/deep/down"});
    EXPECT_EQ(history.replay(start, {"/r"}, 1s), FileChangeSet({"/r/seen"}, {}, false));
    EXPECT_EQ(history.replay(start, {"/r/far"}, 1s), FileChangeSet());
    EXPECT_EQ(history.outOfView({"/r"}), (std::vector<std::string>{"/r/far", "/r/deep/down"}));
    // A path inside one stands for it; one above takes those below it; one beside has none.
    EXPECT_EQ(history.outOfView({"/r/far/x"}), std::vector<std::string>{"/r/far/x"});
    EXPECT_EQ(history.outOfView({"/r/deep"}), std::vector<std::string>{"/r/deep/down"});
    EXPECT_EQ(history.outOfView({"/r/other"}), std::vector<std::string>{});
    EXPECT_EQ(history.outOfView({"/r/far", "/r/far/x"}), (std::vector<std::string>{"/r/far", "/r/far/x"}));
    // Back in view, or the watcher gone: nothing is out of view.
    history.setOutOfView(token, {});
    EXPECT_EQ(history.outOfView({"/r"}), std::vector<std::string>{});
    history.setOutOfView(token, {"/r/far"});
    history.close(token);
    EXPECT_EQ(history.outOfView({"/r"}), std::vector<std::string>{});
}

TEST(FileWatcher, StopsFromItsOwnHandlerAndIsHarmlessTwice) {
    TempTree tree;
    std::mutex mutex;
    std::condition_variable stopped;
    bool done = false;
    std::unique_ptr<FileWatcher> watcher;
    watcher = std::make_unique<FileWatcher>(std::vector<std::string>{tree.path()}, 0.01,
                                            [&](const FileChangeSet&, std::uint64_t) {
                                                watcher->stop();
                                                std::lock_guard lock(mutex);
                                                done = true;
                                                stopped.notify_all();
                                            });
    watcher->start();
    watcher->start();
    tree.write("wake.txt");
    std::unique_lock lock(mutex);
    EXPECT_TRUE(stopped.wait_for(lock, patience, [&] { return done; }));
    lock.unlock();
    EXPECT_FALSE(watcher->hasStream());
    watcher->stop();
    watcher.reset();
}

TEST(ChangeHistory, ReplaysOnlyWhatItStillHolds) {
    ChangeHistory history(3);  // at most three folder entries
    const std::uint64_t beforeWatch = history.nextEventID();
    const auto token = history.open("/r", [](std::chrono::milliseconds) { return true; });
    history.startCoverage(token);
    const std::uint64_t start = history.nextEventID();
    const std::uint64_t first = history.record(token, FileChangeSet({"/r/a"}, {}, false));
    history.record(token, FileChangeSet({"/r/b", "/r/a"}, {}, false));
    const std::uint64_t third = history.record(token, FileChangeSet({"/r/c", "/r/c/d"}, {"/r/c/d"}, false));
    EXPECT_LT(start, first);

    const FileChangeSet fullRescan({}, {}, true);
    EXPECT_EQ(history.replay(beforeWatch, {"/r"}, 1s), fullRescan);
    EXPECT_EQ(history.replay(start, {"/r"}, 1s), fullRescan) << "the first records were dropped";
    EXPECT_EQ(history.replay(first, {"/r"}, 1s), fullRescan);
    EXPECT_EQ(history.replay(third - 1, {"/r"}, 1s), FileChangeSet({"/r/c", "/r/c/d"}, {"/r/c/d"}, false));
    // A rescan of an ancestor covers a path below it.
    EXPECT_EQ(history.replay(third - 1, {"/r/c/d/e"}, 1s), FileChangeSet({"/r/c/d/e"}, {"/r/c/d/e"}, false));
    EXPECT_EQ(history.replay(third, {"/r"}, 1s), FileChangeSet());

    // Lost events end the coverage; only a new start brings it back.
    const std::uint64_t beforeLoss = history.nextEventID();
    history.record(token, FileChangeSet({"/r/x"}, {}, true));
    EXPECT_EQ(history.replay(beforeLoss, {"/r"}, 1s), fullRescan);
    history.startCoverage(token);
    const std::uint64_t resumed = history.nextEventID();
    history.record(token, FileChangeSet({"/r/y"}, {}, false));
    EXPECT_EQ(history.replay(resumed, {"/r"}, 1s), FileChangeSet({"/r/y"}, {}, false));

    // A watcher that cannot be asked in time cannot vouch for its history.
    const auto stuck = history.open("/s", [](std::chrono::milliseconds) { return false; });
    history.startCoverage(stuck);
    EXPECT_EQ(history.replay(history.nextEventID(), {"/s"}, 10ms), fullRescan);
}

}  // namespace
}  // namespace korvane
