// Emptying the Trash while items are moved into it, by Korvane itself (another thread,
// another process) and by gio: whatever the timing, every item is either emptied
// together with its record or stays in the Trash with its record, and trash-list
// sees exactly what stays.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cleanup/trash.h"
#include "platform/freedesktop_trash.h"
#include "support/patience.h"
#include "support/process.h"
#include "support/scoped_environment.h"
#include "support/temp_tree.h"
#include "support/trash_home.h"

namespace korvane {
namespace {

class TrashRaceTest : public test::TrashHomeTest {
protected:
    // Every item left in files/ has its record naming one of `originals`, and every record
    // its item; trash-list lists exactly those places. Returns the items left.
    std::vector<TrashedItem> checkEveryItemKeepsItsRecord(const std::set<std::string>& originals) {
        std::vector<TrashedItem> left;
        std::set<std::string> records;
        for (const auto& info : namesIn(trash + "/info")) {
            EXPECT_TRUE(info.ends_with(".trashinfo")) << info;
            records.insert(info.substr(0, info.size() - std::string(".trashinfo").size()));
        }
        const auto inFiles = namesIn(trash + "/files");
        const std::set<std::string> items(inFiles.begin(), inFiles.end());
        EXPECT_EQ(items, records) << "an item without its record, or a record without its item";
        for (const auto& name : items) {
            const std::string trashed = trash + "/files/" + name;
            const auto original = FreedesktopTrash::recordedOriginal(trashed, home);
            EXPECT_TRUE(original && originals.contains(*original)) << name;
            if (original) left.push_back({*original, trashed});
        }
        if (test::hasProgram("trash-list")) {
            const std::string listing =
                test::run({"timeout", std::to_string(test::patience / 1000), "trash-list"}).output;
            std::size_t listed = 0;
            for (const auto& original : originals) {
                if (listing.find(" " + original + "\n") != std::string::npos) ++listed;
            }
            EXPECT_EQ(listed, left.size()) << listing;
        }
        return left;
    }

    // Empties the Trash, round after round, until `moving` goes false; then waits for the
    // mover. Every round must succeed; `rounds` counts those that have ended.
    static void emptyWhileMoving(const std::string& home, const std::atomic<bool>& moving, std::thread& mover,
                                 std::atomic<int>& rounds) {
        while (moving) {
            EXPECT_EQ(TrashInfo::empty(home, test::homeTrashOnly), std::nullopt);
            ++rounds;
        }
        mover.join();
    }
};

// Korvane moves items in on one thread while it empties the Trash on another, round
// after round.
TEST_F(TrashRaceTest, EmptyingWhileKorvaneMovesItemsInKeepsEveryRecordWithItsItem) {
    constexpr int count = 300;
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) paths.push_back(tree.write("home/in/item " + std::to_string(i), "x"));
    ASSERT_TRUE(TrashUndo::moveToTrash(tree.write("home/first", "x"))) << "the Trash exists before the race";
    const std::set<std::string> originals(paths.begin(), paths.end());

    std::atomic<bool> moving = true;
    std::atomic<int> rounds = 0;
    std::vector<std::string> failures, lost;
    std::thread mover([&] {
        // Half way it waits for two more rounds to end: the second of them began after the
        // mover did, so at least one whole round falls among the moves, however the two
        // threads are scheduled.
        const int before = rounds;
        for (const auto& path : paths) {
            if (&path == &paths[count / 2]) {
                while (rounds < before + 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            try {
                const auto trashed = TrashUndo::moveToTrash(path);
                // An emptying removes the item before its record: a record missing while
                // the item is still there was taken from it. (A later round would empty
                // the item and hide the loss.)
                if (!trashed) continue;
                const bool recorded = test::exists(*FreedesktopTrash::infoFileFor(*trashed));
                if (!recorded && test::exists(*trashed)) lost.push_back(*trashed);
            } catch (const std::exception& error) {
                failures.push_back(error.what());
            }
        }
        moving = false;
    });
    emptyWhileMoving(home, moving, mover, rounds);
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_TRUE(lost.empty()) << lost.size() << " items lost their record, the first " << lost.front();
    EXPECT_GE(rounds, 2);
    for (const auto& path : paths) EXPECT_FALSE(test::exists(path)) << path;

    // What stayed comes back with Undo, because its record is there.
    const auto left = checkEveryItemKeepsItsRecord(originals);
    EXPECT_TRUE(TrashUndo::restore(left).empty());
    for (const auto& item : left) EXPECT_TRUE(test::exists(item.original)) << item.original;
    EXPECT_EQ(TrashInfo::empty(home, test::homeTrashOnly), std::nullopt);
    EXPECT_TRUE(namesIn(trash + "/files").empty());
    EXPECT_TRUE(namesIn(trash + "/info").empty());
}

// gio writes its record first and moves the item in a moment later, without knowing of
// Korvane's turns: a record whose item is still on its way is left alone.
TEST_F(TrashRaceTest, EmptyingWhileGioMovesItemsInKeepsEveryRecordWithItsItem) {
    if (!test::hasProgram("gio")) GTEST_SKIP() << "gio is not installed";
    constexpr int count = 80;
    const std::string folder = tree.mkdir("home/gio");
    std::set<std::string> originals;
    for (int i = 0; i < count; ++i) originals.insert(tree.write("home/gio/g" + std::to_string(i), "x"));
    ASSERT_TRUE(TrashUndo::moveToTrash(tree.write("home/first", "x")));

    std::atomic<bool> moving = true;
    std::atomic<int> rounds = 0;
    test::ProcessResult gio;
    std::thread mover([&] {
        // Checked right after each move, as for Korvane's own moves above.
        gio = test::run({"timeout", "120", "sh", "-c",
                         "for f in \"$1\"/g*; do gio trash \"$f\" || exit 1; n=${f##*/}; "
                         "if [ ! -e \"$2/info/$n.trashinfo\" ] && [ -e \"$2/files/$n\" ]; then echo \"lost $n\"; fi; "
                         "done",
                         "sh", folder, trash});
        moving = false;
    });
    emptyWhileMoving(home, moving, mover, rounds);
    ASSERT_EQ(gio.status, 0) << gio.output;
    EXPECT_EQ(gio.output.find("lost "), std::string::npos) << gio.output;
    EXPECT_GE(rounds, 2);
    for (const auto& path : originals) EXPECT_FALSE(test::exists(path)) << path;
    checkEveryItemKeepsItsRecord(originals);
}

// Another Korvane process (the tray app while "korvane clean --yes" runs) holds its turn
// on the Trash while it moves an item in: an emptying started meanwhile waits, then
// empties that item together with its record. The other process moves its item only
// once the emptying is seen waiting for the turn (a blocked lock on the Trash folder in
// /proc/locks): the move then always falls while the emptying waits, however the two are
// scheduled, and an emptying that never waits keeps the move from happening at all.
TEST_F(TrashRaceTest, AnEmptyingWaitsForAMoveOfAnotherProcess) {
    if (!test::hasProgram("flock")) GTEST_SKIP() << "flock is not installed";
    ASSERT_TRUE(TrashUndo::moveToTrash(tree.write("home/first", "x")));
    const std::string item = tree.write("home/late.txt", "late");
    const std::string started = tree / "started";
    // The same turn Korvane takes for a move: a shared flock on the trash folder.
    test::ProcessResult other;
    std::thread mover([&] {
        other = test::run({"timeout", std::to_string(test::patience / 1000), "flock", "--shared", trash, "sh", "-c",
                           "printf '[Trash Info]\\nPath=%s\\nDeletionDate=2024-05-01T10:00:00\\n' \"$2\" > "
                           "\"$1/info/late.txt.trashinfo\" && : > \"$3\" && inode=$(stat -c %i \"$1\") && "
                           "until grep -q -- \"-> FLOCK.*:$inode \" /proc/locks; do sleep 0.01; done && "
                           "mv \"$2\" \"$1/files/late.txt\"",
                           "sh", trash, item, started});
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::patience);
    while (!test::exists(started) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(test::exists(started));
    EXPECT_EQ(TrashInfo::empty(home, test::homeTrashOnly), std::nullopt);
    mover.join();
    ASSERT_EQ(other.status, 0) << other.output;
    EXPECT_FALSE(test::exists(item));
    EXPECT_TRUE(namesIn(trash + "/files").empty());
    EXPECT_TRUE(namesIn(trash + "/info").empty());
}

}  // namespace
}  // namespace korvane
