// The explorer model over real temporary homes: saved index files, real scans, the
// in-process change history, the real Trash of the temporary home and a second file
// system for archiving.

#include "explorer/explorer_model.h"
#include "ui/run_until.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/settings.h"
#include "apps/apps_model.h"
#include "cleanup/archiver.h"
#include "cleanup/trash.h"
#include "support/background.h"
#include "support/own_namespace.h"
#include "support/patience.h"
#include "support/process.h"
#include "support/quick_explorer_environment.h"
#include "support/scoped_environment.h"
#include "support/temp_tree.h"

namespace korvane {
namespace {

using test::patience;
using test::TempTree;

// Runs the event loop until `finished` holds (or the time is up).
// Starts an operation that takes a `done` continuation and waits for it.
template <class Operation>
::testing::AssertionResult await(Operation operation, int milliseconds = patience) {
    // The continuation handed to the operation only flips this flag, so it does not matter whether
    // the operation calls it before returning or later from a queued result; runUntil keeps the
    // event loop turning and checks the flag.
    bool finished = false;
    operation([&finished] { finished = true; });
    // Success means the flag was seen set within `milliseconds`; with the default this is the
    // shared patience budget, and long operations such as the five-thousand-folder catch-up pass
    // their own.
    if (runUntil([&finished] { return finished; }, milliseconds)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the operation did not finish";
}

// Lets queued work settle: every pool task ends and every queued result is applied.
void settle() {
    // EXPECT rather than ASSERT, so a TearDown that calls this still finishes even when background
    // work hangs.
    EXPECT_TRUE(test::settleBackground()) << "the model's background work never ended";
}

// Returns one entry per line that `find` printed for `folder`, the folder itself included. Only
// text ending in a newline becomes a line, so a last fragment without one is left out. Tests
// compare these listings taken before and after a batch to check that a whole tree came back
// unchanged.
std::vector<std::string> findListing(const std::string& folder) {
    const auto result = test::run({"find", folder});
    std::vector<std::string> lines;
    std::string line;
    for (char c : result.output) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // Sorted so that two listings of the same tree compare equal whatever order `find` happened to
    // walk it in.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// One call reported through a model callback: the name and byte count passed to onScan or
// onRecord.
struct Recorded {
    QString name;
    std::int64_t bytes = 0;
};

// Each test gets a fresh temporary tree holding a home folder, a data folder path and a settings
// file. The environment is pointed at them before any model is built, so nothing a test does
// reaches the real home, data or settings.
class ExplorerModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only `home` is created here; `data` is just a path inside the tree, and the index file
        // is later written under it.
        home = tree.mkdir("home");
        data = tree / "data";
        environment.useHome(home);
        // The data directory comes from this variable, so the index file the model saves lands in
        // the temporary tree; a test can set it again before makeModel, as the data-folder test
        // does.
        environment.set("KORVANE_DATA_DIR", data);
        // Settings are backed by a file inside the temporary tree, so values a test stores are not
        // seen by any other test.
        settings = std::make_unique<Settings>(QString::fromStdString(tree / "Korvane.conf"));
        // No live timer while the window is away, unless a test asks for one.
        settings->setValue(QStringLiteral("backgroundUpdateInterval"), 0);
    }

    // The model is destroyed first and the pool drained after, so none of this test's queued work
    // is still running when the temporary tree is removed.
    void TearDown() override {
        model.reset();
        settle();
    }

    // Builds the model from the quick test environment and overrides the knobs this fixture
    // exposes; tests change watchLimit, outOfViewInterval or catchUpFolderLimit before calling it.
    // `archiveFolder` is what the folder chooser answers every time it is asked.
    ExplorerModel& makeModel(bool onScreen = false, std::optional<std::string> archiveFolder = std::nullopt) {
        ExplorerModel::Environment env = test::quickExplorerEnvironment(home, settings.get());
        env.watchLimit = watchLimit;
        env.outOfViewInterval = outOfViewInterval;
        env.catchUpFolderLimit = catchUpFolderLimit;
        // The lambda reads the member on each call, so a test can flip windowOnScreen later and
        // the existing model sees the new value without being rebuilt.
        env.windowOnScreen = [this] { return windowOnScreen; };
        // Every text the chooser is shown is kept, so tests can check both what was asked and how
        // often.
        env.chooseArchiveFolder = [this, archiveFolder](const QString& text) {
            chooserMessages.push_back(text);
            return archiveFolder;
        };
        // Set before the model is constructed, so anything the constructor asks already gets the
        // wanted answer.
        windowOnScreen = onScreen;
        // Assigning a new model destroys the previous one, which tests that call makeModel twice
        // rely on.
        model = std::make_unique<ExplorerModel>(env);
        // Collects each full scan the model reports; tests count these to tell a full scan from a
        // catch-up.
        model->onScan = [this](const QString& name, std::int64_t bytes) { scans.push_back({name, bytes}); };
        // Every history record in these tests is for items moved to the Trash, so a record with
        // `trashed` false fails the test. The returned date is 1000 plus the number of records so
        // far: the first record gets fromReference(1001), the second 1002, which the undo tests
        // use to see which record was undone.
        model->onRecord = [this](const QString& name, std::int64_t bytes, bool trashed) {
            EXPECT_TRUE(trashed);
            records.push_back({name, bytes});
            return std::optional<Date>(Date::fromReference(1000 + static_cast<double>(records.size())));
        };
        // The model passes the date of the record whose batch was undone; tests compare these with
        // the 1001, 1002 dates handed out above.
        model->onUndoRecord = [this](Date date) { undoneRecords.push_back(date); };
        return *model;
    }

    // The model keeps its saved index in this one file inside the data directory.
    std::string indexFile() const { return data + "/index.bin"; }

    // A saved index of `root` as an earlier run would have left it.
    void saveIndex(const std::string& root, std::vector<std::string> skipped, std::uint64_t eventID = 1) {
        // The skip list is sorted before building; skippedForScope itself returns it unsorted, as
        // the home skip-list test shows.
        std::sort(skipped.begin(), skipped.end());
        DiskIndex::build(root, ExplorerModel::largeFileMinSize, skipped, eventID)->save(indexFile());
    }

    // Needs a model: the list depends on the model and on the includeContainers setting.
    std::vector<std::string> homeSkipped() { return model->skippedForScope(ScanScope::home()); }

    TempTree tree;
    test::ScopedEnvironment environment;
    std::string home;
    std::string data;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<ExplorerModel> model;
    bool windowOnScreen = false;
    // Passed through as the environment's watch limit; the watch-limit tests set it to 2.
    std::size_t watchLimit = 0;
    // In seconds: the background-pass test sets 0.05 and then finds a repeating timer with a 50 ms
    // interval.
    double outOfViewInterval = 300;
    // Tests lower this to keep trees small; the five-thousand-folder test runs with the default.
    std::size_t catchUpFolderLimit = ExplorerModel::maxCatchUpFolders;
    std::vector<Recorded> scans;
    std::vector<Recorded> records;
    std::vector<Date> undoneRecords;
    std::vector<QString> chooserMessages;
};

// ---- Construction and settings ------------------------------------------------------------------

TEST_F(ExplorerModelTest, NewModelStartsEmptyAndIdle) {
    // Taken before construction, so the model's initial lastSave must not be earlier than this.
    const Date before = Date::now();
    auto& m = makeModel();
    EXPECT_EQ(m.section(), ExplorerSection::overview);
    EXPECT_EQ(m.scope(), ScanScope::home());
    EXPECT_EQ(m.index(), nullptr);
    EXPECT_FALSE(m.isIndexing());
    // The duplicate search starts with a minimum size of 1,000,000 bytes.
    EXPECT_EQ(m.duplicateMinSize(), 1'000'000);
    EXPECT_TRUE(m.query().isEmpty());
    EXPECT_FALSE(m.findKind() || m.findWithinDays() || m.scanStarted() || m.indexStatus() || m.changesSince() ||
                 m.message() || m.lastBatchMessage() || m.lastBatchRecord());
    EXPECT_EQ(m.untouched().bytes, 0);
    EXPECT_EQ(m.untouched().count, 0);
    EXPECT_TRUE(m.mapPath().empty() && m.oldFiles().empty() && m.biggestFiles().empty() && m.duplicates().empty() &&
                m.duplicateSelection().empty() && m.results().empty() && m.kindTotals().empty() &&
                m.queue().items.empty() && m.lastBatch().empty() && m.oldDownloads().empty());
    // lastSave starts at the time of construction rather than empty.
    EXPECT_GE(m.lastSave(), before);
    EXPECT_EQ(m.home(), home);
    EXPECT_TRUE(m.mapItems().empty());
    EXPECT_EQ(m.mapSize(), 0);
    // Construction reads no index and starts nothing.
    settle();
    // No index file after settling means construction neither scanned nor saved anything.
    EXPECT_FALSE(test::exists(indexFile()));
    EXPECT_FALSE(m.isWatching());
}

// Cases: an absent value gives 60, "0" gives 0, "10" and "2.5" are read as numbers, and text that
// is not a number ("soon") falls back to 60 like an absent value.
TEST_F(ExplorerModelTest, BackgroundIntervalReadsTheSettingOrSixty) {
    struct Case {
        std::optional<QString> stored;
        double expected;
    };
    for (const Case& c : {Case{std::nullopt, 60}, Case{QStringLiteral("0"), 0}, Case{QStringLiteral("10"), 10},
                          Case{QStringLiteral("2.5"), 2.5}, Case{QStringLiteral("soon"), 60}}) {
        if (c.stored) {
            settings->setValue(QStringLiteral("backgroundUpdateInterval"), *c.stored);
        } else {
            settings->remove(QStringLiteral("backgroundUpdateInterval"));
        }
        // On failure the message names the stored text, or "absent".
        EXPECT_EQ(ExplorerModel::backgroundInterval(*settings), c.expected)
            << c.stored.value_or("absent").toStdString();
    }
}

// By default the skip list holds `.var/app` and both Trash folders. Turning on includeContainers
// drops `.var/app` but keeps the Trash folders, and the existing model picks up the change at the
// next call without being rebuilt.
TEST_F(ExplorerModelTest, HomeSkipListFollowsIncludeContainers) {
    auto& m = makeModel();
    EXPECT_EQ(m.skippedForScope(ScanScope::home()),
              (std::vector<std::string>{".var/app", ".Trash", ".local/share/Trash"}));
    settings->setValue(QStringLiteral("includeContainers"), true);
    EXPECT_EQ(m.skippedForScope(ScanScope::home()), (std::vector<std::string>{".Trash", ".local/share/Trash"}));
}

// ---- Index life cycle -------------------------------------------------------------------------

TEST_F(ExplorerModelTest, ColdStartScansSavesAndRecordsTheScan) {
    // big.bin at 3,000,000 bytes must lead the biggest files; small.txt at 1,000 bytes is there so
    // the list has something to rank it against.
    tree.writeSize("home/work/big.bin", 3'000'000);
    tree.writeSize("home/work/small.txt", 1000);
    // A leftover `index.plist` in the data folder; after the first build it is expected to be
    // gone, while `index.bin` takes its place.
    tree.write("data/index.plist", "left over");
    auto& m = makeModel();
    // The spy counts flips of isIndexing: at least one on and one off across the build.
    QSignalSpy indexing(&m, &ExplorerModel::isIndexingChanged);
    ASSERT_TRUE(await([&](auto done) { m.buildIndexIfNeeded(done); }));

    ASSERT_NE(m.index(), nullptr);
    EXPECT_FALSE(m.isIndexing());
    EXPECT_GE(indexing.count(), 2);
    // The status has the form "Full scan · … s", with the elapsed time between the separator and
    // the unit.
    EXPECT_TRUE(m.indexStatus() && m.indexStatus()->startsWith(QStringLiteral("Full scan · ")))
        << m.indexStatus().value_or("none").toStdString();
    EXPECT_TRUE(m.indexStatus()->endsWith(QStringLiteral(" s")));
    EXPECT_TRUE(test::exists(indexFile()));
    EXPECT_FALSE(test::exists(data + "/index.plist"));
    ASSERT_EQ(scans.size(), 1u);
    EXPECT_EQ(scans[0].name, QStringLiteral("Scanned home folder"));
    // The recorded scan carries the bytes the new index reports for the home root.
    EXPECT_EQ(scans[0].bytes, m.index()->size(home));
    // After a build the map shows the scope's root alone.
    EXPECT_EQ(m.mapPath(), std::vector<std::string>{home});
    ASSERT_FALSE(m.biggestFiles().empty());
    EXPECT_EQ(m.biggestFiles().front().url, home + "/work/big.bin");
    EXPECT_FALSE(m.biggestFiles().front().isFolder);
    EXPECT_GT(m.kindTotals().size(), 0u);
    EXPECT_TRUE(m.isWatching());
    EXPECT_EQ(m.expectedBytes(), 0);  // the first scan of the home folder has no estimate
    EXPECT_TRUE(m.scanStarted().has_value());
}

// A saved index from an earlier run is shown first and then replaced by a background rebuild; the
// handler collects the eventID of every index installed, so the first entry is the saved one (1)
// and the last is the rebuild.
TEST_F(ExplorerModelTest, WarmStartAfterANewLaunchShowsTheSavedIndexThenRebuildsAndRecordsIt) {
    tree.writeSize("home/work/a/file.bin", 2'000'000);
    auto& m = makeModel();
    // The saved index uses the model's own skip list, so it fits the home scope and is shown.
    saveIndex(home, homeSkipped(), /*eventID from an earlier run*/ 1);
    std::vector<std::uint64_t> installed;
    QObject::connect(&m, &ExplorerModel::indexChanged, [&] {
        if (m.index()) installed.push_back(m.index()->eventID);
    });
    ASSERT_TRUE(await([&](auto done) { m.buildIndexIfNeeded(done); }));

    ASSERT_GE(installed.size(), 2u);
    EXPECT_EQ(installed.front(), 1u);  // the saved index was shown first
    EXPECT_NE(installed.back(), 1u);   // then replaced by the background rebuild
    EXPECT_TRUE(m.indexStatus()->startsWith(QStringLiteral("Full scan · ")));
    // The rebuild after a catch-up that could not be replayed is a full scan like any other.
    ASSERT_EQ(scans.size(), 1u);
    EXPECT_EQ(scans[0].name, QStringLiteral("Scanned home folder"));
    EXPECT_EQ(scans[0].bytes, m.index()->size(home));
    // The file on disk now holds the rebuilt index, not the one saved by the earlier run.
    EXPECT_EQ(DiskIndex::load(indexFile())->eventID, m.index()->eventID);
}

// Each case leaves a saved index that must not be used: one made for another root, one whose skip
// list is missing an entry, and one that cannot be read as an index. For every case the first
// index installed must not carry the saved eventID 1, and exactly one full scan of the home must
// follow.
TEST_F(ExplorerModelTest, ASavedIndexThatDoesNotFitTheScopeIsRebuilt) {
    tree.writeSize("home/work/file.bin", 2'000'000);
    const std::string elsewhere = tree.mkdir("elsewhere");
    makeModel();
    const std::vector<std::string> skipped = homeSkipped();
    struct Case {
        const char* what;
        std::function<void()> prepare;
    };
    const std::vector<Case> cases = {
        {"other root", [&] { saveIndex(elsewhere, skipped); }},
        {"skip list lacks an entry",
         [&] {
             auto fewer = skipped;
             // Dropping the last entry leaves a list that no longer equals the model's own, so the
             // saved index is refused.
             fewer.pop_back();
             saveIndex(home, fewer);
         }},
        {"damaged file", [&] { tree.write("data/index.bin", "XIVK but nothing else"); }},
    };
    for (const auto& c : cases) {
        // The previous model is destroyed and its work drained before the index file is replaced,
        // so nothing it queued can save over the prepared file.
        model.reset();
        settle();
        scans.clear();
        std::filesystem::remove(indexFile());
        c.prepare();
        auto& fresh = makeModel();
        std::vector<std::uint64_t> installed;
        QObject::connect(&fresh, &ExplorerModel::indexChanged, [&] {
            if (fresh.index()) installed.push_back(fresh.index()->eventID);
        });
        ASSERT_TRUE(await([&](auto done) { fresh.buildIndexIfNeeded(done); })) << c.what;
        ASSERT_FALSE(installed.empty()) << c.what;
        // eventID 1 here would mean the unfitting saved index was shown before the rebuild.
        EXPECT_NE(installed.front(), 1u) << c.what;
        EXPECT_EQ(fresh.index()->rootPath, home) << c.what;
        EXPECT_EQ(scans.size(), 1u) << c.what;
    }
}

// Within one run, a refresh after a change replays only the changed folder: the status says one
// folder changed, the folder's size grows, no second full scan is reported and the saved file
// follows the updated index.
TEST_F(ExplorerModelTest, CatchUpWithinOneRunReplaysTheChangedFolders) {
    tree.writeSize("home/work/a/first.bin", 10'000);
    auto& m = makeModel();
    ASSERT_TRUE(await([&](auto done) { m.buildIndexIfNeeded(done); }));
    // Size of the folder before a 2,000,000-byte file is added to it, to check the catch-up
    // applied the change.
    const auto before = m.index()->size(home + "/work/a");
    tree.writeSize("home/work/a/second.bin", 2'000'000);
    ASSERT_TRUE(await([&](auto done) { m.refreshIndex(done); }));

    EXPECT_TRUE(m.indexStatus()->startsWith(QStringLiteral("Up to date · 1 folder changed · ")))
        << m.indexStatus()->toStdString();
    EXPECT_GT(m.index()->size(home + "/work/a"), before);
    EXPECT_EQ(scans.size(), 1u);  // only the first scan
    EXPECT_EQ(DiskIndex::load(indexFile())->eventID, m.index()->eventID);
}

// 5,001 folders are made so that one more than the catch-up limit can change. Changing 5,000 of
// them is still a catch-up reporting "5000 folders changed"; changing all 5,001 makes the refresh
// fall back to a full scan, which shows as a second recorded scan.
TEST_F(ExplorerModelTest, CatchUpOfFiveThousandFoldersUpdatesAndOneMoreRebuilds) {
    for (int i = 0; i < 5001; ++i) tree.mkdir("home/many/f" + std::to_string(i));
    auto& m = makeModel();
    ASSERT_TRUE(await([&](auto done) { m.buildIndexIfNeeded(done); }));

    for (int i = 0; i < 5000; ++i) tree.write("home/many/f" + std::to_string(i) + "/new.txt", "x");
    // Five thousand folders listed again take a loaded machine well over a minute under
    // the sanitizers.
    ASSERT_TRUE(await([&](auto done) { m.refreshIndex(done); }, 240'000));
    EXPECT_TRUE(m.indexStatus()->startsWith(QStringLiteral("Up to date · 5000 folders changed · ")))
        << m.indexStatus()->toStdString();

    EXPECT_EQ(scans.size(), 1u);  // the first scan; a catch-up is none

    // Every folder changes this time, one more than the limit allowed above.
    for (int i = 0; i < 5001; ++i) tree.write("home/many/f" + std::to_string(i) + "/newer.txt", "x");
    ASSERT_TRUE(await([&](auto done) { m.refreshIndex(done); }));
    EXPECT_TRUE(m.indexStatus()->startsWith(QStringLiteral("Full scan · "))) << m.indexStatus()->toStdString();
    EXPECT_EQ(scans.size(), 2u);
}

// A batch of Korvane's own moves naming more folders than a catch-up may list makes the
// next catch-up give way to a full scan; that scan reads the moves, so the catch-ups after
// it are catch-ups again rather than one full scan each.
TEST_F(ExplorerModelTest, OwnMovesTooManyForACatchUpAreReadByTheFullScanThatFollows) {
    catchUpFolderLimit = 20;  // 5,000 in use: lowered to keep the tree small
    const int count = 21;
    for (int i = 0; i < count; ++i) tree.writeSize("home/many/f" + std::to_string(i) + "/file.bin", 10'000);
    auto& m = makeModel();
    ASSERT_TRUE(await([&](auto done) { m.buildIndexIfNeeded(done); }));
    for (int i = 0; i < count; ++i) {
        // Each item is in its own folder, so the batch names 21 different folders, one more than
        // the limit.
        ASSERT_TRUE(m.stage(home + "/many/f" + std::to_string(i) + "/file.bin", 10'000, QStringLiteral("Find")));
    }
    ASSERT_TRUE(await([&](auto done) { m.cleanQueue(done); }));
    // Every staged file was moved, so the full scan came from the folder count and not from a
    // refusal.
    ASSERT_EQ(m.lastBatch().size(), static_cast<std::size_t>(count));
    EXPECT_TRUE(m.indexStatus()->startsWith(QStringLiteral("Full scan · "))) << m.indexStatus()->toStdString();
    ASSERT_EQ(scans.size(), 2u);

    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(await([&](auto done) { m.refreshIndex(done); }));
        EXPECT_TRUE(m.indexStatus()->startsWith(QStringLiteral("Up to date · 0 folders changed · ")))
            << round << ": " << m.indexStatus()->toStdString();
    }
    EXPECT_EQ(scans.size(), 2u);
    // The full scan saw the moved file gone from its folder.
    EXPECT_FALSE(m.index()->details(home + "/many/f0/file.bin").has_value());
}

// A job started while a scan runs answers at once: refreshIndex calls its continuation while
// buildIndex is still going, and the run ends with a single recorded scan.
TEST_F(ExplorerModelTest, ASecondIndexJobWhileOneRunsIsIgnored) {
    tree.writeSize("home/work/file.bin", 10'000);
    auto& m = makeModel();
    bool first = false;
    bool second = false;
    // buildIndex marks the model as indexing before returning.
    m.buildIndex([&] { first = true; });
    EXPECT_TRUE(m.isIndexing());
    m.refreshIndex([&] { second = true; });
    EXPECT_TRUE(runUntil([&] { return second; }));
    EXPECT_FALSE(first);  // the refresh returned at once, the scan still runs
    ASSERT_TRUE(runUntil([&] { return first; }));
    EXPECT_EQ(scans.size(), 1u);
}

// A volume scope whose root does not exist leaves no index, a status starting "Couldn't read ", no
// recorded scan and no watcher, rather than an empty index.
TEST_F(ExplorerModelTest, AScopeWhoseRootIsMissingSaysSoInsteadOfShowingAnEmptyIndex) {
    auto& m = makeModel();
    const std::string gone = tree / "unplugged";
    ASSERT_TRUE(await([&](auto done) { m.setScope(ScanScope::volume(gone), done); }));
    EXPECT_EQ(m.index(), nullptr);
    ASSERT_TRUE(m.indexStatus().has_value());
    EXPECT_TRUE(m.indexStatus()->startsWith(QStringLiteral("Couldn't read "))) << m.indexStatus()->toStdString();
    EXPECT_TRUE(scans.empty());
    EXPECT_FALSE(m.isWatching());
}

// With no index built yet, freshIndex for the home scope answers only after indexing, and with the
// very index the model then holds. For any other scope it answers before returning, with no index.
TEST_F(ExplorerModelTest, FreshIndexWaitsForTheHomeIndexAndRefusesOtherScopes) {
    tree.writeSize("home/work/file.bin", 10'000);
    auto& m = makeModel();
    ExplorerModel::Index got;
    bool answered = false;
    m.freshIndex([&](ExplorerModel::Index index) {
        got = std::move(index);
        answered = true;
    });
    ASSERT_TRUE(runUntil([&] { return answered; }));
    ASSERT_NE(got, nullptr);
    // Same pointer: the answer is the model's installed index, not a copy of it.
    EXPECT_EQ(got, m.index());

    const std::string volume = tree.mkdir("volume");
    ASSERT_TRUE(await([&](auto done) { m.setScope(ScanScope::volume(volume), done); }));
    answered = false;
    m.freshIndex([&](ExplorerModel::Index index) {
        got = std::move(index);
        answered = true;
    });
    // Already set when freshIndex returns, without running the event loop.
    EXPECT_TRUE(answered);  // at once, without waiting
    EXPECT_EQ(got, nullptr);
}

// ---- Live updates -------------------------------------------------------------------------------

TEST_F(ExplorerModelTest, AFileChangedOnDiskReachesTheKindTotalsThroughALiveUpdate) {
    // With the window on screen, writing a file is applied as a live update: the overview's kind
    // totals gain the video, the model installs a new index object and the totals are not marked
    // stale.
    tree.writeSize("home/work/notes.txt", 10'000);
    auto& m = makeModel(/*onScreen*/ true);
    ASSERT_TRUE(await([&](auto done) { m.buildIndexIfNeeded(done); }));
    ASSERT_EQ(m.section(), ExplorerSection::overview);
    // No video before the write, so a video total afterwards can only come from the live update.
    EXPECT_EQ(m.kindTotals().count(FileKind::video), 0u);
    const auto indexBefore = m.index();

    tree.writeSize("home/work/clip.mp4", 3'000'000);
    // Writing the file is two events (made, then written), which a loaded machine may
    // deliver in two rounds: the second update must leave nothing pending either.
    ASSERT_TRUE(
        runUntil([&] { return m.kindTotals().count(FileKind::video) > 0 && m.pendingChanges().empty(); }, patience));
    // At least the 3,000,000 bytes written.
    EXPECT_GE(m.kindTotals().at(FileKind::video), 3'000'000);
    // A different pointer: a live update installs a new index instead of changing the one shown.
    EXPECT_NE(m.index(), indexBefore);
    EXPECT_FALSE(m.kindTotalsStale());
}

// Moving the watched home away and back hides what happened inside it, so the model runs a full
// scan: a second scan is recorded with a new start time, and it finds the file added while the
// home was away.
TEST_F(ExplorerModelTest, ALiveReportOfALostTreeLeadsToAFullScanThatIsRecorded) {
    tree.writeSize("home/work/notes.bin", 2'000'000);
    auto& m = makeModel(/*onScreen*/ true);
    ASSERT_TRUE(await([&](auto done) { m.buildIndexIfNeeded(done); }));
    ASSERT_EQ(scans.size(), 1u);
    const std::optional<Date> firstScan = m.scanStarted();

    // The watched root moved away and back: what happened inside it meanwhile is unknown.
    std::filesystem::rename(home, tree / "home-away");
    tree.writeSize("home-away/work/added.bin", 3'000'000);
    std::filesystem::rename(tree / "home-away", home);
    // Waits for the second recorded scan and for indexing to end, so the checks below see the
    // finished scan.
    ASSERT_TRUE(runUntil([&] { return scans.size() == 2 && !m.isIndexing(); }, patience));
    EXPECT_NE(m.scanStarted(), firstScan);
    EXPECT_EQ(scans[1].name, QStringLiteral("Scanned home folder"));
    EXPECT_EQ(scans[1].bytes, m.index()->size(home));
    EXPECT_TRUE(m.index()->knownSize(home + "/work/added.bin").has_value());
}

// With the window away and the background interval at 0 (set in SetUp), a change is only
// collected: it shows in pendingChanges, no live timer runs and the index stays the same. Once the
// window is shown and a flush is asked for, the change is applied.
TEST_F(ExplorerModelTest, WithTheWindowAwayAndNoIntervalChangesWaitUntilTheWindowShows) {
    tree.writeSize("home/work/notes.txt", 10'000);
    auto& m = makeModel(/*onScreen*/ false);
    ASSERT_TRUE(await([&](auto done) { m.buildIndexIfNeeded(done); }));
    const auto indexBefore = m.index();

    tree.writeSize("home/work/more.bin", 2'000'000);
    // The watcher has reported the write once pending folders appear.
    ASSERT_TRUE(runUntil([&] { return !m.pendingChanges().folders.empty(); }, patience));
    settle();  // anything the report started has run
    EXPECT_FALSE(m.hasLiveTimer());
    EXPECT_EQ(m.index(), indexBefore);
    // The event ID the report carried; the index applied later must be at least this new.
    const auto reportedID = m.pendingEventID();

    windowOnScreen = true;
    // windowOnScreen is now true, so the flush applies the pending change instead of waiting.
    m.flushLiveSoon();
    // The write may reach the watcher in more than one batch; a later batch is applied
    // on the next step of the on-screen timer, so wait for the settled state.
    ASSERT_TRUE(runUntil(
        [&] {
            return m.index() != indexBefore && m.pendingChanges().empty() &&
                   m.index()->knownSize(home + "/work/more.bin") == std::optional<std::int64_t>(2'002'944);
        },
        patience));
    EXPECT_GE(m.index()->eventID, reportedID);
    // The overview is the page on screen, so its kind totals followed the update.
    EXPECT_FALSE(m.kindTotalsStale());
    EXPECT_GT(m.kindTotals().size(), 0u);
}

// ---- Scope switching --------------------------------------------------------------------------

TEST_F(ExplorerModelTest, LateResultsOfTheOldScopeAreDroppedAfterASwitch) {
    // Two files of the same size and content, so the duplicate search has a group to find, and
    // both match the query "clip".
    tree.writeSize("home/work/clip-one.bin", 1'500'000, 'a');
    tree.writeSize("home/work/clip-two.bin", 1'500'000, 'a');
    const std::string volume = tree.mkdir("volume");
    tree.writeSize("volume/disk.bin", 10'000);
    auto& m = makeModel();
    ASSERT_TRUE(await([&](auto done) { m.buildIndexIfNeeded(done); }));
    const auto homeFile = DiskIndex::load(indexFile());

    m.setQuery(QStringLiteral("clip"));
    bool searched = false;
    bool foundDuplicates = false;
    m.search([&] { searched = true; });
    m.findDuplicates([&] { foundDuplicates = true; });
    EXPECT_TRUE(m.isSearching());
    bool switched = false;
    // Nothing is indexing at this point, so setScope can switch before returning.
    m.setScope(ScanScope::volume(volume), [&] { switched = true; });
    // The switch happens at once (nothing indexes), before either late result arrives.
    EXPECT_EQ(m.scope(), ScanScope::volume(volume));
    EXPECT_FALSE(m.isSearching());
    ASSERT_TRUE(runUntil([&] { return searched && foundDuplicates && switched; }));
    settle();

    EXPECT_TRUE(m.results().empty());
    EXPECT_TRUE(m.duplicates().empty());
    EXPECT_TRUE(m.duplicateSelection().empty());
    EXPECT_FALSE(m.isFindingDuplicates());
    ASSERT_NE(m.index(), nullptr);
    EXPECT_EQ(m.index()->rootPath, volume);
    EXPECT_EQ(m.mapPath(), std::vector<std::string>{volume});
    // The home scope's saved index stays for the way back.
    EXPECT_TRUE(test::exists(indexFile()));
    // Switching to the volume made a full scan of it, reported under the volume's own name.
    EXPECT_EQ(scans.back().name, QStringLiteral("Scanned volume"));
}

// Asking for the scope already shown must leave the index pointer as it is and emit no
// indexChanged.
TEST_F(ExplorerModelTest, SwitchingToTheCurrentScopeChangesNothing) {
    tree.writeSize("home/work/file.bin", 10'000);
    auto& m = makeModel();
    ASSERT_TRUE(await([&](auto done) { m.buildIndexIfNeeded(done); }));
    const auto index = m.index();
    QSignalSpy cleared(&m, &ExplorerModel::indexChanged);
    ASSERT_TRUE(await([&](auto done) { m.setScope(ScanScope::home(), done); }));
    settle();  // a switch the call had started would have ended here
    EXPECT_EQ(m.index(), index);
    EXPECT_EQ(cleared.count(), 0);
}

// Two scope choices made while the home is being scanned both get their answer, but only the last
// one counts: the model ends on the home scope with an index of the home.
TEST_F(ExplorerModelTest, ChoicesMadeDuringAScanCollapseIntoOneSwitchToTheLast) {
    tree.writeSize("home/work/file.bin", 10'000);
    const std::string volume = tree.mkdir("volume");
    auto& m = makeModel();
    bool built = false;
    m.buildIndexIfNeeded([&] { built = true; });
    ASSERT_TRUE(m.isIndexing());
    int answered = 0;
    // Issued while indexing, so this choice waits behind the running scan.
    m.setScope(ScanScope::volume(volume), [&] { ++answered; });
    m.setScope(ScanScope::home(), [&] { ++answered; });
    ASSERT_TRUE(runUntil([&] { return built && answered == 2; }));
    settle();
    EXPECT_EQ(m.scope(), ScanScope::home());
    ASSERT_NE(m.index(), nullptr);
    EXPECT_EQ(m.index()->rootPath, home);
}

// ---- Search -----------------------------------------------------------------------------------

TEST_F(ExplorerModelTest, OnlyTheNewestSearchIsShown) {
    tree.writeSize("home/work/alpha.bin", 2'000'000);
    tree.writeSize("home/work/beta.bin", 2'000'000);
    tree.writeSize("home/work/clip.mp4", 2'000'000);
    auto& m = makeModel();
    ASSERT_TRUE(await([&](auto done) { m.buildIndexIfNeeded(done); }));

    int finished = 0;
    for (const char* text : {"alpha", "beta", "clip"}) {
        m.setQuery(QString::fromLatin1(text));
        m.search([&] { ++finished; });
    }
    EXPECT_EQ(m.searchGeneration(), 3);
    ASSERT_TRUE(runUntil([&] { return finished == 3; }));
    ASSERT_EQ(m.results().size(), 1u);
    EXPECT_EQ(m.results()[0].url, home + "/work/clip.mp4");
    EXPECT_FALSE(m.isSearching());

    // Clearing the text while a search runs empties the results; its hits are dropped.
    bool late = false;
    m.setQuery(QStringLiteral("alpha"));
    m.search([&] { late = true; });
    // Spaces and a tab count as an empty query.
    m.setQuery(QStringLiteral(" \t "));
    // Clears the results and the searching state before returning, while the "alpha" search still
    // runs.
    m.search();
    EXPECT_TRUE(m.results().empty());
    EXPECT_FALSE(m.isSearching());
    // The "alpha" search still calls its continuation, but its hits are not shown.
    ASSERT_TRUE(runUntil([&] { return late; }));
    EXPECT_TRUE(m.results().empty());

    // A size filter alone searches; the map-folder filter alone does not.
    m.setQuery({});
    m.setFindInMapFolder(true);
    // Worked count: from generation g, the map-folder-only call raises it to g + 1 without
    // starting a search, and the size-filtered search raises it to g + 2.
    const auto generation = m.searchGeneration();
    m.search();
    EXPECT_FALSE(m.isSearching());
    m.setFindMinSize(1'000'000);
    ASSERT_TRUE(await([&](auto done) { m.search(done); }));
    EXPECT_EQ(m.searchGeneration(), generation + 2);
    // All three files are 2,000,000 bytes, at or over the 1,000,000 minimum.
    EXPECT_EQ(m.results().size(), 3u);
}

// ---- Space map --------------------------------------------------------------------------------

TEST_F(ExplorerModelTest, ShowInMapBuildsThePathFromTheRoot) {
    tree.writeSize("home/Projects/app/build/out.o", 2'000'000);
    const std::string beside = tree.mkdir("home-other");
    auto& m = makeModel();
    ASSERT_TRUE(await([&](auto done) { m.buildIndexIfNeeded(done); }));
    m.setSection(ExplorerSection::overview);

    m.showInMap(home + "/Projects/app/build");
    EXPECT_EQ(m.mapPath(), (std::vector<std::string>{home, home + "/Projects", home + "/Projects/app",
                                                     home + "/Projects/app/build"}));
    EXPECT_EQ(m.section(), ExplorerSection::map);
    EXPECT_TRUE(m.canGoUp());
    // The build folder holds one item, out.o.
    EXPECT_EQ(m.mapItems().size(), 1u);

    // The tool path lies outside the home, and home-other begins with the same text as home but is
    // a sibling of it.
    for (const std::string& outside : {std::string("/usr/bin/tool"), beside + "/x", home}) {
        m.showInMap(outside);
        EXPECT_EQ(m.mapPath(), std::vector<std::string>{home}) << outside;
    }
    // One Back after the three calls returns to the four-level path: the first call left one
    // history step, and the two calls that kept the root path added none.
    m.mapBack();
    EXPECT_EQ(m.mapPath().size(), 4u);
    m.mapForward();
    EXPECT_EQ(m.mapPath(), std::vector<std::string>{home});
    m.openInMap(home + "/Projects");
    m.mapUp();
    EXPECT_EQ(m.mapPath(), std::vector<std::string>{home});
    // Opening Projects made a new step, which leaves nothing to go forward to.
    EXPECT_FALSE(m.canGoForward());
    m.mapUp();  // at the root: nothing
    EXPECT_EQ(m.mapPath(), std::vector<std::string>{home});
}

// A nested tile or an outer ring opens a folder levels below the shown one: every folder
// between joins the path, Up climbs one level, and one Back returns to where the user was.
TEST_F(ExplorerModelTest, OpeningAFolderInTheMapNeverSkipsALevel) {
    tree.writeSize("home/a/b/c/d/file.bin", 10'000);
    tree.writeSize("home/a-side/x/file.bin", 10'000);
    auto& m = makeModel();
    ASSERT_TRUE(await([&](auto done) { m.buildIndexIfNeeded(done); }));
    const auto below = [&](std::vector<std::string> relatives) {
        std::vector<std::string> path{home};
        for (const auto& relative : relatives) path.push_back(home + "/" + relative);
        return path;
    };
    struct Case {
        const char* what;
        std::vector<std::string> shown;
        std::string opened;
        std::vector<std::string> expected;
    };
    // The last case checks that paths are compared folder by folder: "home/a" is a text prefix of
    // "home/a-side" but not its parent, so opening a-side/x from a gives root, a-side, a-side/x.
    const std::vector<Case> cases{
        {"a child", below({}), home + "/a", below({"a"})},
        {"two levels", below({}), home + "/a/b", below({"a", "a/b"})},
        {"three levels", below({}), home + "/a/b/c", below({"a", "a/b", "a/b/c"})},
        {"three levels from a subfolder", below({"a"}), home + "/a/b/c/d", below({"a", "a/b", "a/b/c", "a/b/c/d"})},
        {"beside, with a name that starts alike", below({"a"}), home + "/a-side/x", below({"a-side", "a-side/x"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m.showInMap(c.shown.back());
        ASSERT_EQ(m.mapPath(), c.shown);
        // Opening a folder several levels down adds every folder between to the path.
        m.openInMap(c.opened);
        EXPECT_EQ(m.mapPath(), c.expected);
        m.mapUp();
        // Up removes exactly the last folder.
        EXPECT_EQ(m.mapPath(), std::vector<std::string>(c.expected.begin(), c.expected.end() - 1));
        m.mapBack();
        // Back undoes the Up.
        EXPECT_EQ(m.mapPath(), c.expected);
        m.mapBack();
        EXPECT_EQ(m.mapPath(), c.shown) << "opening was one step";
    }

    // The shown folder itself and places outside the scope leave the map where it is.
    m.navigateMap(below({}));
    m.openInMap(home + "/a");
    // The folder already shown, a path outside the home, a sibling whose name starts with the
    // home's, and an empty string: none of them change the path or add a step.
    for (const std::string& elsewhere : {home + "/a", std::string("/usr/share"), home + "-other/a", std::string()}) {
        m.openInMap(elsewhere);
        EXPECT_EQ(m.mapPath(), below({"a"})) << elsewhere;
        EXPECT_FALSE(m.canGoForward()) << elsewhere;
        m.mapBack();
        EXPECT_EQ(m.mapPath(), below({})) << elsewhere;
        // Returns to root then a for the next iteration.
        m.mapForward();
    }
}

// When an applied index leaves the shown map folder without bytes, the map goes back to the root
// and the Back history is emptied. When the shown folder still has bytes, the path and its history
// stay.
TEST_F(ExplorerModelTest, AppliedIndexKeepsAMapPathThatStillHoldsBytes) {
    tree.writeSize("home/keep/inner/file.bin", 10'000);
    tree.writeSize("home/drop/inner/file.bin", 10'000);
    auto& m = makeModel();
    ASSERT_TRUE(await([&](auto done) { m.buildIndexIfNeeded(done); }));
    // Two map steps, so there is history to go back through before the removal.
    m.showInMap(home + "/keep/inner");
    m.showInMap(home + "/drop/inner");
    ASSERT_TRUE(m.canGoBack());
    test::removeTree(home + "/drop");
    // The refresh catches up with the removed drop folder.
    ASSERT_TRUE(await([&](auto done) { m.refreshIndex(done); }));
    EXPECT_EQ(m.mapPath(), std::vector<std::string>{home});
    EXPECT_FALSE(m.canGoBack());

    m.showInMap(home + "/keep/inner");
    tree.writeSize("home/keep/other.bin", 10'000);
    ASSERT_TRUE(await([&](auto done) { m.refreshIndex(done); }));
    EXPECT_EQ(m.mapPath().back(), home + "/keep/inner");
    // Showing keep/inner again from the root made one step back to the root.
    EXPECT_TRUE(m.canGoBack());
}

// ---- Cleanup list, Trash batch and undo -------------------------------------------------------

TEST_F(ExplorerModelTest, StagingFollowsTheGuardsRules) {
    tree.writeSize("home/top.txt", 100);
    tree.writeSize("home/work/a/file.txt", 100);
    tree.writeSize("home/work/b/other.txt", 100);
    tree.mkdir("home/work/repo/.git");
    const std::string outside = tree.write("outside/file.txt", "x");
    // Creates the link at tree/link-to-work pointing at home/work, so a path through it leads back
    // into the home.
    tree.symlink(home + "/work", "link-to-work");
    auto& m = makeModel();
    struct Case {
        std::string url;
        bool staged;
        QString message;  // empty: no message
    };
    const std::vector<Case> cases = {
        {home, false, QStringLiteral("Korvane only cleans inside your home folder; home is outside it.")},
        {outside, false, QStringLiteral("Korvane only cleans inside your home folder; file.txt is outside it.")},
        {home + "/top.txt", false,
         QStringLiteral("top.txt sits directly in your home folder, which Korvane never cleans. Clean what's inside "
                        "it instead.")},
        {home + "/work/repo/.git", false,
         QStringLiteral(".git is protected (system, cloud-synced or git data) and can't be cleaned.")},
        {home + "/work/a/file.txt", true, {}},
        {home + "/work/a/file.txt", false, QStringLiteral("file.txt is already on the cleanup list.")},
        // Judged by where it really is: inside the home folder, deep enough.
        {tree / "link-to-work/b/../b/other.txt", true, {}},
        {home + "/work/a", true, {}},  // takes the listed file's place
    };
    for (const auto& c : cases) {
        // Cleared before each case, so only the message that case's stage produced is compared.
        m.setMessage(std::nullopt);
        EXPECT_EQ(m.stage(c.url, 100, QStringLiteral("Find")), c.staged) << c.url;
        EXPECT_EQ(m.message().value_or(QString()), c.message) << c.url;
    }
    // Two items remain: other.txt (staged through the link) and the folder work/a, which took the
    // place of a/file.txt.
    ASSERT_EQ(m.queue().items.size(), 2u);
    EXPECT_EQ(m.queue().items[1].url, home + "/work/a");
    EXPECT_EQ(m.queue().items[1].source, "Find");
    // b/c does not exist, and canStage still allows it.
    EXPECT_TRUE(m.canStage(home + "/work/b/c"));
    EXPECT_FALSE(m.canStage(home + "/work"));
    // Unstaging removes the folder item, leaving one.
    m.unstage(home + "/work/a");
    EXPECT_EQ(m.queue().items.size(), 1u);
    m.clearQueue();
    EXPECT_TRUE(m.queue().items.empty());
}

// The three listed items (two files and a folder) go to the Trash as one batch with one history
// record and an undo. The tree is then compared with its earlier listing, the index is checked to
// follow both the move and the undo, and a second undo does nothing.
TEST_F(ExplorerModelTest, CleaningTheListMovesItToTheTrashAndUndoPutsItBack) {
    tree.writeSize("home/work/a/one.bin", 200'000);
    tree.writeSize("home/work/b/two.bin", 300'000);
    tree.writeSize("home/work/c/inner/three.bin", 400'000);
    tree.writeSize("home/work/keep/stay.bin", 1000);
    auto& m = makeModel();
    ASSERT_TRUE(await([&](auto done) { m.buildIndexIfNeeded(done); }));
    // Taken after indexing and before staging, so it lists the whole work tree as it was.
    const auto before = findListing(home + "/work");
    ASSERT_TRUE(m.stage(home + "/work/a/one.bin", 200'000, QStringLiteral("Find")));
    ASSERT_TRUE(m.stage(home + "/work/b/two.bin", 300'000, QStringLiteral("Find")));
    ASSERT_TRUE(m.stage(home + "/work/c", 400'000, QStringLiteral("Space Map")));

    ASSERT_TRUE(await([&](auto done) { m.cleanQueue(done); }));
    ASSERT_TRUE(m.message().has_value());
    EXPECT_TRUE(m.message()->startsWith(QStringLiteral("Moved 3 items ("))) << m.message()->toStdString();
    EXPECT_TRUE(m.message()->endsWith(QStringLiteral(") to the Trash.")));
    EXPECT_EQ(m.lastBatchMessage(), m.message());
    EXPECT_EQ(m.lastBatch().size(), 3u);
    EXPECT_TRUE(m.queue().items.empty());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].name, QStringLiteral("Cleanup list"));
    // The three items add up to 900,000 bytes: 200,000 + 300,000 + 400,000.
    EXPECT_GE(records[0].bytes, 900'000);
    ASSERT_TRUE(m.lastBatchRecord().has_value());
    EXPECT_EQ(m.lastBatchRecord()->name, QStringLiteral("Cleanup list"));

    auto after = findListing(home + "/work");
    std::vector<std::string> expected;
    for (const auto& line : before) {
        // Files inside a and b moved, but the folders a and b stayed, and their own lines lack the
        // trailing slash, so they are kept. c itself was moved, so "/work/c" without a slash drops
        // the folder together with everything in it.
        if (line.find("/work/a/") == std::string::npos && line.find("/work/b/") == std::string::npos &&
            line.find("/work/c") == std::string::npos) {
            expected.push_back(line);
        }
    }
    EXPECT_EQ(after, expected);
    // Each moved item is found at the place in the Trash the batch recorded.
    for (const auto& item : m.lastBatch()) EXPECT_TRUE(test::exists(item.trashed)) << item.trashed;
    // The index caught up with the removal.
    EXPECT_EQ(m.index()->size(home + "/work/c"), 0);

    ASSERT_TRUE(await([&](auto done) { m.undoLastBatch(done); }));
    EXPECT_EQ(m.message(), QStringLiteral("Put back 3 items from the Trash."));
    EXPECT_TRUE(m.lastBatch().empty());
    EXPECT_FALSE(m.lastBatchRecord().has_value());
    ASSERT_EQ(undoneRecords.size(), 1u);
    // The undone record is the first record made, whose date was fromReference(1001).
    EXPECT_EQ(undoneRecords[0], Date::fromReference(1001));
    EXPECT_EQ(findListing(home + "/work"), before);
    EXPECT_GT(m.index()->size(home + "/work/c"), 0);

    // A second undo has nothing left to do.
    m.setMessage(std::nullopt);
    ASSERT_TRUE(await([&](auto done) { m.undoLastBatch(done); }));
    EXPECT_FALSE(m.message().has_value());
}

// Of three ticked old downloads, only the one inside the home and not protected is moved. The
// message lists the refusals in order with their full paths; the moved row leaves the list and the
// two refused rows stay ticked.
TEST_F(ExplorerModelTest, ABatchRefusesProtectedAndOutsideItemsAndMovesTheRest) {
    tree.writeSize("home/Downloads/setup.zip", 5000);
    tree.writeSize("home/work/repo/.git/config", 100);
    const std::string outside = tree.write("outside/file.txt", "x");
    auto& m = makeModel();
    m.setOldDownloads({PickRow{home + "/Downloads/setup.zip", "setup.zip", "added", 5000, false, std::nullopt},
                       PickRow{home + "/work/repo/.git", ".git", "", 100, false, std::nullopt},
                       PickRow{outside, "file.txt", "", 1, false, std::nullopt}});
    // Walks a copy of the rows, since toggling changes the model's own list while the loop runs.
    for (const auto& row : std::vector<PickRow>(m.oldDownloads())) m.toggleOldFile(row.url);
    ASSERT_EQ(m.selectedOldFiles().size(), 3u);

    ASSERT_TRUE(await([&](auto done) { m.trashSelectedOldFiles(done); }));
    ASSERT_TRUE(m.message().has_value());
    EXPECT_EQ(*m.message(), QStringLiteral("Some items couldn't be moved: Refused, protected folder: ") +
                                QString::fromStdString(home + "/work/repo/.git") +
                                QStringLiteral("; Refused, outside your home folder: ") +
                                QString::fromStdString(outside));
    ASSERT_EQ(m.lastBatch().size(), 1u);
    EXPECT_EQ(m.lastBatch()[0].original, home + "/Downloads/setup.zip");
    EXPECT_TRUE(test::exists(home + "/work/repo/.git/config"));
    EXPECT_TRUE(test::exists(outside));
    // The moved row left the list; the refused ones stay ticked.
    ASSERT_EQ(m.oldDownloads().size(), 2u);
    EXPECT_TRUE(m.oldDownloads()[0].isSelected && m.oldDownloads()[1].isSelected);
}

// With nothing listed, nothing ticked and no index, both batches finish without a message, a batch
// or a history record.
TEST_F(ExplorerModelTest, AnEmptyBatchChangesNothing) {
    auto& m = makeModel();
    ASSERT_TRUE(await([&](auto done) { m.cleanQueue(done); }));
    ASSERT_TRUE(await([&](auto done) { m.trashSelectedOldFiles(done); }));
    EXPECT_FALSE(m.message().has_value());
    EXPECT_TRUE(m.lastBatch().empty());
    EXPECT_TRUE(records.empty());
}

// ---- Old files ----------------------------------------------------------------------------------

TEST_F(ExplorerModelTest, OldFilesAreListedWithTheirTicksKeptAcrossACatchUp) {
    // Two 365-day years in seconds: 2 × 31,536,000 = 63,072,000 seconds before now.
    const std::int64_t yearsAgo = static_cast<std::int64_t>(Date::now().unixSeconds()) - 2 * 31'536'000;
    tree.writeSize("home/Movies/old-one.mov", 51'000'000);
    tree.writeSize("home/Movies/old-two.mov", 52'000'000);
    // Not touched, so it is recent and not an old file.
    tree.writeSize("home/Movies/new.mov", 53'000'000);
    tree.touch("home/Movies/old-one.mov", yearsAgo);
    tree.touch("home/Movies/old-two.mov", yearsAgo);
    auto& m = makeModel();
    ASSERT_TRUE(await([&](auto done) { m.buildIndexIfNeeded(done); }));
    ASSERT_EQ(m.oldFiles().size(), 2u);
    // old-two.mov is 52,000,000 bytes against old-one.mov's 51,000,000, so old-two is first and
    // old-one second.
    EXPECT_EQ(m.oldFiles()[0].title, "old-two.mov");  // largest first
    EXPECT_FALSE(m.oldFiles()[0].isSelected);
    EXPECT_TRUE(m.oldFiles()[0].detail.starts_with("last used ")) << m.oldFiles()[0].detail;
    EXPECT_TRUE(m.oldFiles()[0].detail.ends_with(" · ~/Movies")) << m.oldFiles()[0].detail;
    EXPECT_GE(m.untouched().count, 2);

    // Also an old download: counted once, through its old-file row.
    m.setOldDownloads({PickRow{home + "/Movies/old-one.mov", "old-one.mov", "added", 1, false, std::nullopt}});
    m.toggleOldFile(home + "/Movies/old-one.mov");
    // The download is already an old-file row, so it is not listed again among extra old
    // downloads.
    EXPECT_TRUE(m.extraOldDownloads().empty());
    EXPECT_EQ(m.selectedOldFiles().size(), 1u);

    // A change in the same folder, so the refresh is a catch-up that rebuilds the old-file rows.
    tree.writeSize("home/Movies/another.txt", 10);
    ASSERT_TRUE(await([&](auto done) { m.refreshIndex(done); }));
    ASSERT_EQ(m.oldFiles().size(), 2u);
    // old-one.mov is second and still ticked after the rows were rebuilt.
    EXPECT_TRUE(m.oldFiles()[1].isSelected);

    ASSERT_TRUE(await([&](auto done) { m.trashSelectedOldFiles(done); }));
    // Only old-one.mov was ticked, so one item moved.
    EXPECT_TRUE(m.message()->startsWith(QStringLiteral("Moved 1 item (")));
    ASSERT_EQ(m.oldFiles().size(), 1u);
    EXPECT_EQ(m.oldFiles()[0].title, "old-two.mov");
    EXPECT_TRUE(m.oldDownloads().empty());
    EXPECT_EQ(records.back().name, QStringLiteral("Old files"));
}

// A data folder inside the home is still indexed and on the space map, but its file is left out of
// the biggest files and the old files, even though at 60,000,000 bytes and two years old it would
// lead both.
TEST_F(ExplorerModelTest, KorvanesOwnDataFolderIsNeitherABiggestNorAnOldFile) {
    // A data folder inside the home, where a whole-system scan sees it like any folder.
    data = home + "/KorvaneData";
    // Set again so the model, built below, uses the folder inside the home.
    environment.set("KORVANE_DATA_DIR", data);
    const std::int64_t yearsAgo = static_cast<std::int64_t>(Date::now().unixSeconds()) - 2 * 31'536'000;
    tree.writeSize("home/KorvaneData/index-mac.bin", 60'000'000);
    tree.touch("home/KorvaneData/index-mac.bin", yearsAgo);
    tree.writeSize("home/Movies/trip.mov", 55'000'000);
    tree.touch("home/Movies/trip.mov", yearsAgo);
    tree.writeSize("home/work/small.bin", 2'000'000);
    auto& m = makeModel();
    ASSERT_TRUE(await([&](auto done) { m.buildIndexIfNeeded(done); }));
    ASSERT_TRUE(m.index()->details(data + "/index-mac.bin").has_value()) << "still indexed and on the space map";
    std::vector<std::string> biggest;
    for (const auto& file : m.biggestFiles()) biggest.push_back(file.url);
    // Only the two ordinary files, trip.mov at 55,000,000 bytes before small.bin at 2,000,000.
    EXPECT_EQ(biggest, (std::vector<std::string>{home + "/Movies/trip.mov", home + "/work/small.bin"}));
    ASSERT_EQ(m.oldFiles().size(), 1u);
    EXPECT_EQ(m.oldFiles()[0].url, home + "/Movies/trip.mov");
}

// ---- Duplicates ---------------------------------------------------------------------------------

TEST_F(ExplorerModelTest, DuplicatesKeepACopyAndRecheckItBeforeTrashing) {
    const std::string a = tree.writeSize("home/work/d/a.bin", 1'200'000, 'q');
    const std::string b = tree.writeSize("home/work/d/b.bin", 1'200'000, 'q');
    const std::string c = tree.writeSize("home/work/d/c.bin", 1'200'000, 'q');
    auto& m = makeModel();
    ASSERT_TRUE(await([&](auto done) { m.findDuplicates(done); }));
    // Without an index the search finds nothing and still finishes.
    EXPECT_TRUE(m.duplicates().empty());  // no index yet: nothing happens
    ASSERT_TRUE(await([&](auto done) { m.buildIndexIfNeeded(done); }));
    ASSERT_TRUE(await([&](auto done) { m.findDuplicates(done); }));
    ASSERT_EQ(m.duplicates().size(), 1u);
    const DuplicateGroup group = m.duplicates()[0];
    EXPECT_EQ(group.files, (std::vector<std::string>{a, b, c}));
    EXPECT_EQ(m.duplicateSelection(), (std::set<std::string>{b, c}));
    // Two ticked copies of group.bytes each.
    EXPECT_EQ(m.selectedDuplicateBytes(), 2 * group.bytes);

    m.toggleDuplicate(a, group);
    // Ticking a as well would leave no copy unticked, so the tick is refused and the selection
    // stays.
    EXPECT_EQ(m.message(), QStringLiteral("At least one copy is always kept."));
    EXPECT_EQ(m.duplicateSelection(), (std::set<std::string>{b, c}));
    m.toggleDuplicate(b, group);
    m.toggleDuplicate(a, group);
    EXPECT_EQ(m.duplicateSelection(), (std::set<std::string>{a, c}));
    // Worked sequence: {b, c} minus b is {c}, plus a is {a, c}; then minus a is {c}, plus b is
    // back to {b, c}.
    m.toggleDuplicate(a, group);
    m.toggleDuplicate(b, group);

    // The copy that stays changed after the search: its other copies are kept.
    tree.writeSize("home/work/d/a.bin", 1'200'000, 'z');
    ASSERT_TRUE(await([&](auto done) { m.trashSelectedDuplicates(done); }));
    EXPECT_EQ(m.message(), QStringLiteral("a.bin changed or is gone, so its other copies were kept."));
    EXPECT_TRUE(test::exists(b) && test::exists(c));
    EXPECT_TRUE(m.lastBatch().empty());
    EXPECT_TRUE(records.empty());

    // Restored to its content at search time, so the recheck passes this time.
    tree.writeSize("home/work/d/a.bin", 1'200'000, 'q');
    ASSERT_TRUE(await([&](auto done) { m.trashSelectedDuplicates(done); }));
    EXPECT_TRUE(m.message()->startsWith(QStringLiteral("Moved 2 items ("))) << m.message()->toStdString();
    EXPECT_FALSE(test::exists(b) || test::exists(c));
    EXPECT_TRUE(test::exists(a));
    // The moved group leaves the results, and its ticks go with it.
    EXPECT_TRUE(m.duplicates().empty());
    EXPECT_TRUE(m.duplicateSelection().empty());
    EXPECT_EQ(records.back().name, QStringLiteral("Duplicate files"));
}

// Between the search and the move, the copy that stays becomes the very file ticked for
// the Trash: a hard link made in its place, a link to the ticked copy, or a folder on its
// way swapped for a link to the ticked copy's folder. Moving the ticked copy would free
// nothing, or take the last copy with it.
TEST_F(ExplorerModelTest, ATickedCopyThatIsTheKeptFileItselfStays) {
    struct Case {
        std::string kept;
        std::string ticked;
        std::function<void()> swap;
    };
    const std::vector<Case> cases = {
        {home + "/work/h/a.bin", home + "/work/h/b.bin",
         [&] {
             std::filesystem::remove(home + "/work/h/b.bin");
             tree.hardlink("home/work/h/a.bin", "home/work/h/b.bin");
         }},
        {home + "/work/s/a.bin", home + "/work/s/b.bin",
         [&] {
             std::filesystem::remove(home + "/work/s/a.bin");
             tree.symlink("b.bin", "home/work/s/a.bin");
         }},
        {home + "/work/x/f.bin", home + "/work/y/f.bin",
         [&] {
             std::filesystem::remove_all(home + "/work/x");
             tree.symlink("y", "home/work/x");
         }},
    };
    // Sizes apart, so the groups come in this order.
    std::vector<std::string> contents;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // i = 0 gives 1,300,000 bytes of 'h', i = 1 gives 1,200,000 of 'i', i = 2 gives 1,100,000
        // of 'j'.
        contents.emplace_back(1'300'000 - 100'000 * i, static_cast<char>('h' + i));
        // Cuts the tree's own path and the slash after it, since tree.write takes paths relative
        // to the tree.
        tree.write(cases[i].kept.substr(tree.path().size() + 1), contents[i]);
        tree.write(cases[i].ticked.substr(tree.path().size() + 1), contents[i]);
    }
    auto& m = makeModel();
    ASSERT_TRUE(await([&](auto done) { m.buildIndexIfNeeded(done); }));
    ASSERT_TRUE(await([&](auto done) { m.findDuplicates(done); }));
    ASSERT_EQ(m.duplicates().size(), cases.size());
    std::set<std::string> ticked;
    for (const Case& c : cases) ticked.insert(c.ticked);
    // In each group the first file is kept, so the ticked ones are exactly the three second files.
    ASSERT_EQ(m.duplicateSelection(), ticked);

    for (const Case& c : cases) c.swap();
    ASSERT_TRUE(await([&](auto done) { m.trashSelectedDuplicates(done); }));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_TRUE(test::exists(cases[i].ticked)) << cases[i].ticked;
        EXPECT_TRUE(test::readFile(cases[i].kept) == contents[i]) << cases[i].kept;
    }
    EXPECT_TRUE(m.lastBatch().empty());
    EXPECT_TRUE(records.empty());
    // The message has exactly two sentences, each naming b.bin and a.bin; the folder case adds no
    // sentence of its own.
    EXPECT_EQ(m.message(), QStringLiteral("b.bin is the same file as a.bin, so it was kept. b.bin is the same file "
                                          "as a.bin, so it was kept."));
}

// Two groups: in one the kept copy changed after the search, so that group stays whole, while the
// other moves. The single message reports both, is announced once already offering Undo, and
// undoing puts back the one moved copy.
TEST_F(ExplorerModelTest, UndoFollowsAPartlyMovedDuplicatesBatchWhateverItsMessageSays) {
    const std::string keptA = tree.writeSize("home/work/d/a1.bin", 1'100'000, 'a');
    const std::string copyA = tree.writeSize("home/work/d/a2.bin", 1'100'000, 'a');
    const std::string keptB = tree.writeSize("home/work/e/b1.bin", 1'300'000, 'b');
    const std::string copyB = tree.writeSize("home/work/e/b2.bin", 1'300'000, 'b');
    auto& m = makeModel();
    ASSERT_TRUE(await([&](auto done) { m.buildIndexIfNeeded(done); }));
    ASSERT_TRUE(await([&](auto done) { m.findDuplicates(done); }));
    ASSERT_EQ(m.duplicates().size(), 2u);
    ASSERT_EQ(m.duplicateSelection(), (std::set<std::string>{copyA, copyB}));
    const auto before = findListing(home + "/work");

    // The copy kept of one group changed since the search: that group stays whole, the
    // other one moves, and the message says both.
    tree.writeSize("home/work/e/b1.bin", 1'300'000, 'z');
    std::vector<bool> undoOnEachAnnouncement;
    // &m as the context object ties the connection to the model's lifetime.
    QObject::connect(&m, &ExplorerModel::messageChanged, &m,
                     [&] { undoOnEachAnnouncement.push_back(m.messageOffersUndo()); });
    ASSERT_TRUE(await([&](auto done) { m.trashSelectedDuplicates(done); }));
    ASSERT_TRUE(m.message().has_value());
    EXPECT_TRUE(m.message()->startsWith(QStringLiteral("Moved 1 item ("))) << m.message()->toStdString();
    EXPECT_TRUE(m.message()->endsWith(QStringLiteral(" b1.bin changed or is gone, so its other copies were kept.")))
        << m.message()->toStdString();
    // Announced once, already with its Undo.
    EXPECT_EQ(undoOnEachAnnouncement, std::vector<bool>{true});
    EXPECT_TRUE(m.messageOffersUndo());
    ASSERT_EQ(m.lastBatch().size(), 1u);
    EXPECT_EQ(m.lastBatch()[0].original, copyA);
    EXPECT_FALSE(test::exists(copyA));
    EXPECT_TRUE(test::exists(keptA) && test::exists(keptB) && test::exists(copyB));

    // Another message (a refusal) carries no Undo, even with the batch still undoable.
    m.setMessage(QStringLiteral("Something else."));
    EXPECT_FALSE(m.messageOffersUndo());
    m.setMessage(std::nullopt);

    // Undo still works after the batch's message was replaced and cleared.
    ASSERT_TRUE(await([&](auto done) { m.undoLastBatch(done); }));
    EXPECT_EQ(m.message(), QStringLiteral("Put back 1 item from the Trash."));
    EXPECT_FALSE(m.messageOffersUndo());
    EXPECT_EQ(findListing(home + "/work"), before);
    EXPECT_EQ(test::readFile(copyA), std::string(1'100'000, 'a'));
}

// Undo clicked twice while the first undo still runs: the second click only finishes, with no
// effect. One record is undone, the tree returns to its earlier listing, and every announcement
// after the click shows the put-back text without Undo.
TEST_F(ExplorerModelTest, UndoIsAnnouncedOnceAndASecondClickWhileItRunsChangesNothing) {
    const std::string file = tree.writeSize("home/work/a/one.bin", 200'000, 'o');
    auto& m = makeModel();
    ASSERT_TRUE(await([&](auto done) { m.buildIndexIfNeeded(done); }));
    const auto before = findListing(home + "/work");
    ASSERT_TRUE(m.stage(file, 200'000, QStringLiteral("Find")));
    ASSERT_TRUE(await([&](auto done) { m.cleanQueue(done); }));
    ASSERT_TRUE(m.messageOffersUndo());
    ASSERT_FALSE(test::exists(file));

    // What a toast would show on each announcement: the message and whether it has Undo.
    std::vector<std::pair<QString, bool>> shown;
    // Notes what is shown on each announcement: the current message, or empty if none, and whether
    // it offers Undo.
    const auto note = [&] { shown.emplace_back(m.message().value_or(QString()), m.messageOffersUndo()); };
    QObject::connect(&m, &ExplorerModel::messageChanged, &m, note);
    // Also listening to lastBatchChanged catches an announcement made when the batch changes
    // without a new message.
    QObject::connect(&m, &ExplorerModel::lastBatchChanged, &m, note);

    // Undo clicked twice before the first one ends.
    int finished = 0;
    m.undoLastBatch([&] { ++finished; });
    m.undoLastBatch([&] { ++finished; });
    // Both continuations are called, the second click's as well.
    ASSERT_TRUE(runUntil([&] { return finished == 2; }));
    // Waits for the catch-up after the put-back, so the listing is checked against a settled
    // index.
    ASSERT_TRUE(runUntil([&] { return !m.isIndexing(); }));

    EXPECT_EQ(m.message(), QStringLiteral("Put back 1 item from the Trash."));
    EXPECT_EQ(findListing(home + "/work"), before);
    EXPECT_EQ(test::readFile(file), std::string(200'000, 'o'));
    EXPECT_EQ(undoneRecords.size(), 1u);
    // The batch's own text never came back without its Undo.
    ASSERT_FALSE(shown.empty());
    for (const auto& [text, undo] : shown) {
        EXPECT_EQ(text, QStringLiteral("Put back 1 item from the Trash.")) << text.toStdString();
        EXPECT_FALSE(undo);
    }
}

// Undo of one batch ends after another batch has ended: the later batch stays the one
// to undo, and only the undone batch's history record goes.
TEST_F(ExplorerModelTest, UndoEndingAfterANewerBatchLeavesThatBatchAndItsRecord) {
    const std::string first = tree.writeSize("home/work/a/one.bin", 200'000, 'o');
    const std::string second = tree.writeSize("home/work/b/two.bin", 300'000, 't');
    auto& m = makeModel();
    ASSERT_TRUE(await([&](auto done) { m.buildIndexIfNeeded(done); }));
    ASSERT_TRUE(m.stage(first, 200'000, QStringLiteral("Find")));
    ASSERT_TRUE(await([&](auto done) { m.cleanQueue(done); }));
    ASSERT_EQ(m.lastBatchRecord()->date, Date::fromReference(1001));

    // One pool thread, held until both jobs wait for it: the second batch's move runs
    // and is applied before the Undo's putting back.
    QThreadPool* pool = QThreadPool::globalInstance();
    // Saved so it can be restored before the asserts below.
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    std::atomic<bool> release = false;
    // Holds the single pool thread, sleeping 1 ms between checks, until both jobs are queued
    // behind it.
    pool->start([&release] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    ASSERT_TRUE(m.stage(second, 300'000, QStringLiteral("Find")));
    bool cleaned = false;
    bool undone = false;
    m.cleanQueue([&] { cleaned = true; });
    // Queued after the clean, so with one thread it runs after the move.
    m.undoLastBatch([&] { undone = true; });
    release = true;
    const bool finished = runUntil([&] { return cleaned && undone; });
    // Restored before the assert, so a failure does not leave later tests with a one-thread pool.
    pool->setMaxThreadCount(threads);
    ASSERT_TRUE(finished);

    EXPECT_TRUE(test::exists(first));
    EXPECT_FALSE(test::exists(second));
    EXPECT_EQ(undoneRecords, std::vector<Date>{Date::fromReference(1001)});
    ASSERT_EQ(m.lastBatch().size(), 1u);
    EXPECT_EQ(m.lastBatch()[0].original, second);
    ASSERT_TRUE(m.lastBatchRecord().has_value());
    EXPECT_EQ(m.lastBatchRecord()->date, Date::fromReference(1002));
    ASSERT_TRUE(await([&](auto done) { m.undoLastBatch(done); }));
    EXPECT_TRUE(test::exists(second));
    EXPECT_EQ(undoneRecords, (std::vector<Date>{Date::fromReference(1001), Date::fromReference(1002)}));
}

// ---- The watch limit ----------------------------------------------------------------------------

// Run by the next test in a user namespace of its own, where the watch limit is lowered
// without touching the machine's.
TEST_F(ExplorerModelTest, DISABLED_PastTheWatchLimitInANamespace) {
    // Writes the namespace's limit to 6; an ASSERT, since nothing below means anything if the
    // write failed.
    ASSERT_TRUE(test::writeWhole("/proc/sys/user/max_inotify_watches", "6"));
    for (int i = 0; i < 14; ++i) tree.writeSize("home/work/f" + std::to_string(i) + "/file.bin", 20'000);
    // Same value as SetUp already stored, so no live timer runs while the window is away.
    settings->setValue(QStringLiteral("backgroundUpdateInterval"), 0);
    auto& m = makeModel(true);
    std::vector<QString> messages;
    QObject::connect(&m, &ExplorerModel::messageChanged, &m, [&] {
        if (m.message()) messages.push_back(*m.message());
    });
    ASSERT_TRUE(await([&](auto done) { m.buildIndexIfNeeded(done); }));
    ASSERT_TRUE(runUntil([&] { return !messages.empty(); }, patience));
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral(
                            "Live updates cover only part of ~: the system's limit of file watches (6) was "
                            "reached. The rest is brought up to date at each Rescan and every few minutes; "
                            "raising fs.inotify.max_user_watches puts all of it in view.")});
    EXPECT_TRUE(m.hasOutOfViewTimer());
    const std::optional<Date> firstScan = m.scanStarted();
    ASSERT_TRUE(firstScan.has_value());

    // The home folder itself is in view: a folder made there arrives as a live update.
    tree.writeSize("home/fresh/new.bin", 30'000);
    // The index may still be null while live updates run, hence the check before size.
    ASSERT_TRUE(runUntil([&] { return m.index() && m.index()->size(home + "/fresh") > 0; }, patience));
    // Changes where no watch reached wait for the next Rescan: a catch-up reads only what
    // the watches saw, and neither walks those folders nor scans the tree again.
    for (int i = 0; i < 14; ++i) tree.write("home/work/f" + std::to_string(i) + "/more.txt", "x");
    // The watches report in the order things happened: once a folder made in the home
    // after those writes has arrived, whatever the watches saw of them has arrived too.
    tree.writeSize("home/later/new.bin", 30'000);
    // The later folder arrives only after the writes in the fourteen folders were reported.
    ASSERT_TRUE(runUntil([&] { return m.index()->size(home + "/later") > 0; }, patience));
    ASSERT_TRUE(await([&](auto done) { m.refreshIndex(done); }));
    int caughtUp = 0;
    for (int i = 0; i < 14; ++i) {
        if (m.index()->details(home + "/work/f" + std::to_string(i) + "/more.txt")) ++caughtUp;
    }
    EXPECT_LT(caughtUp, 14);  // six watches cannot see all fourteen folders
    ASSERT_TRUE(await([&](auto done) { m.rescan(done); }));
    for (int i = 0; i < 14; ++i) {
        EXPECT_TRUE(m.index()->details(home + "/work/f" + std::to_string(i) + "/more.txt").has_value()) << i;
    }
    // Neither the catch-up nor the Rescan started a new full scan.
    EXPECT_EQ(m.scanStarted(), firstScan);
    EXPECT_EQ(scans.size(), 1u);

    // What the model moves itself is read again, watched or not.
    for (int i = 0; i < 14; ++i) {
        ASSERT_TRUE(m.stage(home + "/work/f" + std::to_string(i) + "/file.bin", 20'000, QStringLiteral("Find")));
    }
    ASSERT_TRUE(await([&](auto done) { m.cleanQueue(done); }));
    ASSERT_EQ(m.lastBatch().size(), 14u);
    for (int i = 0; i < 14; ++i) {
        // After the batch, none of the moved files are left in the index, watched folder or not.
        EXPECT_FALSE(m.index()->details(home + "/work/f" + std::to_string(i) + "/file.bin").has_value()) << i;
    }
    ASSERT_TRUE(await([&](auto done) { m.undoLastBatch(done); }));
    for (int i = 0; i < 14; ++i) {
        EXPECT_TRUE(m.index()->details(home + "/work/f" + std::to_string(i) + "/file.bin").has_value()) << i;
    }
    EXPECT_EQ(m.scanStarted(), firstScan);
    EXPECT_EQ(messages.size(), 3u);  // the limit once, then the batch and its undo
}

// Runs this same test binary again inside `unshare -r`, with only the disabled namespace test
// selected. The test is skipped where user namespaces cannot be made, and passes only if the child
// exits with status 0 and gtest reports one passed test.
TEST_F(ExplorerModelTest, PastTheWatchLimitLiveUpdatesGoOnWithoutAnotherFullScan) {
    if (test::run({"unshare", "-r", "true"}).status != 0) GTEST_SKIP() << "no user namespaces here";
    // The path of the running binary, read from its /proc link.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const auto child = test::run({"unshare", "-r", self, "--gtest_also_run_disabled_tests",
                                  "--gtest_filter=ExplorerModelTest.DISABLED_PastTheWatchLimitInANamespace"});
    EXPECT_EQ(child.status, 0) << child.output;
    EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
}

// Past the watch limit (the model's own, standing in for the system's) a catch-up lists only
// what the watches saw and what the model moved itself; the folders out of view are walked
// at a Rescan and by the background pass.
TEST_F(ExplorerModelTest, PastTheWatchLimitACatchUpListsOnlyWhatWasSeenOrMovedAndARescanWalksTheRest) {
    // Two watches: the home and "wide"; every folder inside "wide" is out of view, more
    // of them than a catch-up may list (lowered, to keep the tree small). The Trash lies
    // out of view too.
    catchUpFolderLimit = 20;
    const int count = 30;
    for (int i = 0; i < count; ++i) tree.mkdir("home/wide/f" + std::to_string(i));
    tree.writeSize("home/wide/f7/old.bin", 20'000);
    // XDG_DATA_HOME points the Trash inside wide, and both Trash folders are made beforehand, so
    // the Trash is out of view too.
    environment.set("XDG_DATA_HOME", tree.mkdir("home/wide/data-home"));
    tree.mkdir("home/wide/data-home/Trash/files");
    tree.mkdir("home/wide/data-home/Trash/info");
    watchLimit = 2;
    auto& m = makeModel();
    std::vector<QString> messages;
    QObject::connect(&m, &ExplorerModel::messageChanged, &m, [&] {
        if (m.message()) messages.push_back(*m.message());
    });
    ASSERT_TRUE(await([&](auto done) { m.buildIndexIfNeeded(done); }));
    // The limit message is sent some time after the build, so it is waited for.
    ASSERT_TRUE(runUntil([&] { return !messages.empty(); }, patience));
    EXPECT_EQ(messages.front(), QStringLiteral("Live updates cover only part of ~: the system's limit of file "
                                               "watches (2) was reached. The rest is brought up to date at each "
                                               "Rescan and every few minutes; raising fs.inotify.max_user_watches "
                                               "puts all of it in view."));
    const auto details = [&](const std::string& relative) { return m.index()->details(home + "/" + relative); };

    tree.write("home/top.txt", "x");
    tree.write("home/wide/f1/unseen.txt", "x");
    ASSERT_TRUE(await([&](auto done) { m.refreshIndex(done); }));
    // top.txt sits in the watched home, so one folder changed; the write in f1 was not seen.
    EXPECT_TRUE(m.indexStatus()->startsWith(QStringLiteral("Up to date · 1 folder changed · ")))
        << m.indexStatus()->toStdString();
    EXPECT_TRUE(details("top.txt").has_value());
    EXPECT_FALSE(details("wide/f1/unseen.txt").has_value());
    EXPECT_EQ(scans.size(), 1u);

    // The model's own move reaches the index through the folders it changed: the item's
    // and the Trash's two.
    ASSERT_TRUE(m.stage(home + "/wide/f7/old.bin", 20'000, QStringLiteral("Find")));
    ASSERT_TRUE(await([&](auto done) { m.cleanQueue(done); }));
    ASSERT_EQ(m.lastBatch().size(), 1u);
    const std::string trashed = m.lastBatch().front().trashed;
    // Three folders changed: f7, the one the item left, and the Trash's two folders it entered.
    EXPECT_TRUE(m.indexStatus()->startsWith(QStringLiteral("Up to date · 3 folders changed · ")))
        << m.indexStatus()->toStdString();
    EXPECT_FALSE(details("wide/f7/old.bin").has_value());
    // The index now holds the item at its place in the Trash.
    EXPECT_TRUE(m.index()->details(trashed).has_value()) << trashed;
    EXPECT_FALSE(details("wide/f1/unseen.txt").has_value());
    ASSERT_TRUE(await([&](auto done) { m.undoLastBatch(done); }));
    // The undo changes the same three folders the other way.
    EXPECT_TRUE(m.indexStatus()->startsWith(QStringLiteral("Up to date · 3 folders changed · ")))
        << m.indexStatus()->toStdString();
    EXPECT_TRUE(details("wide/f7/old.bin").has_value());
    EXPECT_FALSE(m.index()->details(trashed).has_value());
    EXPECT_FALSE(details("wide/f1/unseen.txt").has_value());
    EXPECT_EQ(scans.size(), 1u);

    // A Rescan walks what lies out of view; still no full scan.
    tree.write("home/wide/f" + std::to_string(count - 1) + "/unseen.txt", "x");
    // The Rescan walks the folders out of view, finding both unseen files with no second full
    // scan.
    ASSERT_TRUE(await([&](auto done) { m.rescan(done); }));
    EXPECT_TRUE(details("wide/f1/unseen.txt").has_value());
    EXPECT_TRUE(details("wide/f" + std::to_string(count - 1) + "/unseen.txt").has_value());
    EXPECT_EQ(scans.size(), 1u);
}

// The Apps page's move of leftovers is Korvane's own too: past the watch limit, the catch-up
// that follows it reads the folders it changed, out of view as they are.
TEST_F(ExplorerModelTest, PastTheWatchLimitAMoveOfLeftoversReachesTheIndex) {
    // Two watches: the home and "wide"; the cache and the Trash lie out of view inside it.
    environment.set("XDG_CACHE_HOME", tree.mkdir("home/wide/cache"));
    environment.set("XDG_DATA_HOME", tree.mkdir("home/wide/data-home"));
    tree.mkdir("home/wide/data-home/Trash/files");
    tree.mkdir("home/wide/data-home/Trash/info");
    tree.writeSize("home/wide/cache/kept/baseline.bin", 1'000'000);
    const std::string leftover = home + "/wide/cache/org.gone.Game";
    tree.writeSize("home/wide/cache/org.gone.Game/blobs/big.bin", 60'000'000);
    watchLimit = 2;
    auto& m = makeModel();
    ASSERT_TRUE(await([&](auto done) { m.buildIndexIfNeeded(done); }));
    // Past the limit, the model starts a timer for the folders out of view; its presence shows the
    // limit was reached.
    ASSERT_TRUE(runUntil([&] { return m.hasOutOfViewTimer(); }, patience));
    const std::int64_t before = m.index()->size(home + "/wide/cache");
    // Baseline 1,000,000 plus leftover 60,000,000 bytes.
    ASSERT_GE(before, 61'000'000);

    AppsModel& apps = m.apps();
    // Loads in the background; the next line waits for it.
    apps.loadLeftovers();
    ASSERT_TRUE(runUntil([&] { return !apps.isLoadingLeftovers(); }, patience));
    ASSERT_EQ(apps.leftovers().size(), 1u);
    ASSERT_EQ(apps.leftovers().front().url, leftover);
    apps.setLeftoverSelection({leftover});
    bool finished = false;
    QObject::connect(&apps, &AppsModel::actionFinished, &m, [&] { finished = true; });
    apps.trashSelectedLeftovers();
    ASSERT_TRUE(runUntil([&] { return finished; }, patience));
    ASSERT_FALSE(test::exists(leftover));
    // The catch-up the move started, then one more, as the next refresh would run it.
    ASSERT_TRUE(runUntil([&] { return !m.isIndexing(); }, patience));
    // One more refresh on top of the catch-up the move started, as a later refresh would run it.
    ASSERT_TRUE(await([&](auto done) { m.refreshIndex(done); }));
    EXPECT_FALSE(m.index()->details(leftover).has_value());
    EXPECT_EQ(m.index()->size(leftover), 0);
    // Only the 1,000,000-byte baseline remains, well under 2,000,000.
    EXPECT_LT(m.index()->size(home + "/wide/cache"), 2'000'000);
    EXPECT_EQ(scans.size(), 1u);
}

// Past the limit, a repeating timer runs the background pass over folders out of view. With the
// background interval at 0 and the window away, its ticks start nothing; once the interval is set
// to 60 the pass finds the unseen file, and a scope switch stops the timer along with the watcher.
TEST_F(ExplorerModelTest, PastTheWatchLimitTheBackgroundPassFindsWhatChangedOutOfView) {
    for (int i = 0; i < 6; ++i) tree.mkdir("home/wide/f" + std::to_string(i));
    watchLimit = 2;
    // 0.05 seconds, which the timer holds as 50 ms, matched below.
    outOfViewInterval = 0.05;
    auto& m = makeModel();
    ASSERT_TRUE(await([&](auto done) { m.buildIndexIfNeeded(done); }));
    ASSERT_TRUE(runUntil([&] { return m.hasOutOfViewTimer(); }));
    tree.write("home/wide/f3/unseen.txt", "x");

    // With the window away and background updates turned off, the pass stays away too: the
    // timer that would start it ticks, and what a tick started is through once the pool is.
    QTimer* pass = nullptr;
    // Only direct child timers; the pass timer is the active, repeating one at 50 ms.
    for (QTimer* timer : m.findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
        if (timer->isActive() && !timer->isSingleShot() && timer->interval() == 50) pass = timer;
    }
    ASSERT_NE(pass, nullptr);
    QSignalSpy ticks(pass, &QTimer::timeout);
    ASSERT_TRUE(runUntil([&] { return ticks.count() >= 3; }));
    // Settling makes sure anything a tick started has ended before the index is checked.
    settle();
    EXPECT_FALSE(m.index()->details(home + "/wide/f3/unseen.txt").has_value());

    // Changing the setting is enough for the running model to let the pass work; no call to the
    // model is made.
    settings->setValue(QStringLiteral("backgroundUpdateInterval"), 60);
    ASSERT_TRUE(runUntil([&] { return m.index()->details(home + "/wide/f3/unseen.txt").has_value(); }));
    EXPECT_EQ(scans.size(), 1u);
    // A switch to another scope stops the pass with the watcher.
    ASSERT_TRUE(await([&](auto done) { m.setScope(ScanScope::volume(tree.mkdir("elsewhere")), done); }));
    EXPECT_FALSE(m.hasOutOfViewTimer());
}

// ---- Archiving ----------------------------------------------------------------------------------

TEST_F(ExplorerModelTest, ArchivingCopiesToAnotherFileSystemAndRefusesTheHomeDisk) {
    struct stat shm {};
    struct stat var {};
    // Compares device numbers: if /dev/shm is on the same device as the home, there is no second
    // file system to archive to.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(home.c_str(), &var) != 0 || shm.st_dev == var.st_dev) {
        GTEST_SKIP() << "/dev/shm is not a file system of its own here";
    }
    TempTree other("/dev/shm");
    const std::string destination = other.mkdir("Backup");
    const std::string one = tree.writeSize("home/work/arch/one.bin", 100'000);
    const std::string two = tree.writeSize("home/work/arch/two.bin", 200'000);

    {
        // The chooser answers with a folder inside the home, so the destination is on the same
        // disk as the items.
        auto& m = makeModel(false, home + "/work");
        ASSERT_TRUE(await([&](auto done) { m.archive({one, two}, done); }));
        EXPECT_EQ(m.message(), QStringLiteral("That folder is on this computer's own disk, so moving there wouldn't "
                                              "free any space. Choose an external or network drive."));
        EXPECT_TRUE(test::exists(one) && test::exists(two));
        EXPECT_TRUE(records.empty());
    }

    // Replaces the first model; the chooser now answers with the Backup folder on the other file
    // system.
    auto& m = makeModel(false, destination);
    ASSERT_TRUE(await([&](auto done) { m.buildIndexIfNeeded(done); }));
    ASSERT_TRUE(await([&](auto done) { m.archive({}, done); }));
    // The single message comes from the first model's call; the empty list asked nothing.
    EXPECT_EQ(chooserMessages.size(), 1u);  // an empty list shows no chooser
    // An undoable batch before the archive: archiving leaves nothing to undo.
    tree.writeSize("home/work/d/x.bin", 10'000);
    ASSERT_TRUE(m.stage(home + "/work/d/x.bin", 10'000, QStringLiteral("Find")));
    ASSERT_TRUE(await([&](auto done) { m.cleanQueue(done); }));
    ASSERT_EQ(m.lastBatch().size(), 1u);
    // Cleared so that the archive's record is the only one checked below.
    records.clear();

    // two.bin is also listed for cleanup; after archiving, the list is expected to be empty.
    ASSERT_TRUE(m.stage(two, 200'000, QStringLiteral("Find")));
    ASSERT_TRUE(await([&](auto done) { m.archive({one, two}, done); }));
    EXPECT_EQ(chooserMessages.back(), QStringLiteral("Choose a folder on another drive. Copies keep their place under "
                                                     "\"Korvane Archive/<date>\"."));
    ASSERT_TRUE(m.message().has_value());
    EXPECT_TRUE(m.message()->startsWith(QStringLiteral("Copied 2 items to Backup and moved the originals (")))
        << m.message()->toStdString();
    EXPECT_TRUE(
        m.message()->endsWith(QStringLiteral(") to the Trash; that space comes back when you empty the Trash.")));
    // Copies keep their path relative to the home: home/work/arch/one.bin lands at
    // <day>/work/arch/one.bin.
    const std::string day = destination + "/Korvane Archive/" + Archiver::dayFolderName(Date::now());
    EXPECT_EQ(test::readFile(day + "/work/arch/one.bin").size(), 100'000u);
    EXPECT_EQ(test::readFile(day + "/work/arch/two.bin").size(), 200'000u);
    EXPECT_FALSE(test::exists(one) || test::exists(two));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].name, QStringLiteral("Archived to Backup"));
    // The undoable cleanup batch made above is gone after the archive.
    EXPECT_TRUE(m.lastBatch().empty());
    EXPECT_FALSE(m.lastBatchRecord().has_value());
    EXPECT_TRUE(m.queue().items.empty());
}

}  // namespace
}  // namespace korvane
