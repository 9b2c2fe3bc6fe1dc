// The main model over real engines on a temporary home.

#include "app/app_model.h"

#include <QSignalSpy>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>

#include "app/app_settings.h"
#include "app_model_fixture.h"
#include "cleanup/byte_format.h"
#include "cleanup/store.h"
#include "explorer/scan_scope.h"
#include "index/disk_index.h"
#include "index/file_changes.h"
#include "support/background.h"
#include "support/patience.h"
#include "support/process.h"
#include "ui/run_until.h"

namespace korvane::test {
namespace {

// Runs find over the folder and prints, for each entry below it, its path relative to the folder,
// its size in bytes and its type letter, one per line. Two equal listings mean the same names came
// back with the same sizes and kinds.
std::string listing(const std::string& folder) {
    return run({"find", folder, "-printf", "%P %s %y\n"}).output;
}

// Test fixture that adds cache-building to AppModelFixture. Each test builds its model with
// makeModel, which the fixture keeps in owned, and drives the model's asynchronous calls with
// await until their done callback runs.
class AppModelTest : public AppModelFixture {
protected:
    // Two cache categories the catalog knows on Linux: npm's cache and pip's.
    void makeCaches() {
        // The npm files add up to 3,000,000 bytes, which the rescan test checks as a lower bound.
        // The pip file's 1,500,000 bytes is the least the Trash must hold after pip is cleaned.
        tree.writeSize("home/.npm/_cacache/index-v5/a", 2'000'000);
        tree.writeSize("home/.npm/_cacache/content-v2/b", 1'000'000);
        tree.writeSize("home/.cache/pip/http/c", 1'500'000);
    }
};

// With empty settings, every getter returns its built-in default. The status is the disk figure
// the fixture supplies, and the explorer is told to keep the menu bar stats off.
TEST_F(AppModelTest, StartsWithTheDefaultsAndReadsTheDiskOnce) {
    AppModel& model = makeModel();
    EXPECT_EQ(model.thresholdGB(), 15);
    EXPECT_FALSE(model.autoCleanEnabled());
    EXPECT_TRUE(model.showSystemStats());
    EXPECT_FALSE(model.menuBarCPU() || model.menuBarMemory() || model.menuBarNetwork());
    EXPECT_EQ(model.appearance(), "system");
    // An empty optional here means no snooze is stored.
    EXPECT_FALSE(model.accessNudgeSnoozedUntil());
    EXPECT_EQ(model.status(), disk);
    EXPECT_EQ(model.diskAccess(), AppModel::DiskAccess::granted);
    // AppModel::current points at the model that was built most recently.
    EXPECT_EQ(AppModel::current(), &model);
    EXPECT_FALSE(explorer->menuBarStats);
    // Nothing was written back for the values read at start.
    EXPECT_FALSE(settings->contains("thresholdGB"));
}

// Each case stores one raw value, builds a fresh model and checks what the getter makes of it. For
// example, a threshold of 0, of -3 or of "lots" falls back to 15, while 1 and 200 are kept as
// given. A boolean stored as "maybe" leaves the default of true, and an appearance is taken as
// stored, even when it is empty.
TEST_F(AppModelTest, SettingsReadByTheirOwnRules) {
    struct Case {
        const char* key;
        QVariant stored;
        std::function<bool(const AppModel&)> check;
    };
    const std::vector<Case> cases = {
        {"thresholdGB", 0, [](const AppModel& m) { return m.thresholdGB() == 15; }},
        {"thresholdGB", -3, [](const AppModel& m) { return m.thresholdGB() == 15; }},
        {"thresholdGB", 1, [](const AppModel& m) { return m.thresholdGB() == 1; }},
        {"thresholdGB", 200, [](const AppModel& m) { return m.thresholdGB() == 200; }},
        {"thresholdGB", "lots", [](const AppModel& m) { return m.thresholdGB() == 15; }},
        {"showSystemStats", false, [](const AppModel& m) { return !m.showSystemStats(); }},
        {"showSystemStats", "maybe", [](const AppModel& m) { return m.showSystemStats(); }},
        {"appearance", "Dark", [](const AppModel& m) { return m.appearance() == "Dark"; }},
        {"appearance", "", [](const AppModel& m) { return m.appearance() == ""; }},
        {"accessNudgeSnoozedUntil", "soon", [](const AppModel& m) { return !m.accessNudgeSnoozedUntil(); }},
    };
    for (const auto& entry : cases) {
        settings->setValue(entry.key, entry.stored);
        makeModel();
        // The failure message names the key and the stored value, so a failing case can be told
        // apart from the others.
        EXPECT_TRUE(entry.check(*owned)) << entry.key << " = " << entry.stored.toString().toStdString();
        // The model is destroyed and the key removed before the next case, so each case reads its
        // settings afresh, with only its own key set.
        owned.reset();
        settings->remove(entry.key);
    }
}

// Gigabytes convert at 1,000,000,000 bytes each and saturate instead of wrapping: 5 becomes
// 5,000,000,000, while 9,223,372,037 GB is just above the int64 maximum of about 9.223e18 bytes
// and clamps to it. The negative value clamps to the minimum in the same way.
TEST_F(AppModelTest, GigabytesFromOutsideNeverOverflow) {
    settings->setValue("thresholdGB", static_cast<qlonglong>(std::numeric_limits<std::int64_t>::max()));
    AppModel& model = makeModel();
    EXPECT_EQ(model.thresholdBytes(), std::numeric_limits<std::int64_t>::max());
    // A threshold at the int64 maximum is above any free space, so the level is critical.
    EXPECT_EQ(model.level(), DiskLevel::critical);
    EXPECT_EQ(AppSettings::gigabytesToBytes(9'223'372'037), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(AppSettings::gigabytesToBytes(-9'223'372'037), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(AppSettings::gigabytesToBytes(5), 5'000'000'000);
    // Plans asked for with extreme byte targets must not overflow. With nothing scanned on the
    // temporary home, both plans come out empty.
    model.makePlan(std::numeric_limits<std::int64_t>::max());
    model.makePlan(std::numeric_limits<std::int64_t>::min());
    EXPECT_TRUE(model.plan().empty());
}

// One rescan fills the rows in catalog order, so npm comes before pip. It also passes the
// reclaimable total to the explorer, measures the Trash and appends a scan record to the history.
TEST_F(AppModelTest, RescanBuildsTheRowsInCatalogOrderAndRecordsTheScan) {
    makeCaches();
    AppModel& model = makeModel();
    // The spy counts each change of the scanning flag, one when the scan starts and one when it
    // ends, so a single rescan gives 2.
    QSignalSpy scanning(&model, &AppModel::scanningChanged);
    // await runs the event loop until the model calls done, which turns the callback-style call
    // into one the test can wait on.
    await([&](auto done) { model.rescan(done); });
    ASSERT_TRUE(row("npm") && row("pip"));
    const auto npmAt = std::find_if(model.rows().begin(), model.rows().end(), [](auto& r) { return r.id() == "npm"; });
    const auto pipAt = std::find_if(model.rows().begin(), model.rows().end(), [](auto& r) { return r.id() == "pip"; });
    EXPECT_LT(npmAt, pipAt);
    EXPECT_GE(*row("npm")->bytes, 3'000'000);
    EXPECT_EQ(scanning.count(), 2);
    EXPECT_FALSE(model.isScanning());
    // The explorer's safeToClear must match the model's own reclaimable figure after the scan.
    EXPECT_EQ(explorer->safeToClear, model.reclaimable());
    ASSERT_FALSE(model.history().empty());
    EXPECT_TRUE(model.history().back().name.starts_with("Scanned home folder · "));
    EXPECT_TRUE(model.trashBytes().has_value());
    // A second rescan right after adds no second scan record.
    const auto records = model.history().size();
    await([&](auto done) { model.rescan(done); });
    EXPECT_EQ(model.history().size(), records);
}

// The batch names npm twice. It must queue each id once, clean one row at a time and write one
// cleanup record for each distinct id.
TEST_F(AppModelTest, BatchCleansOneRowAfterAnother) {
    makeCaches();
    AppModel& model = makeModel();
    await([&](auto done) { model.rescan(done); });
    int mostCleaning = 0;
    std::vector<std::set<std::string>> queued;
    // Each rowsChanged sample keeps the highest count of rows marked as cleaning at once. A final
    // value of 1 shows that the rows never overlapped.
    QObject::connect(&model, &AppModel::rowsChanged, [&] {
        mostCleaning = std::max<int>(
            mostCleaning, static_cast<int>(std::count_if(model.rows().begin(), model.rows().end(),
                                                         [](const CategoryRow& r) { return r.isCleaning; })));
    });
    // Every change to the queue is copied, so the order of the waiting sets can be checked
    // afterwards: first npm and pip, then pip alone, then none.
    QObject::connect(&model, &AppModel::queuedCleansChanged, [&] { queued.push_back(model.queuedCleans()); });
    await([&](auto done) { model.cleanBatch({"npm", "pip", "npm"}, CleanMode::moveToTrash, done); });
    ASSERT_GE(queued.size(), 3u);
    EXPECT_EQ(queued[0], (std::set<std::string>{"npm", "pip"}));  // both wait at once
    EXPECT_EQ(queued[1], (std::set<std::string>{"pip"}));
    EXPECT_TRUE(queued.back().empty());
    EXPECT_EQ(mostCleaning, 1);
    EXPECT_TRUE(row("npm")->trashed);
    EXPECT_TRUE(row("npm")->message->starts_with("Moved "));
    EXPECT_FALSE(exists(tree / "home/.npm/_cacache/index-v5/a"));
    int cleanRecords = 0;
    // Only records of kind cleanup are counted, which leaves the scan record out. Two records
    // means the duplicate npm did not clean a second time.
    for (const auto& record : model.history()) cleanRecords += record.kind() == CleanSource::cleanup;
    EXPECT_EQ(cleanRecords, 2);
}

// A round trip of clean and then undo must restore the npm tree exactly, as find sees it. It must
// also restore the row's measured size and drop the clean's history record.
TEST_F(AppModelTest, UndoPutsTheFilesBackAsTheyWere) {
    makeCaches();
    AppModel& model = makeModel();
    await([&](auto done) { model.rescan(done); });
    const std::string before = listing(tree / "home/.npm");
    const auto bytes = *row("npm")->bytes;
    await([&](auto done) { model.clean("npm", CleanMode::moveToTrash, done); });
    EXPECT_NE(listing(tree / "home/.npm"), before);
    ASSERT_FALSE(row("npm")->undoItems.empty());
    const auto records = model.history().size();
    await([&](auto done) { model.undo("npm", done); });
    EXPECT_EQ(listing(tree / "home/.npm"), before);
    EXPECT_EQ(*row("npm")->bytes, bytes);
    EXPECT_EQ(*row("npm")->message, "Put back 1 item from the Trash.");
    // Undo removes the record the clean added, so the history is one entry shorter than it was
    // after the clean.
    EXPECT_EQ(model.history().size(), records - 1);
    // Nothing left to undo.
    await([&](auto done) { model.undo("npm", done); });
    EXPECT_EQ(listing(tree / "home/.npm"), before);
}

// Linux names are bytes: with the Trash in a folder whose name is Latin-1, not UTF-8,
// the clean's record still reaches the history with the exact Trash paths, counts as
// waiting in the Trash, and Undo puts the files back and removes it.
TEST_F(AppModelTest, ACleanIntoATrashWhosePathIsNotUtf8IsRecordedAndUndone) {
    // XDG_DATA_HOME decides where the Trash lives, so the trashed files go under a folder whose
    // name contains the raw byte 0xE9.
    environment.set("XDG_DATA_HOME", tree / "home/.local/caf\xe9");
    makeCaches();
    AppModel& model = makeModel();
    await([&](auto done) { model.rescan(done); });
    const std::string before = listing(tree / "home/.npm");
    const auto records = model.history().size();
    await([&](auto done) { model.clean("npm", CleanMode::moveToTrash, done); });
    ASSERT_EQ(row("npm")->undoItems.size(), 1u);
    const std::string trashed = row("npm")->undoItems[0].trashed;
    // rfind with a start position of 0 is a starts-with check on the raw bytes. It shows that the
    // path was kept byte for byte, without being converted to UTF-8.
    EXPECT_EQ(trashed.rfind(tree / "home/.local/caf\xe9/Trash/files/", 0), 0u) << trashed;
    ASSERT_EQ(model.history().size(), records + 1);
    const CleanRecord& record = model.history().back();
    EXPECT_TRUE(record.trashed);
    // The record must hold the exact trashed path, and the row's undoRecordDate must equal the
    // record's date. That date is what links an undo to the record it removes.
    EXPECT_EQ(record.trashedPaths, std::vector<std::string>{trashed});
    EXPECT_EQ(row("npm")->undoRecordDate, record.date);
    EXPECT_GE(model.inTrashBytes(), 2'000'000) << "still waiting in the Trash after the Trash was measured";

    await([&](auto done) { model.undo("npm", done); });
    EXPECT_EQ(listing(tree / "home/.npm"), before);
    EXPECT_EQ(*row("npm")->message, "Put back 1 item from the Trash.");
    EXPECT_EQ(model.history().size(), records);
    // A new Store read from the data folder shows that removing the record also reached the disk.
    EXPECT_EQ(Store(tree / "data").history().size(), records);
}

// What Changed follows cleans and undos at once, not only the next rescan: a cleaned
// cache must not stay listed as grown.
TEST_F(AppModelTest, WhatChangedFollowsACleanAndItsUndo) {
    // The baseline has npm at 1,000,000 bytes, so a 60,000,000-byte file makes it grow by at least
    // 59,000,000.
    const std::string npm = tree / "home/.npm";
    tree.writeSize("home/.npm/_cacache/content-v2/big", 60'000'000);
    storeBaseline({{npm, 1'000'000}});
    AppModel& model = makeModel();
    // Returns npm's delta when What Changed lists npm, or an empty optional when it does not.
    const auto npmChange = [&]() -> std::optional<std::int64_t> {
        for (const auto& change : model.changes()) {
            if (change.path == npm) return change.delta();
        }
        return std::nullopt;
    };
    await([&](auto done) { model.rescan(done); });
    ASSERT_TRUE(npmChange()) << "the grown cache is listed after the rescan";
    EXPECT_GE(*npmChange(), 59'000'000);
    // The comparison window starts 172,800 seconds (two days) before the fixture's clock. The
    // later checks show that a clean does not move it.
    EXPECT_EQ(model.changesSince(), now.adding(-2 * 86400.0));

    await([&](auto done) { model.clean("npm", CleanMode::moveToTrash, done); });
    // The clean's measurement runs in the background, so the test polls until npm drops out of the
    // list or the patience limit runs out.
    EXPECT_TRUE(runUntil([&] { return !npmChange(); }, patience)) << "still listed after the clean";
    EXPECT_EQ(model.changesSince(), now.adding(-2 * 86400.0));

    await([&](auto done) { model.undo("npm", done); });
    EXPECT_TRUE(runUntil([&] { return npmChange().has_value(); }, patience)) << "not listed again after the undo";
    // After the undo the 60 MB file is back, so npm's growth returns to at least 59,000,000.
    EXPECT_GE(npmChange().value_or(0), 59'000'000);

    // The next rescan has the last word, as before.
    await([&](auto done) { model.rescan(done); });
    EXPECT_GE(npmChange().value_or(0), 59'000'000);
}

// A folder cleaned first stays measured as cleaned while later cleans, batches and plans
// measure their own folders again; it is not listed as grown once more.
TEST_F(AppModelTest, WhatChangedKeepsEveryCleanedFolderCleaned) {
    // Each case cleans npm and then cleans pip a different way: a second clean, a batch that also
    // holds maven's 1,000-byte jar, or a plan. The measurement of that second clean must not bring
    // npm back into the list.
    struct Case {
        const char* what;
        std::function<void(AppModel&)> second;  // cleans pip after npm was cleaned
    };
    const std::vector<Case> cases = {
        {"two cleans",
         [](AppModel& model) { await([&](auto done) { model.clean("pip", CleanMode::moveToTrash, done); }); }},
        {"a batch",
         [](AppModel& model) {
             await([&](auto done) { model.cleanBatch({"pip", "maven"}, CleanMode::moveToTrash, done); });
         }},
        {"a plan",
         [](AppModel& model) {
             // With no byte target, the plan picks what the scan offers. It is then applied like a
             // user's plan.
             model.makePlan(std::nullopt);
             await([&](auto done) { model.applyPlan(done); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from scratch. The model, the data folder and the Trash are removed, so
        // history and snapshots from the previous case cannot change the outcome.
        owned.reset();
        std::filesystem::remove_all(tree / "data");
        std::filesystem::remove_all(tree / "home/.local/share/Trash");
        const std::string npm = tree / "home/.npm";
        const std::string pip = tree / "home/.cache/pip";
        tree.writeSize("home/.npm/_cacache/content-v2/big", 60'000'000);
        tree.writeSize("home/.cache/pip/http/big", 70'000'000);
        tree.writeSize("home/.m2/repository/lib.jar", 1'000);
        storeBaseline({{npm, 1'000'000}, {pip, 1'000'000}});
        AppModel& model = makeModel();
        const auto listed = [&](const std::string& path) { return listedAsGrown(model, path); };
        await([&](auto done) { model.rescan(done); });
        ASSERT_TRUE(listed(npm) && listed(pip));

        await([&](auto done) { model.clean("npm", CleanMode::moveToTrash, done); });
        ASSERT_TRUE(runUntil([&] { return !listed(npm); }, patience));
        c.second(model);
        ASSERT_TRUE(runUntil([&] { return !listed(pip); }, patience)) << "pip was cleaned";
        // A measurement that would list npm again has run, and been taken, once the pool is through.
        ASSERT_TRUE(settleBackground());
        EXPECT_FALSE(listed(npm)) << "npm was cleaned first and is listed as grown again";
        EXPECT_FALSE(listed(pip));
        // The explorer's recentChanges must mirror the model's list once everything has settled.
        EXPECT_EQ(explorer->recentChanges, model.changes());
    }
}

// The Explorer's scans and its own moves reach What Changed through its up-to-date index.
TEST_F(AppModelTest, WhatChangedFollowsTheExplorersUpToDateIndex) {
    // Against a 1,000,000-byte baseline, Videos (65 MB) has grown by 64 MB and Music (61 MB) by 60
    // MB. Both clear the thresholds checked after the rescan.
    const std::string videos = tree / "home/Videos";
    const std::string music = tree / "home/Music";
    tree.writeSize("home/Videos/a.mp4", 40'000'000);
    tree.writeSize("home/Videos/b.mp4", 25'000'000);
    tree.writeSize("home/Music/album.flac", 60'000'000);
    tree.writeSize("home/Music/kept.flac", 1'000'000);
    storeBaseline({{videos, 1'000'000}, {music, 1'000'000}});
    AppModel& model = makeModel();
    const auto changeOf = [&](const std::string& folder) -> std::optional<std::int64_t> {
        for (const auto& change : model.changes()) {
            if (change.path == folder) return change.delta();
        }
        return std::nullopt;
    };
    const auto videosChange = [&] { return changeOf(videos); };
    await([&](auto done) { model.rescan(done); });
    ASSERT_GE(videosChange().value_or(0), 60'000'000);
    ASSERT_GE(changeOf(music).value_or(0), 59'000'000);
    ASSERT_TRUE(explorer->callbacks.onHomeUpToDate);
    // Builds a new index of the home at this moment, skipping what the home scope skips and
    // stamped with the current change event ID. Handing it to onHomeUpToDate acts as the Explorer
    // reporting its index.
    const auto indexOfHome = [&] {
        return DiskIndex::build(tree / "home", 1'000'000, ScanScope::home().skipped(tree / "home"),
                                FileChanges::currentEventID());
    };

    std::filesystem::remove(videos + "/a.mp4");
    std::filesystem::remove(music + "/album.flac");
    // After the removals, only the index tells the model about them, because no clean or rescan
    // has run.
    explorer->callbacks.onHomeUpToDate(indexOfHome());
    EXPECT_TRUE(runUntil([&] { return !videosChange(); }, patience)) << "Videos now holds 25 MB: +24 MB is not listed";
    EXPECT_FALSE(changeOf(music)) << "Music holds 1 MB again";

    // A 50 MB file raises Videos to 75 MB, a growth of 74 MB over the baseline, which the poll
    // below waits for.
    tree.writeSize("home/Videos/c.mp4", 50'000'000);
    explorer->callbacks.onHomeUpToDate(indexOfHome());
    EXPECT_TRUE(runUntil([&] { return videosChange().value_or(0) >= 70'000'000; }, patience));
    EXPECT_EQ(model.changesSince(), now.adding(-2 * 86400.0));

    // A clean measured afterwards keeps what the index said of the other folders: Music
    // is not listed as grown again from the stored snapshot.
    std::filesystem::remove(videos + "/c.mp4");
    // Only Videos is measured again. The check on Music shows that the other folders keep the
    // index's figures and are not taken back from the stored snapshot.
    model.remeasureChanges(std::vector<std::string>{videos});
    EXPECT_TRUE(runUntil([&] { return !videosChange(); }, patience));
    EXPECT_FALSE(changeOf(music)) << "+" << changeOf(music).value_or(0);
}

// Earlier versions stored some folders as "/home/ann//Videos" or "/home/ann/Music/"; the
// same folder measured today is neither a folder that shrank nor a new one.
TEST_F(AppModelTest, WhatChangedMeetsFoldersStoredUnderAnOlderSpelling) {
    // The snapshot is written by hand with three older spellings: a double slash, a trailing slash
    // and a "./" segment. Videos is stored at the size it has today, Music at 1 MB and Pictures at
    // 70 MB, although Pictures no longer exists.
    const std::string home = tree / "home";
    tree.writeSize("home/Videos/film.mp4", 60'000'000);
    tree.writeSize("home/Music/album.flac", 55'000'000);
    tree.write("data/snapshots.json", "[{\"date\":" + std::to_string(now.adding(-2 * 86400.0).secondsSinceReference) +
                                          ",\"free\":" + std::to_string(disk->free) + ",\"folders\":{\"" + home +
                                          "//Videos\":60000000,\"" + home + "/Music/\":1000000,\"" + home +
                                          "/./Pictures\":70000000}}]");
    AppModel& model = makeModel();
    await([&](auto done) { model.rescan(done); });

    // Builds a readable dump of every change, path and before → after (-1 when absent), for the
    // failure messages below.
    std::string listed;
    for (const auto& change : model.changes()) {
        listed += change.path + " " + std::to_string(change.before.value_or(-1)) + " → " +
                  std::to_string(change.after.value_or(-1)) + "\n";
    }
    // Music grew and Pictures is gone: those are listed, under today's spelling.
    ASSERT_EQ(model.changes().size(), 2u) << listed;
    // The two entries are expected in this order: the vanished Pictures, with no after size, then
    // the grown Music. Both use today's normalised spelling.
    EXPECT_EQ(model.changes()[0].path, home + "/Pictures") << listed;
    EXPECT_EQ(model.changes()[0].before, 70'000'000);
    EXPECT_FALSE(model.changes()[0].after);
    EXPECT_EQ(model.changes()[1].path, home + "/Music") << listed;
    EXPECT_EQ(model.changes()[1].before, 1'000'000);
    EXPECT_GE(model.changes()[1].after.value_or(0), 55'000'000);
    EXPECT_EQ(explorer->recentChanges, model.changes());

    // A clean measures the folder again under either spelling.
    std::filesystem::remove(home + "/Music/album.flac");
    // Removing the album and measuring Music under today's spelling brings it back to its
    // baseline, so only Pictures is left in the list.
    model.remeasureChanges(std::vector<std::string>{home + "/Music"});
    EXPECT_TRUE(runUntil([&] { return model.changes().size() == 1; }, patience)) << "Music is back to its size";

    // What was stored stays as it was written.
    const auto stored = Store(tree / "data").snapshots();
    // The hand-written snapshot plus the one the rescan stored make two. The first still uses its
    // old keys, because matching spellings does not rewrite what is on disk.
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_TRUE(stored[0].folders.contains(home + "//Videos"));
    EXPECT_TRUE(stored[0].folders.contains(home + "/Music/"));
}

// A measurement of the Explorer's index that started before a clean and ends after the
// clean's own is older: it must not list the cleaned folder as grown again. The index's
// measurement is held by a user-dirs.dirs that is a pipe nobody writes to until the clean
// was measured.
TEST_F(AppModelTest, WhatChangedKeepsACleanMeasuredAfterAnOlderIndexWasTaken) {
    // Opening a FIFO for reading blocks until a writer opens it. With user-dirs.dirs replaced by
    // one, the index's measurement stalls on reading the folder settings while the clean's
    // measurement finishes first.
    const std::string videos = tree / "home/Videos";
    tree.writeSize("home/Videos/a.mp4", 60'000'000);
    storeBaseline({{videos, 1'000'000}});
    AppModel& model = makeModel();
    const auto videosListed = [&] {
        return std::any_of(model.changes().begin(), model.changes().end(),
                           [&](const FolderChange& change) { return change.path == videos; });
    };
    await([&](auto done) { model.rescan(done); });
    ASSERT_TRUE(videosListed());
    ASSERT_TRUE(explorer->callbacks.onHomeUpToDate);
    auto index = DiskIndex::build(tree / "home", 1'000'000, ScanScope::home().skipped(tree / "home"),
                                  FileChanges::currentEventID());

    const std::string dirs = tree / "home/.config/user-dirs.dirs";
    ASSERT_EQ(::mkfifo(dirs.c_str(), 0600), 0);
    // The index handed over here was built while a.mp4 existed, so its measurement is the older of
    // the two.
    explorer->callbacks.onHomeUpToDate(index);  // still sees the 60 MB
    std::filesystem::remove(videos + "/a.mp4");
    // This clean's measurement completes while the index's measurement is still blocked on the
    // pipe.
    model.remeasureChanges(std::vector<std::string>{videos});
    ASSERT_TRUE(runUntil([&] { return !videosListed(); }, patience)) << "the clean is measured";

    // The index's measurement waits on the pipe: let it go, with nothing to read.
    int writer = -1;
    // A non-blocking open for writing on a FIFO fails until some process has the read end open.
    // Success therefore proves that the index's measurement has reached the pipe.
    ASSERT_TRUE(runUntil([&] { return (writer = ::open(dirs.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }, patience))
        << "the index's measurement never read the folder settings";
    // The path is removed, then the write end is closed. The blocked reader gets end of file with
    // nothing read and finishes its measurement late.
    std::filesystem::remove(dirs);
    ::close(writer);
    // Waiting for the background pool to drain makes sure the late measurement has delivered its
    // result before the check.
    ASSERT_TRUE(settleBackground());
    EXPECT_FALSE(videosListed()) << "the older measurement listed the cleaned folder as grown";
}

// The Explorer's index read before a clean can also be measured after the clean's own
// measurement ended (its catch-up ran long): the cleaned folder keeps the clean's newer
// figure, while a folder that grew after the rescan takes the index's.
TEST_F(AppModelTest, WhatChangedKeepsACleanOverAnIndexReadBeforeIt) {
    // Music starts at its baseline size, so only Videos is listed after the rescan.
    const std::string videos = tree / "home/Videos";
    const std::string music = tree / "home/Music";
    tree.writeSize("home/Videos/a.mp4", 60'000'000);
    tree.writeSize("home/Music/kept.flac", 1'000'000);
    storeBaseline({{videos, 1'000'000}, {music, 1'000'000}});
    AppModel& model = makeModel();
    const auto listed = [&](const std::string& folder) { return listedAsGrown(model, folder); };
    await([&](auto done) { model.rescan(done); });
    ASSERT_TRUE(listed(videos));
    ASSERT_FALSE(listed(music));
    ASSERT_TRUE(explorer->callbacks.onHomeUpToDate);

    // Music grows and the index is taken before the clean. The index is therefore newer than the
    // rescan for Music but older than the clean for Videos.
    tree.writeSize("home/Music/album.flac", 60'000'000);
    auto index = DiskIndex::build(tree / "home", 1'000'000, ScanScope::home().skipped(tree / "home"),
                                  FileChanges::currentEventID());
    std::filesystem::remove(videos + "/a.mp4");
    model.remeasureChanges(std::vector<std::string>{videos});
    ASSERT_TRUE(runUntil([&] { return !listed(videos); }, patience)) << "the clean is measured";

    // The stale index arrives only after the clean was measured. Its Music figure must be taken
    // while its Videos figure is ignored.
    explorer->callbacks.onHomeUpToDate(index);
    EXPECT_TRUE(runUntil([&] { return listed(music); }, patience)) << "the index's newer Music is taken";
    ASSERT_TRUE(settleBackground());
    EXPECT_FALSE(listed(videos)) << "the index read before the clean listed the cleaned folder as grown";
    EXPECT_EQ(explorer->recentChanges, model.changes());
}

// A clean measured while a rescan runs, after the rescan read its folders: the snapshot
// the rescan stores does not bring the cleaned folder back.
TEST_F(AppModelTest, WhatChangedKeepsACleanMeasuredAfterTheRescanRead) {
    const std::string videos = tree / "home/Videos";
    tree.writeSize("home/Videos/a.mp4", 60'000'000);
    storeBaseline({{videos, 1'000'000}});
    // Reads through owned, so the check follows whichever model currently exists.
    const auto listed = [&] { return listedAsGrown(*owned, videos); };
    AppModel& first = makeModel();
    await([&](auto done) { first.rescan(done); });
    ASSERT_TRUE(listed());

    // The second rescan measures from a saved index read before the clean.
    DiskIndex::build(tree / "home", 1'000'000, ScanScope::home().skipped(tree / "home"), FileChanges::currentEventID())
        ->save(ScanScope::home().indexFile(tree / "data"));
    // The first model is dropped and a second one built, so the second rescan starts from the
    // saved index, which still counts a.mp4's 60 MB.
    owned.reset();
    AppModel& second = makeModel();
    std::filesystem::remove(videos + "/a.mp4");
    // The clean is measured before the rescan is started, and the rescan is not awaited, so the
    // two overlap.
    second.remeasureChanges(std::vector<std::string>{videos});
    bool rescanned = false;
    second.rescan([&] { rescanned = true; });
    ASSERT_TRUE(runUntil([&] { return rescanned; }, patience));
    ASSERT_TRUE(settleBackground());
    EXPECT_FALSE(listed()) << "the rescan's older reading listed the cleaned folder as grown";
}

// A clean into the Trash followed by emptying it must report the size measured beforehand. It must
// also leave the Trash at 0 and clear the row's undo items, since nothing can be put back.
TEST_F(AppModelTest, EmptyingTheTrashReportsTheSizeAndEndsUndo) {
    makeCaches();
    AppModel& model = makeModel();
    await([&](auto done) { model.rescan(done); });
    await([&](auto done) { model.clean("pip", CleanMode::moveToTrash, done); });
    ASSERT_TRUE(model.trashBytes());
    const auto inTrash = *model.trashBytes();
    EXPECT_GE(inTrash, 1'500'000);
    EXPECT_GE(model.inTrashBytes(), 1);
    await([&](auto done) { model.emptyTrash(done); });
    ASSERT_TRUE(model.trashMessage());
    // The message embeds the long byte text of the size the Trash held before it was emptied.
    EXPECT_EQ(*model.trashMessage(), "Emptied the Trash (" + ByteFormat::longText(inTrash) + ").");
    EXPECT_FALSE(model.trashMessageIsError());
    EXPECT_EQ(model.trashBytes(), std::optional<std::int64_t>(0));
    EXPECT_EQ(*row("pip")->message, "Emptied the Trash; that space is free now.");
    EXPECT_TRUE(row("pip")->undoItems.empty());
    EXPECT_EQ(model.inTrashBytes(), 0);
}

// The duplicate group claims 60,000,000 bytes for two 10-byte files. The plan counts the group's
// stated size, trashes every path after the first and keeps the first, which is why the plan item
// ID is "trash:" followed by the copy's path.
TEST_F(AppModelTest, PlanTrashesDuplicateCopiesAndUndoPutsThemBack) {
    const std::string kept = tree.write("home/Pictures/a.jpg", "same bytes");
    const std::string copy = tree.write("home/Backup/a.jpg", "same bytes");
    AppModel& model = makeModel();
    explorer->duplicateGroups = {DuplicateGroup{"id", 60'000'000, {kept, copy}, {}}};
    model.makePlan(std::nullopt);
    ASSERT_EQ(model.plan().size(), 1u);
    EXPECT_EQ(model.plan()[0].id, "trash:" + copy);
    EXPECT_EQ(model.plannedBytes(), 60'000'000);
    await([&](auto done) { model.applyPlan(done); });
    EXPECT_FALSE(exists(copy));
    EXPECT_TRUE(exists(kept));
    EXPECT_TRUE(model.canUndoPlan());
    EXPECT_TRUE(model.planMessage()->starts_with("Freed 0 bytes."));
    // Once applied, the groups the plan acted on are cleared from the explorer.
    EXPECT_TRUE(explorer->duplicateGroups.empty());
    ASSERT_TRUE(model.planRecordDate());
    EXPECT_EQ(model.history().back().name, "Free-up plan (moved to Trash)");
    await([&](auto done) { model.undoPlan(done); });
    EXPECT_EQ(readFile(copy), "same bytes");
    EXPECT_EQ(*model.planMessage(), "Put back 1 item from the Trash.");
    EXPECT_FALSE(model.canUndoPlan());
    // Undoing the plan also removes its history record.
    for (const auto& record : model.history()) EXPECT_NE(record.name, "Free-up plan (moved to Trash)");
}

// Just before the plan is applied, one kept file changes its content but not its length, and the
// other kept file is deleted. Applying the plan must check the twins again, skip both copies and
// report the skips.
TEST_F(AppModelTest, PlanKeepsACopyWhoseKeptTwinChanged) {
    const std::string kept = tree.write("home/Pictures/a.jpg", "same bytes");
    const std::string copy = tree.write("home/Backup/a.jpg", "same bytes");
    const std::string gone = tree.write("home/Pictures/b.jpg", "other");
    const std::string goneCopy = tree.write("home/Backup/b.jpg", "other");
    AppModel& model = makeModel();
    explorer->duplicateGroups = {DuplicateGroup{"1", 60'000'000, {kept, copy}, {}},
                                 DuplicateGroup{"2", 70'000'000, {gone, goneCopy}, {}}};
    model.makePlan(std::nullopt);
    ASSERT_EQ(model.plan().size(), 2u);
    tree.write("home/Pictures/a.jpg", "SAME BYTES");  // same length, new content
    std::filesystem::remove(gone);
    await([&](auto done) { model.applyPlan(done); });
    EXPECT_TRUE(exists(copy));
    EXPECT_TRUE(exists(goneCopy));
    EXPECT_NE(model.planMessage()->find(" Some items were skipped: "), std::string::npos);
    // Nothing was moved, so there is no plan to undo.
    EXPECT_FALSE(model.canUndoPlan());
}

// user-dirs.dirs names the home itself for the Documents and Downloads folders the user
// deleted (xdg-user-dirs-update writes "$HOME/" then): without an index the biggest
// folders and the snapshot list each folder once, spelled plainly, and only what lies in
// a Downloads folder is an old download, which the plan then trashes without a refusal.
TEST_F(AppModelTest, UserFoldersSetToTheHomeAddNothing) {
    // Each round tries one of the two spellings, "$HOME" and "$HOME/", and writes the same tree.
    // The loose zip sits directly in the home, so it must appear neither among the folders nor
    // among the downloads.
    const std::string home = tree / "home";
    for (const char* dirs : {"XDG_DOCUMENTS_DIR=\"$HOME\"\nXDG_DOWNLOAD_DIR=\"$HOME/\"\n",
                             "XDG_DOCUMENTS_DIR=\"$HOME/\"\nXDG_DOWNLOAD_DIR=\"$HOME\"\n"}) {
        SCOPED_TRACE(dirs);
        tree.write("home/.config/user-dirs.dirs", dirs);
        const std::string downloaded = tree.writeSize("home/Downloads/setup.zip", 55'000'000);
        const std::string lying = tree.writeSize("home/backup.zip", 60'000'000);
        tree.writeSize("home/Projects/app/main.c", 2'000'000);
        tree.writeSize("home/.cache/thumbnails/large/a.png", 1'000'000);
        tree.writeSize("home/.cache/fontconfig/b", 1'000'000);
        // Downloads count as old from their birth: a clock 100 days on makes both old.
        now = Date::now().adding(100 * 86'400.0);
        owned.reset();
        AppModel& model = makeModel();
        await([&](auto done) { model.rescan(done); });

        std::vector<std::string> shown;
        for (const auto& folder : model.topFolders()) shown.push_back(folder.url);
        // Sorted, so the comparison below does not depend on the order the scan returned.
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, (std::vector<std::string>{home + "/.cache/fontconfig", home + "/.cache/thumbnails",
                                                   home + "/Downloads", home + "/Projects"}));
        const auto snapshots = Store(tree / "data").snapshots();
        ASSERT_FALSE(snapshots.empty());
        std::vector<std::string> recorded;
        for (const auto& [folder, bytes] : snapshots.back().folders) recorded.push_back(folder);
        // The snapshot's folder keys must come out in the same sorted order and match the shown
        // folders one for one, with no entry for the home itself.
        EXPECT_EQ(recorded, shown);

        std::vector<std::string> downloads;
        for (const auto& pick : model.picks().at("downloads")) downloads.push_back(pick.url);
        EXPECT_EQ(downloads, std::vector<std::string>{downloaded});
        model.makePlan(std::nullopt);
        std::vector<std::string> planned;
        for (const auto& candidate : model.plan()) planned.push_back(candidate.id);
        // The plan holds only the download, as a "trash:" item.
        EXPECT_EQ(planned, std::vector<std::string>{"trash:" + downloaded});
        await([&](auto done) { model.applyPlan(done); });
        ASSERT_TRUE(model.planMessage());
        EXPECT_EQ(model.planMessage()->find("Refused"), std::string::npos) << *model.planMessage();
        EXPECT_FALSE(exists(downloaded));
        EXPECT_TRUE(exists(lying));
        // Removing the loose zip and .local, which holds the Trash, gives the next round the same
        // starting tree. The download was already trashed by the plan.
        test::removeTree(lying);
        test::removeTree(home + "/.local");  // the Trash and what else the round left
    }
}

// With auto-clean off, a due check does nothing and writes no date. Once it is on, it cleans,
// stores the clock's time as lastAutoClean and sends a notification. After that, 6 days (518,400
// seconds) is too early and the 7th day is due.
TEST_F(AppModelTest, WeeklyAutoCleanRunsOnceAWeek) {
    makeCaches();
    AppModel& model = makeModel();
    await([&](auto done) { model.rescan(done); });
    await([&](auto done) { model.autoCleanIfDue(done); });
    EXPECT_TRUE(exists(tree / "home/.npm/_cacache/index-v5/a"));  // switched off
    EXPECT_FALSE(settings->contains("lastAutoClean"));

    model.setAutoCleanEnabled(true);
    await([&](auto done) { model.autoCleanIfDue(done); });
    EXPECT_FALSE(exists(tree / "home/.npm/_cacache/index-v5/a"));
    EXPECT_EQ(AppSettings::date(*settings, "lastAutoClean"), std::optional<Date>(now));
    ASSERT_FALSE(notifier->sent.empty());
    EXPECT_EQ(notifier->sent.back().first, "Korvane cleaned up");
    EXPECT_EQ(model.history().back().kind(), CleanSource::autoClean);

    // The npm file is written again and rescanned, so the later checks can see whether a second
    // auto-clean runs.
    tree.writeSize("home/.npm/_cacache/index-v5/a", 2'000'000);
    await([&](auto done) { model.rescan(done); });
    now = now.adding(6 * 86'400);
    await([&](auto done) { model.autoCleanIfDue(done); });
    EXPECT_TRUE(exists(tree / "home/.npm/_cacache/index-v5/a"));
    now = now.adding(86'400);
    await([&](auto done) { model.autoCleanIfDue(done); });
    EXPECT_FALSE(exists(tree / "home/.npm/_cacache/index-v5/a"));
}

// The user's own clean that ends while the weekly auto-clean runs is the user's.
TEST_F(AppModelTest, ACleanStartedDuringTheAutoCleanIsRecordedAsTheUsers) {
    // The auto-clean is started without waiting for it, and a user's delete of maven runs during
    // it. Each record must keep the source of the clean that made it: maven as cleanup, npm as
    // autoClean.
    makeCaches();
    tree.writeSize("home/.m2/repository/org/lib/1.0/lib.jar", 1'000'000);
    AppModel& model = makeModel();
    await([&](auto done) { model.rescan(done); });
    model.setAutoCleanEnabled(true);
    int finished = 0;
    model.autoCleanIfDue([&] { ++finished; });
    ASSERT_TRUE(model.isAutoCleaning());
    model.clean("maven", CleanMode::deleteNow, [&] { ++finished; });
    QDeadlineTimer deadline(patience);
    while (finished < 2 && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(finished, 2);
    std::map<std::string, CleanSource> sources;
    // Records are keyed by name. The count checks then show that each name occurs once with the
    // expected kind.
    for (const auto& record : model.history()) sources[record.name] = record.kind();
    ASSERT_EQ(sources.count("Maven repository"), 1u);
    EXPECT_EQ(sources["Maven repository"], CleanSource::cleanup);
    ASSERT_EQ(sources.count("npm cache"), 1u);
    EXPECT_EQ(sources["npm cache"], CleanSource::autoClean);
}

TEST_F(AppModelTest, LowSpaceAlertRepeatsAtMostHourly) {
    // With 10 GB free against the default 15 GB threshold, the disk is low, so building the model
    // sends the first alert.
    disk = DiskStatus{500'000'000'000, 10'000'000'000};
    makeModel();
    const auto alerts = [&] {
        return std::count_if(notifier->sent.begin(), notifier->sent.end(),
                             [](const auto& sent) { return sent.first == "Disk space is low"; });
    };
    EXPECT_EQ(alerts(), 1);
    EXPECT_EQ(notifier->sent.front().second, "10 GB free. Open Korvane to clean up.");
    // 1,800 seconds after the alert, a tick does not repeat it. At 3,600 seconds it repeats.
    now = now.adding(1800);
    owned->tick();
    EXPECT_EQ(alerts(), 1);
    now = now.adding(1800);
    owned->tick();
    EXPECT_EQ(alerts(), 2);
    // At 20 GB free, above the 15 GB threshold, no alert is sent however much time has passed.
    disk = DiskStatus{500'000'000'000, 20'000'000'000};
    now = now.adding(7200);
    owned->tick();
    EXPECT_EQ(alerts(), 2);
    // A threshold of 30 GB puts 20 GB below it again, so the setter alerts at once and saves the
    // value.
    owned->setThresholdGB(30);  // raising the threshold checks at once
    EXPECT_EQ(alerts(), 3);
    EXPECT_EQ(settings->integerValue("thresholdGB"), std::optional<qint64>(30));
}

// A clean link asks the user first, using the category's display name. A refusal deletes nothing,
// a yes cleans and notifies, and an unknown id sends a notification without asking.
TEST_F(AppModelTest, LinkCleansOnlyWhatTheUserConfirms) {
    makeCaches();
    AppModel& model = makeModel();
    answerLinks = false;
    await([&](auto done) { model.handle(CommandLine2::clean("npm", true), done); });
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, "npm cache");
    EXPECT_TRUE(exists(tree / "home/.npm/_cacache/index-v5/a"));

    answerLinks = true;
    await([&](auto done) { model.handle(CommandLine2::clean("npm", true), done); });
    EXPECT_FALSE(exists(tree / "home/.npm/_cacache/index-v5/a"));
    ASSERT_FALSE(notifier->sent.empty());
    EXPECT_EQ(notifier->sent.back().first, "Cleaned npm cache");

    await([&](auto done) { model.handle(CommandLine2::clean("nothing", true), done); });
    EXPECT_EQ(notifier->sent.back().second, "There's no cache called nothing to clean.");
    // The count stays at 2, so the unknown id never reached the prompt.
    EXPECT_EQ(asked.size(), 2u);
}

// Every link and analyze call sets the explorer's section, query or scope and shows the window,
// which makes four shows in all. A folder inside the home picks the home scope, while the tree's
// root, outside the home, picks wholeMac.
TEST_F(AppModelTest, LinksOpenTheExplorer) {
    AppModel& model = makeModel();
    int shown = 0;
    model.showExplorerWindow = [&] { ++shown; };
    await([&](auto done) { model.handle(CommandLine2::find("invoice"), done); });
    EXPECT_EQ(explorer->section, "Find");
    EXPECT_EQ(explorer->query, "invoice");
    await([&](auto done) { model.handle(CommandLine2::report(), done); });
    EXPECT_EQ(explorer->section, "Overview");
    await([&](auto done) { model.analyze(tree.mkdir("home/Music"), done); });
    EXPECT_EQ(explorer->scope, ScanScope::home());
    await([&](auto done) { model.analyze(tree / "", done); });
    EXPECT_EQ(explorer->scope, ScanScope::wholeMac());
    EXPECT_EQ(shown, 4);
}

// Listing A is started without waiting for it, the browser goes back, and listing B is awaited.
// However A's listing finishes, the browser must then hold only B's single file.
TEST_F(AppModelTest, OnlyTheNewestFolderListingFillsTheBrowser) {
    tree.writeSize("home/A/one", 10'000);
    tree.writeSize("home/B/two", 20'000);
    AppModel& model = makeModel();
    bool firstDone = false;
    model.browse(tree / "home/A", [&] { firstDone = true; });
    model.browseBack();
    await([&](auto done) { model.browse(tree / "home/B", done); });
    // The first listing ends too, later or earlier; its result must not show.
    QDeadlineTimer deadline(patience);
    while (!firstDone && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(firstDone);
    ASSERT_EQ(model.browseItems().size(), 1u);
    EXPECT_EQ(model.browseItems()[0].url, tree / "home/B/two");
}

// The explorer's callbacks record history by the same rules as the model. A record of 0 bytes
// writes nothing and returns no date, and a trashed record takes its paths from the explorer's
// last batch.
TEST_F(AppModelTest, RecordCallbacksWriteHistoryByTheSharedRule) {
    AppModel& model = makeModel();
    explorer->lastBatch = {"/trash/a", "/trash/b"};
    EXPECT_FALSE(explorer->callbacks.onRecord("Nothing", 0, true));
    const auto date = explorer->callbacks.onRecord("Two files", 5, true);
    ASSERT_TRUE(date);
    EXPECT_EQ(model.history().back().trashedPaths, (std::vector<std::string>{"/trash/a", "/trash/b"}));
    explorer->callbacks.appsRecord("App", 7, true);
    EXPECT_EQ(model.history().back().kind(), CleanSource::uninstall);
    // A record passed false for its trashed flag stores no trashed paths.
    explorer->callbacks.compressionRecord("Video", 9, false);
    EXPECT_EQ(model.history().back().kind(), CleanSource::compression);
    EXPECT_FALSE(model.history().back().trashedPaths);
    // Undoing by the date that onRecord returned removes that record.
    explorer->callbacks.onUndoRecord(*date);
    for (const auto& record : model.history()) EXPECT_NE(record.name, "Two files");
}

// With the temporary tools folder first on PATH, the stub pkexec there runs in place of the system
// one. Each case maps its exit status or output to the text reported: 126 means cancelled, 127
// passes the printed text through, and any other failure gives a generic error.
TEST_F(AppModelTest, InstallingTheCommandReportsThePromptsAnswer) {
    const std::string tools = tree.mkdir("tools");
    environment.set("PATH", tools + ":/usr/bin:/bin");
    struct Case {
        const char* script;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"exit 126", "Cancelled."},
        {"echo 'Not authorized.'; exit 127", "Not authorized."},
        {"exit 1", "Couldn't install the command."},
        {"[ \"$5\" = \"$KORVANE_EXPECTED\" ] || exit 3; exit 0", "Installed. Try `korvane report` in a terminal."},
    };
    environment.set("KORVANE_EXPECTED", tree / "korvane");
    AppModel& model = makeModel();
    for (const auto& entry : cases) {
        tree.write("tools/pkexec", std::string("#!/bin/sh\n") + entry.script + "\n");
        tree.chmod("tools/pkexec", 0755);
        QString text;
        await([&](auto done) {
            model.installCommandLineTool([&, done](QString answer) {
                text = answer;
                done();
            });
        });
        EXPECT_EQ(text, entry.expected) << entry.script;
    }
}

TEST_F(AppModelTest, AccessProbeReadsTheTrashAndSettingsFolders) {
    // The probe succeeds on the fixture's home and fails on a path that does not exist.
    EXPECT_TRUE(AppModel::canReadProtectedFolders(tree / "home"));
    EXPECT_FALSE(AppModel::canReadProtectedFolders(tree / "nobody"));
}

}  // namespace
}  // namespace korvane::test
