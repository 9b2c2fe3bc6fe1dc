// The keyboard swept through every page of the Explorer window over a real explorer model
// on a temporary home: files to find, old files, duplicates, a staged Cleanup List, a
// picture to compress and login items, with stand-ins on the path for every program a page
// would start outside the home. On every control, the short sequences a user presses
// without looking remove, move or empty nothing that the ring did not stand on. Each page
// is swept in the states that enable its controls, in parts that run side by side; the
// scopes offered are the home and a folder inside it.

#include <QApplication>
#include <QTest>
#include <QThreadPool>
#include <QTreeView>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/settings.h"
#include "apps/apps_model.h"
#include "apps/apps_view.h"
#include "apps/startup_view.h"
#include "compress/compress_model.h"
#include "compress/compress_page.h"
#include "developer/developer_model.h"
#include "explorer/explorer_model.h"
#include "explorer/scan_scope.h"
#include "explorer_window/explorer_view.h"
#include "explorer_window/find_results_model.h"
#include "explorer_window/find_view.h"
#include "spacemap/space_map_page.h"
#include "spacemap/space_mode.h"
#include "support/keyboard_sweep.h"
#include "support/patience.h"
#include "support/process.h"
#include "support/quick_explorer_environment.h"
#include "support/scoped_environment.h"
#include "support/temp_tree.h"
#include "system/system_storage_model.h"
#include "ui/run_until.h"

namespace korvane::test {
namespace {

constexpr std::int64_t yearsAgo = 1'600'000'000;  // September 2020

// How a page shows as a sequence starts on it, beyond what the world holds: as it opens,
// or in a state that enables its controls.
enum class PageState {
    asOpened,
    // The map with a file picked, where "Add to Cleanup List" then acts on the file rather
    // than on the folder shown (a folder right in the home, which is never staged whole).
    filePicked,
    oldFilesTicked,     // every old file ticked: the bar's commands act on them
    resultHighlighted,  // Find's first result highlighted: Reveal, Preview and staging act on it
    leftoversTicked,    // Apps showing the leftovers of a removed app, ticked for the Trash
    // The map back from a folder it went into, so Forward leads there again; then drawn in
    // each of its other modes, each with a chart of its own. Only the stops the states
    // before did not reach are swept in these.
    wentBack,
    sunburst,
    bubbles,
    mindMap,
    flame,
    age,
    list,
};

// The map's mode in a state: the treemap unless the state is one of the others.
SpaceMode modeOf(PageState state) {
    switch (state) {
        case PageState::sunburst:
            return SpaceMode::sunburst;
        case PageState::bubbles:
            return SpaceMode::bubbles;
        case PageState::mindMap:
            return SpaceMode::mindMap;
        case PageState::flame:
            return SpaceMode::flame;
        case PageState::age:
            return SpaceMode::age;
        case PageState::list:
            return SpaceMode::list;
        default:
            return SpaceMode::treemap;
    }
}

// A page and the states it is swept in: between them they enable each of its controls.
struct Page {
    std::string name;
    ExplorerSection section = ExplorerSection::overview;
    std::vector<PageState> states = {PageState::asOpened};
    std::size_t parts = 1;  // swept in parts of a few stops, each well within a minute
};

// Every section in order (the first with the toolbar and the sidebar).
const std::vector<Page>& pages() {
    static const std::vector<Page> all = [] {
        const std::map<ExplorerSection, std::vector<PageState>> states = {
            {ExplorerSection::map,
             {PageState::asOpened, PageState::filePicked, PageState::sunburst, PageState::bubbles, PageState::mindMap,
              PageState::flame, PageState::age, PageState::list, PageState::wentBack}},
            {ExplorerSection::oldFiles, {PageState::asOpened, PageState::oldFilesTicked}},
            {ExplorerSection::search, {PageState::asOpened, PageState::resultHighlighted}},
            {ExplorerSection::apps, {PageState::asOpened, PageState::leftoversTicked}},
        };
        // About three stops swept a part, fewer where a page is slow to put back.
        const std::map<ExplorerSection, std::size_t> parts = {
            {ExplorerSection::overview, 7},   {ExplorerSection::map, 9},         {ExplorerSection::oldFiles, 2},
            {ExplorerSection::duplicates, 3}, {ExplorerSection::search, 5},      {ExplorerSection::apps, 4},
            {ExplorerSection::startup, 3},    {ExplorerSection::monitor, 1},     {ExplorerSection::compress, 7},
            {ExplorerSection::developer, 1},  {ExplorerSection::maintenance, 3},
        };
        std::vector<Page> pages;
        for (const ExplorerSection section : ExplorerSections::allCases()) {
            Page page{std::string(ExplorerSections::title(section)), section};
            if (states.count(section)) page.states = states.at(section);
            page.parts = parts.count(section) ? parts.at(section) : 2;
            pages.push_back(page);
        }
        return pages;
    }();
    return all;
}

std::vector<SweepShare> pageShares() {
    std::vector<std::pair<std::string, std::size_t>> views;
    for (const Page& page : pages()) views.emplace_back(page.name, page.parts);
    return sweepShares(views);
}

// Each instance sweeps one part of one page in a window of its own.
class ExplorerKeyboardSweepTest : public ::testing::TestWithParam<SweepShare> {
protected:
    void SetUp() override {
        home = tree / "home";
        environment.useHome(home);
        environment.set("KORVANE_DATA_DIR", tree / "data");
        // No desktop's apps (the Apps page lists what the stand-ins below report), but the
        // system's file types, by which Compress knows a picture.
        tree.symlink("/usr/share/mime", "share/mime");
        environment.set("XDG_DATA_DIRS", tree / "share");
        // A desktop whose file manager and panel Maintenance knows how to restart.
        environment.set("XDG_CURRENT_DESKTOP", "XFCE");
        // Programs that answer at once and change nothing: openers, the service manager, the
        // package tools, the administrator's prompt and what maintenance runs.
        const std::vector<std::pair<const char*, int>> standIns = {
            {"gio", 0},
            {"xdg-open", 0},
            {"systemctl", 0},
            {"dpkg-query", 1},
            {"flatpak", 1},
            {"snap", 1},
            {"docker", 1},
            {"pkexec", 126},
            {"resolvectl", 0},
            {"updatedb", 0},
            {"tracker3", 0},
            {"balooctl", 0},
            {"sync", 0},
            {"sysctl", 0},
            {"fc-cache", 0},
            {"update-desktop-database", 0},
            {"update-mime-database", 0},
            {"thunar", 0},
            {"xfce4-panel", 0},
        };
        for (const auto& [name, status] : standIns) {
            const std::string path = std::string("bin/") + name;
            tree.write(path, "#!/bin/sh\nexit " + std::to_string(status) + "\n");
            tree.chmod(path, 0755);
        }
        environment.set("PATH", tree / "bin" + ":" + std::getenv("PATH"));
        // A photo-like picture that a run really makes smaller, so a run a stray key starts
        // leaves its copy beside it in the home.
        const ProcessResult made = run({"convert", "-size", "480x360", "gradient:#2050a0-#f0c040", "-attenuate", "0.4",
                                        "+noise", "Gaussian", "-quality", "95", tree / "photo.jpg"});
        ASSERT_EQ(made.status, 0) << made.output;
        makeWorld();
    }

    void TearDown() override {
        delete view;
        settleSweep();
        model.reset();
        settleSweep();
    }

    void writeHome() {
        removeTree(home);
        tree.mkdir("home/.config");
        tree.writeSize("home/Videos/Trips/Clip.mov", 2'500'000);
        tree.writeSize("home/Videos/Film.mp4", 6'000'000);
        tree.writeSize("home/Downloads/old.iso", 3'000'000);
        tree.touch("home/Downloads/old.iso", yearsAgo);
        // A video, which Old Files offers to compress.
        tree.writeSize("home/archive/old-big.mov", 60'000'000);
        tree.touch("home/archive/old-big.mov", yearsAgo);
        // What an app that is gone left behind.
        tree.writeSize("home/.config/org.gone.Game/settings", 3'000);
        const std::string copy(1'200'000, 'd');
        tree.write("home/a/copy.dat", copy);
        tree.write("home/b/copy.dat", copy);
        tree.mkdir("home/Pictures");
        std::filesystem::copy_file(tree / "photo.jpg", home + "/Pictures/photo.jpg");
        for (const char* name : {"alpha", "zeal"}) {
            tree.write(std::string("home/.config/autostart/") + name + ".desktop",
                       std::string("[Desktop Entry]\nName=") + name + "\nExec=/usr/bin/" + name + "\n");
        }
    }

    void makeWorld() {
        delete view;
        model.reset();
        settleSweep();
        writeHome();
        // Nor the index the last model saved, of the home before it was written anew: read
        // back, it would take the copies for changed and drop them from Duplicates.
        removeTree(tree / "data");
        // The settings as the sweep began: what a switch a sequence turned on does never
        // carries over into the next.
        settings.reset();
        tree.write("Korvane.conf", "[General]\nbackgroundUpdateInterval=0\n");
        settings = std::make_unique<Settings>(QString::fromStdString(tree / "Korvane.conf"));
        ExplorerModel::Environment setup = quickExplorerEnvironment(home, settings.get());
        // Scopes inside the home only: a key that picks one scans a few files of the test's.
        setup.scopes = [this] {
            return std::vector<ScanScope>{ScanScope::home(), ScanScope::volume(home + "/Videos")};
        };
        // An external drive of the test's own for "Move to Drive…", where the file system
        // allows one: what it moves leaves the home, as a stray key's would.
        removeTree(drive.path() + "/Backup");
        setup.chooseArchiveFolder = [this](const QString&) -> std::optional<std::string> {
            struct stat there {};
            struct stat here {};
            if (::stat(drive.path().c_str(), &there) != 0 || ::stat(home.c_str(), &here) != 0 ||
                there.st_dev == here.st_dev)
                return std::nullopt;
            return drive.mkdir("Backup");
        };
        model = std::make_unique<ExplorerModel>(std::move(setup));
        model->setSection(ExplorerSection::overview);
        view = new ExplorerView(*model, *settings);
        view->show();
        ASSERT_TRUE(runUntil([&] { return model->index() && !model->isIndexing(); }));
        model->setQuery(QStringLiteral("i"));
        model->search();
        ASSERT_TRUE(runUntil([&] { return !model->isSearching() && !model->results().empty(); }));
        model->findDuplicates();
        ASSERT_TRUE(runUntil([&] { return !model->isFindingDuplicates(); }));
        model->navigateMap({home, home + "/Videos"});
        mapAsMade = model->mapPath();
    }

    // Whether a key changed the model beyond what showing a page puts back, which the next
    // sequence would otherwise start from: the scope, the folder the map shows, the copies
    // ticked, or what the Cleanup List holds besides the file staged for it (an item
    // already staged has no "Add to Cleanup List").
    bool movedOn() const {
        const auto& queued = model->queue().items;
        const bool queueAsMade =
            queued.empty() || (queued.size() == 1 && queued.front().url == home + "/Downloads/old.iso");
        return !(model->scope() == ScanScope::home()) || model->mapPath() != mapAsMade ||
               model->duplicateSelection() != tickedAsShown || !queueAsMade;
    }

    void show(const Page& page, PageState state) {
        delete view;
        settleSweep();
        if (model->queue().items.empty()) model->stage(home + "/Downloads/old.iso", 3'000'000, QStringLiteral("Find"));
        if (model->compress().jobs().empty())
            model->compress().add(std::vector<std::string>{home + "/Pictures/photo.jpg"});
        compressOptions.putBack(model->compress());
        // The old files ticked as the state has them: all, or none.
        std::vector<std::string> toToggle;
        for (const PickRow& row : model->oldFiles()) {
            if (row.isSelected != (state == PageState::oldFilesTicked)) toToggle.push_back(row.url);
        }
        for (const std::string& url : toToggle) model->toggleOldFile(url);
        if (state != PageState::leftoversTicked && !model->apps().leftoverSelection().empty())
            model->apps().setLeftoverSelection({});
        // The search as the world made it: a key in the search field types into it, and the
        // filters' keys narrow it.
        const bool filtered =
            model->findKind() || model->findMinSize() != 0 || model->findWithinDays() || model->findInMapFolder();
        if (model->query() != QStringLiteral("i") || filtered || model->results().empty()) {
            if (model->findKind()) model->setFindKind(std::nullopt);
            if (model->findMinSize() != 0) model->setFindMinSize(0);
            if (model->findWithinDays()) model->setFindWithinDays(std::nullopt);
            if (model->findInMapFolder()) model->setFindInMapFolder(false);
            model->setQuery(QStringLiteral("i"));
            model->search();
            ASSERT_TRUE(runUntil([&] { return !model->isSearching(); }, 120'000));
        }
        tickedAsShown = model->duplicateSelection();
        model->setSection(page.section);
        view = new ExplorerView(*model, *settings);
        view->show();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view, patience));
        awaitQuiet();
        if (auto* map = qobject_cast<SpaceMapPage*>(view->page()); map && map->mode() != modeOf(state)) {
            map->setMode(modeOf(state));
            awaitQuiet();
        }
        if (state == PageState::wentBack) {
            model->navigateMap({home, home + "/Videos", home + "/Videos/Trips"});
            awaitQuiet();
            model->mapBack();
            awaitQuiet();
        }
        if (state == PageState::filePicked) {
            auto* map = qobject_cast<SpaceMapPage*>(view->page());
            ASSERT_NE(map, nullptr);
            map->select({home + "/Videos/Film.mp4", 6'000'000, false});
            awaitQuiet();
        }
        if (state == PageState::leftoversTicked) {
            auto* apps = view->page()->findChild<AppsView*>();
            if (!apps) apps = qobject_cast<AppsView*>(view->page());
            ASSERT_NE(apps, nullptr);
            apps->setTab(AppsTab::leftovers);
            awaitQuiet();
            ASSERT_FALSE(model->apps().leftovers().empty());
            std::set<std::string> all;
            for (const auto& leftover : model->apps().leftovers()) all.insert(leftover.url);
            model->apps().setLeftoverSelection(all);
            awaitQuiet();
        }
        if (state == PageState::resultHighlighted) {
            auto* find = qobject_cast<FindView*>(view->page());
            ASSERT_NE(find, nullptr);
            ASSERT_GT(find->results()->rowCount(), 0);
            find->table()->setCurrentIndex(find->results()->index(0, 0));
            awaitQuiet();
        }
    }

    // Until the work a page or a key started is done: the model's, what the page reads in
    // the background to show (its stops among it) and what it does there for a key, with
    // whatever that starts in turn, however long a loaded machine takes.
    void awaitQuiet() {
        const auto busy = [this] {
            const auto* startup = view ? view->findChild<StartupView*>() : nullptr;
            const auto* developer = model->findChild<DeveloperModel*>();
            return model->isIndexing() || model->isSearching() || model->isFindingDuplicates() ||
                   model->compress().isRunning() || model->apps().isLoading() || model->apps().isLoadingLeftovers() ||
                   model->system().isLoading() || (developer && developer->isLoading()) ||
                   (startup && (startup->isLoading() || !startup->pending().empty()));
        };
        QThreadPool* pool = QThreadPool::globalInstance();
        ASSERT_TRUE(runUntil(
            [&] {
                if (!pool->waitForDone(50) || busy()) return false;
                settleSweep();
                return pool->activeThreadCount() == 0 && !busy();
            },
            120'000));
    }

    SweepWorld worldFor(const Page& page, PageState state, bool withToolbar) {
        SweepWorld world;
        world.window = [this] { return static_cast<QWidget*>(view.data()); };
        // Less the toolkit's own note of where a file dialog was last opened.
        world.snapshot = [this] {
            HomeSnapshot snapshot = snapshotOf(home);
            snapshot.erase(home + "/.config/QtProject.conf");
            addSettings(snapshot, tree / "Korvane.conf");
            return snapshot;
        };
        world.awaitQuiet = [this] { awaitQuiet(); };
        world.putBack = [this, page, state](bool diskChanged) {
            // With the disk as it was, the scope and the map's folder are put back through
            // the model, which is far quicker than building the world anew.
            if (!diskChanged && !(model->scope() == ScanScope::home())) {
                bool switched = false;
                model->setScope(ScanScope::home(), [&] { switched = true; });
                ASSERT_TRUE(runUntil([&] { return switched; }, 120'000));
                awaitQuiet();
                // What the other scope's index replaced: the results and the copies found.
                model->setQuery(QStringLiteral("i"));
                model->search();
                ASSERT_TRUE(runUntil([&] { return !model->isSearching(); }, 120'000));
                model->findDuplicates();
                ASSERT_TRUE(runUntil([&] { return !model->isFindingDuplicates(); }, 120'000));
                awaitQuiet();
            }
            if (!diskChanged && model->mapPath() != mapAsMade) model->navigateMap(mapAsMade);
            if (diskChanged || movedOn()) makeWorld();
            show(page, state);
        };
        // The toolbar and the sidebar are the same on every page: swept once, but for the
        // search field, which shows with Find alone. A stop button quits one of the
        // machine's own processes, outside the test's world.
        world.mayPress = [](const QWidget* stop) { return stop->objectName() != QStringLiteral("stopButton"); };
        world.sweeps = [this, withToolbar, section = page.section, mayPress = world.mayPress](const QWidget* stop) {
            if (!mayPress(stop)) return false;
            if (view->page()->isAncestorOf(stop)) return true;
            if (stop->objectName() == QStringLiteral("searchField")) return section == ExplorerSection::search;
            return withToolbar;
        };
        return world;
    }

    // One part of the page: its share of the stops all its states show between them, swept
    // in each state that lets the focus reach them.
    void sweep(KeyboardSweep& sweeper, const Page& page, bool withToolbar, const SweepShare& share) {
        std::vector<std::vector<sweep_detail::Stop>> stops;
        for (const PageState state : page.states) {
            show(page, state);
            SweepWorld world = worldFor(page, state, withToolbar);
            stops.push_back(KeyboardSweep::candidates(world));
        }
        const auto shared = KeyboardSweep::shareOf(stops, share.part, share.parts);
        for (std::size_t at = 0; at < page.states.size(); ++at) {
            show(page, page.states[at]);
            SweepWorld world = worldFor(page, page.states[at], withToolbar);
            world.share = shared;
            if (modeOf(page.states[at]) != SpaceMode::treemap || page.states[at] == PageState::wentBack) {
                // Only what the states before left: the chart of this mode.
                for (const auto& stop : sweeper.reachedStops()) world.share->erase(stop);
            }
            sweeper.sweep(world, "On " + page.name + " (state " + std::to_string(at + 1) + ")");
        }
    }

    // Compress's options as a new model has them: the model keeps them only in memory, so
    // a check box a sequence ticked would otherwise stay ticked for the next one.
    struct CompressOptions {
        CompressModel fresh;

        void putBack(CompressModel& model) {
            // Choosing a format marks it as the user's: only where it differs.
            if (model.format() != fresh.format()) model.setFormat(fresh.format());
            model.setQuality(fresh.quality());
            model.setUseTargetSize(fresh.useTargetSize());
            model.setTargetMB(fresh.targetMB());
            model.setResize(fresh.resize());
            model.setCustomEdge(fresh.customEdge());
            if (model.codec() != fresh.codec()) model.setCodec(fresh.codec());
            model.setContainer(fresh.container());
            model.setResolution(fresh.resolution());
            model.setMakeGIF(fresh.makeGIF());
            model.setUseVideoTarget(fresh.useVideoTarget());
            model.setVideoTargetMB(fresh.videoTargetMB());
            model.setOutputFolder(fresh.outputFolder());
            model.setRemoveOriginals(fresh.removeOriginals());
        }
    };

    TempTree tree;
    TempTree drive{"/dev/shm"};
    ScopedEnvironment environment;
    std::string home;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<ExplorerModel> model;
    QPointer<ExplorerView> view;
    std::vector<std::string> mapAsMade;
    std::set<std::string> tickedAsShown;
    CompressOptions compressOptions;
};

TEST_P(ExplorerKeyboardSweepTest, NoKeyRemovesWhatTheRingWasNotOn) {
    KeyboardSweep sweeper;
    sweep(sweeper, pages()[GetParam().view], GetParam().view == 0, GetParam());
    EXPECT_GT(sweeper.swept(), 0u);
    std::cout << "stops reached: " << sweeper.reachedCount() << " of " << sweeper.shareSize() << "\n";
    std::string unreached;
    for (const std::string& name : sweeper.unreached()) unreached += "\n    " + name;
    EXPECT_TRUE(unreached.empty()) << "stops of this part no sweep reached:" << unreached;
    const std::vector<SweepFault> faults = sweeper.faults();
    EXPECT_TRUE(faults.empty()) << describeFaults(faults);
}

INSTANTIATE_TEST_SUITE_P(Pages, ExplorerKeyboardSweepTest, ::testing::ValuesIn(pageShares()));

}  // namespace
}  // namespace korvane::test
