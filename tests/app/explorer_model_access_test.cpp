// The main model over the real Explorer model: the minute tick's activity sample reaches
// the apps model, the page models write history under their own sources, the menu-bar
// figures switch the monitor's sampling, and What Changed follows cleans and the
// Explorer's catch-ups.

#include "app/explorer_model_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "app/app_model.h"
#include "app_model_fixture.h"
#include "apps/apps_model.h"
#include "index/file_changes.h"
#include "support/background.h"
#include "support/patience.h"
#include "system/monitor_model.h"
#include "system/system_storage_model.h"
#include "ui/run_until.h"

namespace korvane::test {
namespace {

class ExplorerModelAccessTest : public AppModelFixture {
protected:
    AppModel& makeRealModel() {
        ExplorerModel::Environment explorerSetup;
        explorerSetup.home = tree / "home";
        explorerSetup.dataFolder = tree / "data";
        explorerSetup.settings = settings.get();
        explorerSetup.watchLimit = watchLimit;
        auto access = std::make_unique<ExplorerModelAccess>(std::make_unique<ExplorerModel>(std::move(explorerSetup)));
        explorerModel = &access->model();
        AppModel::Environment setup;
        setup.home = tree / "home";
        setup.dataFolder = tree / "data";
        setup.settings = settings.get();
        setup.notifier = notifier;
        setup.now = [this] { return now; };
        setup.diskStatus = [this](const std::string&) { return disk; };
        setup.mounts = [] { return std::vector<MountEntry>{}; };  // the temporary home's Trash only
        setup.startTimers = false;
        setup.activitySample = [] {
            AppActivity::Sample sample;
            sample.usage["Editor"] = AppActivity::Usage{12.5, 1 << 20, 0, 0};
            sample.hosts["Editor"] = {"example.org"};
            sample.pids["Editor"] = {4242};
            return sample;
        };
        setup.explorer = std::move(access);
        owned = std::make_unique<AppModel>(std::move(setup));
        return *owned;
    }

    ExplorerModel* explorerModel = nullptr;
    std::size_t watchLimit = 0;  // as many watches as the system allows
};

TEST_F(ExplorerModelAccessTest, TheTickHandsItsActivitySampleToTheAppsModel) {
    makeRealModel();
    AppsModel& apps = explorerModel->apps();
    EXPECT_FALSE(apps.activity().summary("Editor"));
    owned->tick();
    QDeadlineTimer deadline(patience);
    while (apps.pids().empty() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(apps.pids().at("Editor"), std::vector<std::int32_t>{4242});
    EXPECT_TRUE(apps.activity().summary("Editor"));
}

TEST_F(ExplorerModelAccessTest, PageModelsRecordUnderTheirOwnSources) {
    AppModel& model = makeRealModel();
    explorerModel->system().onRecord(QStringLiteral("Snapshots"), 3'000, false);
    ASSERT_FALSE(model.history().empty());
    EXPECT_EQ(model.history().back().name, "Snapshots");
    EXPECT_EQ(model.history().back().kind(), CleanSource::cleanup);
    EXPECT_FALSE(model.history().back().trashedPaths);
}

// What Changed after the Explorer's own work: a full rescan that finds a folder shrunk
// by someone else, a move to the Trash and its undo, each as soon as the Explorer's index
// has caught up; and nothing from a scope other than the home folder.
TEST_F(ExplorerModelAccessTest, WhatChangedFollowsTheExplorersRescanAndTrashMoves) {
    const std::string videos = tree / "home/Videos";
    const std::string first = tree.writeSize("home/Videos/first.mp4", 70'000'000);
    const std::string second = tree.writeSize("home/Videos/second.mp4", 36'000'000);
    tree.writeSize("drive/data.bin", 2'000'000);
    Store store(tree / "data");
    store.addSnapshot(Snapshot{now.adding(-2 * 86'400.0), disk->free, {{videos, 1'000'000}}}, 30);
    store.addSnapshot(Snapshot{now.adding(-3600.0), disk->free, {{videos, 107'000'000}}}, 30);
    AppModel& model = makeRealModel();
    const auto videosChange = [&]() -> std::optional<std::int64_t> {
        for (const auto& change : model.changes()) {
            if (change.path == videos) return change.delta();
        }
        return std::nullopt;
    };
    const auto shownInExplorer = [&] {
        return std::any_of(explorerModel->recentChanges().begin(), explorerModel->recentChanges().end(),
                           [&](const FolderChange& change) { return change.path == videos; });
    };
    ASSERT_GE(videosChange().value_or(0), 105'000'000);
    const auto awaitExplorer = [&](const std::function<void(ExplorerModel::Done)>& action) {
        bool finished = false;
        action([&] { finished = true; });
        ASSERT_TRUE(runUntil([&] { return finished && !explorerModel->isIndexing(); }, patience));
    };
    awaitExplorer([&](auto done) { explorerModel->buildIndexIfNeeded(done); });

    // Rescan after the file manager removed a video: +69 MB where +106 MB stood.
    std::filesystem::remove(second);
    awaitExplorer([&](auto done) { explorerModel->buildIndex(done); });
    ASSERT_TRUE(runUntil([&] { return videosChange().value_or(0) < 80'000'000; }, patience));
    EXPECT_GE(videosChange().value_or(0), 68'000'000);

    // A move to the Trash from the Cleanup List: Videos is as small as at first.
    ASSERT_TRUE(explorerModel->stage(first, 70'000'000, QStringLiteral("Find")));
    awaitExplorer([&](auto done) { explorerModel->cleanQueue(done); });
    ASSERT_FALSE(test::exists(first));
    EXPECT_TRUE(runUntil([&] { return !videosChange() && !shownInExplorer(); }, patience))
        << "Videos still listed as +" << videosChange().value_or(0);

    // Undo puts it back, and the change with it.
    awaitExplorer([&](auto done) { explorerModel->undoLastBatch(done); });
    ASSERT_TRUE(test::exists(first));
    EXPECT_TRUE(runUntil([&] { return videosChange().value_or(0) >= 68'000'000 && shownInExplorer(); }, patience));

    // Another drive's scan says nothing of the home folder.
    const auto before = model.changes();
    bool switched = false;
    explorerModel->setScope(ScanScope::volume(tree / "drive"), [&] { switched = true; });
    ASSERT_TRUE(runUntil([&] { return switched && !explorerModel->isIndexing(); }, patience));
    std::filesystem::remove(first);
    awaitExplorer([&](auto done) { explorerModel->buildIndex(done); });
    // A measurement that scan handed over would have been taken once the pool is through.
    ASSERT_TRUE(settleBackground());
    EXPECT_EQ(model.changes(), before);
}

// The Explorer ignores a catch-up asked for while it scans; the scan took its event id
// before the ask, so the main model's ask is answered by a catch-up once the scan ends.
TEST_F(ExplorerModelAccessTest, ACatchUpAskedForDuringAScanFollowsTheScan) {
    tree.writeSize("home/Videos/a.mp4", 2'000'000);
    AppModel& model = makeRealModel();
    bool loaded = false;
    explorerModel->buildIndexIfNeeded([&] { loaded = true; });
    ASSERT_TRUE(runUntil([&] { return loaded && !explorerModel->isIndexing(); }, patience));

    std::vector<QString> statuses;
    QObject::connect(explorerModel, &ExplorerModel::indexStatusChanged, explorerModel, [&] {
        if (const auto status = explorerModel->indexStatus()) statuses.push_back(*status);
    });
    bool scanned = false;
    explorerModel->buildIndex([&] { scanned = true; });
    ASSERT_TRUE(explorerModel->isIndexing());
    model.explorer().refreshIndex();
    ASSERT_TRUE(runUntil([&] { return scanned; }, patience));
    ASSERT_FALSE(statuses.empty());
    EXPECT_TRUE(statuses.back().startsWith(QStringLiteral("Full scan"))) << statuses.back().toStdString();

    EXPECT_TRUE(runUntil(
        [&] { return !explorerModel->isIndexing() && statuses.back().startsWith(QStringLiteral("Up to date")); },
        patience))
        << "no catch-up after the scan: " << statuses.back().toStdString();
}

// A batch of two cleans while the Explorer keeps the home index live: the second clean's
// deletion is held until the Explorer catches up after the first, so that catch-up reads
// the second folder before it was cleaned. Both folders end up cleaned in What Changed
// and in the Explorer's index.
TEST_F(ExplorerModelAccessTest, WhatChangedKeepsBothCleansOfABatchCleaned) {
    const std::string npm = tree / "home/.npm";
    const std::string pip = tree / "home/.cache/pip";
    tree.writeSize("home/.npm/_cacache/content-v2/big", 60'000'000);
    tree.writeSize("home/.cache/pip/http/big", 70'000'000);
    storeBaseline({{npm, 1'000'000}, {pip, 1'000'000}});
    environment.set("XDG_RUNTIME_DIR", tree.mkdir("runtime"));
    // The tools the cleans run, first on the login shell's search path: npm's clears its
    // cache at once, pip's waits on a pipe the test opens.
    const std::string gate = tree / "gate";
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    const std::string tools = tree.mkdir("tools");
    for (const char* profile : {"home/.profile", "home/.bash_profile", "home/.zprofile"}) {
        tree.write(profile, "PATH=\"" + tools + ":$PATH\"; export PATH\n");
    }
    tree.write("tools/npm", "#!/bin/sh\nrm -rf '" + npm + "/_cacache'\n");
    tree.write("tools/pip3", "#!/bin/sh\ntimeout 120 cat '" + gate + "' >/dev/null\nrm -rf '" + pip + "/http'\n");
    tree.chmod("tools/npm", 0755);
    tree.chmod("tools/pip3", 0755);

    AppModel& model = makeRealModel();
    const auto listed = [&](const std::string& path) { return listedAsGrown(model, path); };
    bool loaded = false;
    explorerModel->buildIndexIfNeeded([&] { loaded = true; });
    ASSERT_TRUE(runUntil([&] { return loaded && !explorerModel->isIndexing(); }, patience));
    await([&](auto done) { model.rescan(done); });
    ASSERT_TRUE(listed(npm) && listed(pip));

    bool caughtUpAfterFirst = false;
    QObject::connect(explorerModel, &ExplorerModel::indexStatusChanged, explorerModel, [&] {
        const CategoryRow* first = row("npm");
        if (first && first->message && explorerModel->indexStatus() == QStringLiteral("Checking what changed…")) {
            caughtUpAfterFirst = true;
        }
    });
    // Once a cleaned folder has left the list it must not come back, not even for a moment.
    std::map<std::string, bool> shownCleaned;
    std::set<std::string> listedAgain;
    QObject::connect(&model, &AppModel::changesChanged, &model, [&] {
        for (const auto& [id, path] : {std::pair{"npm", npm}, std::pair{"pip", pip}}) {
            const CategoryRow* cleanedRow = row(id);
            if (!cleanedRow || !cleanedRow->message) continue;
            if (!listed(path)) {
                shownCleaned[path] = true;
            } else if (shownCleaned[path]) {
                listedAgain.insert(path);
            }
        }
    });
    bool cleaned = false;
    model.cleanBatch({"npm", "pip"}, CleanMode::deleteNow, [&] { cleaned = true; });
    ASSERT_TRUE(runUntil([&] { return caughtUpAfterFirst; }, patience))
        << "the Explorer never caught up after the first clean";
    int writer = -1;
    ASSERT_TRUE(runUntil([&] { return (writer = ::open(gate.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }, patience))
        << "pip's clean never started";
    ::close(writer);
    ASSERT_TRUE(runUntil([&] { return cleaned; }, patience));
    ASSERT_FALSE(test::exists(pip + "/http"));

    const auto settled = [&] {
        const auto index = explorerModel->index();
        return !explorerModel->isIndexing() && !explorerModel->isApplyingLive() && index &&
               index->size(DiskIndex::normalize(pip)) < 1'000'000 && !listed(npm) && !listed(pip);
    };
    EXPECT_TRUE(runUntil(settled, patience)) << "npm listed: " << listed(npm) << ", pip listed: " << listed(pip);
    // A late, older measurement that would list a folder again has been taken once the pool is through.
    ASSERT_TRUE(settleBackground());
    EXPECT_FALSE(listed(npm)) << "npm was cleaned first and is listed as grown again";
    EXPECT_FALSE(listed(pip)) << "pip was cleaned second and is listed as grown again";
    EXPECT_EQ(explorerModel->recentChanges(), model.changes());
    EXPECT_TRUE(listedAgain.empty()) << *listedAgain.begin() << " was listed as grown again after its clean";
}

// Past the watch limit (two watches: the home and one folder in it), what Korvane removes
// or puts back itself reaches the index at the catch-up that follows, and the popover's
// Rescan walks the folders out of view: a grown folder is listed before, and after the
// clean, its catch-up and the next Rescan it is 0 in the index and gone from What Changed;
// after an undo and its catch-up it is back in both.
struct OwnChangeCase {
    const char* name;
    std::function<void(AppModel&)> remove;
    std::function<void(AppModel&)> undo;  // none: the item stays removed
    bool download;                        // an old installer in a Downloads folder out of view; else pip's cache
};

void PrintTo(const OwnChangeCase& c, std::ostream* out) {
    *out << c.name;
}

class OwnChangesPastTheWatchLimit : public ExplorerModelAccessTest,
                                    public ::testing::WithParamInterface<OwnChangeCase> {};

void applyPlanMoves(AppModel& model) {
    model.makePlan(std::nullopt);
    std::set<std::string> moves;
    for (const auto& candidate : model.plan()) {
        if (candidate.id.starts_with("trash:")) moves.insert(candidate.id);
    }
    ASSERT_EQ(moves.size(), 1u) << "the old installer is in the plan";
    model.setPlanSelection(moves);
    await([&](auto done) { model.applyPlan(done); });
}

TEST_P(OwnChangesPastTheWatchLimit, ReachTheIndexAndWhatChanged) {
    const OwnChangeCase& c = GetParam();
    // The download folder lies one level deeper than the home's own folders, so it is out
    // of view whichever of them gets the second watch.
    tree.write("home/.config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/files/Downloads\"\n");
    const std::string folder = c.download ? tree / "home/files" : tree / "home/.cache/pip";
    const std::string item = c.download ? folder + "/Downloads/tool.deb" : folder + "/http/big";
    if (c.download) {
        tree.mkdir("home/files/Downloads");
    } else {
        tree.writeSize("home/.cache/pip/http/small", 1'000'000);
    }
    // The installer is born today; the model's clock stands 100 days later.
    now = Date::now().adding(100 * 86'400.0);
    storeBaseline({{folder, 1'000'000}});
    environment.set("XDG_RUNTIME_DIR", tree.mkdir("runtime"));
    // pip's tool, first on the login shell's search path: it empties the cache, or fails so
    // that Korvane removes the files itself.
    const std::string tools = tree.mkdir("tools");
    for (const char* profile : {"home/.profile", "home/.bash_profile", "home/.zprofile"}) {
        tree.write(profile, "PATH=\"" + tools + ":$PATH\"; export PATH\n");
    }
    const bool toolWorks = std::string(c.name) == "CleanThroughTheTool";
    tree.write("tools/pip3", toolWorks ? "#!/bin/sh\nrm -rf '" + folder + "/http'\n"
                                       : std::string("#!/bin/sh\necho 'broken install' >&2\nexit 1\n"));
    tree.chmod("tools/pip3", 0755);

    watchLimit = 2;
    AppModel& model = makeRealModel();
    const auto listed = [&] { return listedAsGrown(model, folder); };
    const auto indexed = [&] {
        const auto index = explorerModel->index();
        return index ? index->size(DiskIndex::normalize(folder)) : -1;
    };
    bool loaded = false;
    explorerModel->buildIndexIfNeeded([&] { loaded = true; });
    ASSERT_TRUE(runUntil([&] { return loaded && !explorerModel->isIndexing(); }, patience));
    ASSERT_TRUE(runUntil([&] { return !FileChanges::outOfView({folder}).empty(); }, patience))
        << folder << " is in view";

    // Grown where no watch sees it: the popover's Rescan walks it.
    tree.writeSize(c.download ? "home/files/Downloads/tool.deb" : "home/.cache/pip/http/big", 60'000'000);
    await([&](auto done) { model.rescan(done); });
    ASSERT_TRUE(listed()) << "not listed before the clean";
    ASSERT_GE(indexed(), 60'000'000);

    bool back = false;
    const auto expected = [&] { return back ? indexed() >= 60'000'000 && listed() : indexed() == 0 && !listed(); };
    const auto idle = [&] { return !explorerModel->isIndexing() && !explorerModel->isApplyingLive(); };
    const auto caughtUp = [&](const char* after) {
        EXPECT_TRUE(runUntil([&] { return idle() && expected(); }, patience))
            << "after " << after << ": " << indexed() << " bytes indexed, listed: " << listed();
        ASSERT_TRUE(settleBackground());
        EXPECT_TRUE(expected()) << "once " << after << " settled: " << indexed()
                                << " bytes indexed, listed: " << listed();
    };

    c.remove(model);
    ASSERT_FALSE(test::exists(item));
    caughtUp("the removal's catch-up");
    if (c.undo) {
        c.undo(model);
        ASSERT_TRUE(test::exists(item));
        back = true;
        caughtUp("the undo's catch-up");
    }
    await([&](auto done) { model.rescan(done); });
    caughtUp("the Rescan");
}

void cleanPipToTheTrash(AppModel& model) {
    await([&](auto done) { model.clean("pip", CleanMode::moveToTrash, done); });
}

void cleanPipAtOnce(AppModel& model) {
    await([&](auto done) { model.clean("pip", CleanMode::deleteNow, done); });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OwnChangesPastTheWatchLimit,
    ::testing::Values(OwnChangeCase{"CleanToTheTrash", cleanPipToTheTrash, {}, false},
                      OwnChangeCase{"CleanAtOnce", cleanPipAtOnce, {}, false},
                      OwnChangeCase{"CleanThroughTheTool", cleanPipAtOnce, {}, false},
                      OwnChangeCase{"UndoOfAClean", cleanPipToTheTrash,
                                    [](AppModel& model) { await([&](auto done) { model.undo("pip", done); }); }, false},
                      OwnChangeCase{"CleanedPick",
                                    [](AppModel& model) {
                                        await(
                                            [&](auto done) { model.clean("downloads", CleanMode::moveToTrash, done); });
                                    },
                                    {},
                                    true},
                      OwnChangeCase{"PlanMoves", applyPlanMoves, {}, true},
                      OwnChangeCase{"UndoOfAPlan", applyPlanMoves,
                                    [](AppModel& model) { await([&](auto done) { model.undoPlan(done); }); }, true}),
    [](const ::testing::TestParamInfo<OwnChangeCase>& param) { return std::string(param.param.name); });

TEST_F(ExplorerModelAccessTest, MenuBarFiguresStartAndStopTheMonitor) {
    AppModel& model = makeRealModel();
    MonitorModel& monitor = explorerModel->monitor();
    EXPECT_FALSE(monitor.isSampling());
    model.setMenuBarCPU(true);
    EXPECT_TRUE(monitor.isSampling());
    model.setMenuBarMemory(true);
    model.setMenuBarCPU(false);
    EXPECT_TRUE(monitor.isSampling());
    model.setMenuBarMemory(false);
    EXPECT_FALSE(monitor.isSampling());
}

}  // namespace
}  // namespace korvane::test
