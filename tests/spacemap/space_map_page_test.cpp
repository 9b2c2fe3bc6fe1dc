// The space map page over a real explorer model on a temporary home: what a click, a
// double click, the path bar, the mode picker and the filter do, what the inspector and
// the hover line show, and that answers of loads the user has moved on from are dropped.

#include "spacemap/space_map_page.h"
#include "ui/run_until.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "app/settings.h"
#include "cleanup/byte_format.h"
#include "explorer/explorer_model.h"
#include "explorer_window/explorer_pages.h"
#include "spacemap/bubble_chart.h"
#include "spacemap/flame_chart.h"
#include "spacemap/inspector_view.h"
#include "spacemap/mind_map_chart.h"
#include "spacemap/partition_layout.h"
#include "spacemap/path_bar_view.h"
#include "spacemap/space_extras.h"
#include "spacemap/space_list_view.h"
#include "spacemap/space_text.h"
#include "spacemap/sunburst_chart.h"
#include "spacemap/treemap_view.h"
#include "support/focus_marks.h"
#include "support/patience.h"
#include "support/process.h"
#include "support/scoped_environment.h"
#include "support/temp_tree.h"
#include "ui/appearance.h"
#include "ui/segmented_control.h"
#include "ui/text_label.h"

namespace korvane {
namespace {

// Waits for the global thread pool and then delivers queued events, five times over. A background
// job's answer arrives as an event, and handling it can start another job, which the next round
// waits for in turn.
void settle() {
    for (int round = 0; round < 5; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

// The centre of a chart rectangle, truncated to whole pixels. It is used for files, whose tiles
// nest nothing; folders are clicked through header(), since their centre may fall on a nested
// child tile.
QPoint centre(const ChartRect& rect) {
    return {static_cast<int>(rect.x + rect.width / 2), static_cast<int>(rect.y + rect.height / 2)};
}

// Inside a tile, above where a folder tile nests its children.
QPoint header(const ChartRect& rect) {
    // 12 pixels right of and 20 below the tile's top-left corner.
    return {static_cast<int>(rect.x + 12), static_cast<int>(rect.y + 20)};
}

// sendEvent delivers the button-less move before it returns, so the hover state can be checked on
// the next line without running the event loop.
void moveTo(QWidget* widget, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

// Each test gets a fresh temporary tree with a home inside it, its own settings file and data
// folder, and a model whose index is already loaded; the page itself is built only by makePage().
class SpaceMapPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = tree.mkdir("home");
        // Videos holds 10,000,000 bytes (Film 6,000,000 and Trips 4,000,000), then Music
        // 5,000,000, Disk image.iso 4,000,000, Documents 1,500,000 and Holiday.jpg 1,200,000.
        // Videos is therefore the largest item and the first the map lists.
        tree.writeSize("home/Music/Live.flac", 3'000'000);
        tree.writeSize("home/Music/Demo.flac", 2'000'000);
        tree.writeSize("home/Videos/Film.mp4", 6'000'000);
        tree.writeSize("home/Videos/Trips/Clip.mov", 2'500'000);
        tree.writeSize("home/Videos/Trips/Beach.mov", 1'500'000);
        tree.writeSize("home/Documents/Report.pdf", 1'500'000);
        tree.writeSize("home/Disk image.iso", 4'000'000);
        tree.writeSize("home/Holiday.jpg", 1'200'000);
        // The home and the data folder point into the tree, and the settings are stored, before
        // startModel() builds a model that reads them.
        environment.useHome(home);
        environment.set("KORVANE_DATA_DIR", tree / "data");
        settings = std::make_unique<Settings>(QString::fromStdString(tree / "Korvane.conf"));
        settings->setValue(QStringLiteral("backgroundUpdateInterval"), 0);
        startModel();
    }

    // A model of the home with its index loaded; `watchLimit` as the model's Environment.
    void startModel(std::size_t watchLimit = 0) {
        // windowOnScreen always reads false, and chooseArchiveFolder always answers with no
        // folder, so nothing in the model waits on a real window or dialog.
        ExplorerModel::Environment env;
        env.home = home;
        env.dataFolder = tree / "data";
        env.settings = settings.get();
        env.windowOnScreen = [] { return false; };
        env.chooseArchiveFolder = [](const QString&) { return std::optional<std::string>(); };
        env.watchLimit = watchLimit;
        model = std::make_unique<ExplorerModel>(env);
        // The callback only sets a flag. The wait goes on until the index exists and the map path
        // holds its first folder, so tests can read mapPath() at once.
        bool loaded = false;
        model->buildIndexIfNeeded([&loaded] { loaded = true; });
        ASSERT_TRUE(runUntil([&] { return loaded && model->index() && !model->mapPath().empty(); }));
    }

    void TearDown() override {
        // The page is built over references to the model and settings, so it goes first. Settling
        // after each lets the work it started finish before anything that work refers to is
        // destroyed.
        page.reset();
        settle();
        model.reset();
        settle();
    }

    SpaceMapPage& makePage() {
        // A fixed size of 1100 by 700 gives every test the same tile layout. show() and
        // processEvents() let the first layout happen before tiles are read. A later call replaces
        // the page and destroys the old one.
        page = std::make_unique<SpaceMapPage>(*model, *settings);
        page->resize(1100, 700);
        page->show();
        QCoreApplication::processEvents();
        return *page;
    }

    // The tile of the item at `path` in the treemap.
    const TreemapTile& tileOf(const std::string& path) {
        for (const TreemapTile& tile : page->treemap()->tiles()) {
            if (tile.item.url == path) return tile;
        }
        ADD_FAILURE() << "no tile for " << path;
        // After a failure a static empty tile is returned, so the reference stays valid and the
        // test carries on with a harmless rectangle.
        static TreemapTile none;
        return none;
    }

    // For example, path("Videos/Trips") is the home followed by "/Videos/Trips".
    std::string path(const std::string& relative) const { return home + "/" + relative; }

    // Declared first, the tree is destroyed last: after the page, the model, the settings and the
    // environment.
    test::TempTree tree;
    test::ScopedEnvironment environment;
    std::string home;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<ExplorerModel> model;
    std::unique_ptr<SpaceMapPage> page;
};

TEST_F(SpaceMapPageTest, TheExplorerHostsThePageForItsSection) {
    // The explorer's map section builds this page, and with freshly stored settings it opens in
    // treemap mode.
    std::unique_ptr<QWidget> hosted(ExplorerPages::make(ExplorerSection::map, {*model, *settings}));
    auto* shown = qobject_cast<SpaceMapPage*>(hosted.get());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->mode(), SpaceMode::treemap);
}

TEST_F(SpaceMapPageTest, ClickSelectsDoubleClickDescendsAndThePathBarClimbs) {
    SpaceMapPage& p = makePage();
    ASSERT_EQ(p.mode(), SpaceMode::treemap);

    // A single click on a folder's header only selects it; the map path stays at the home.
    QTest::mouseClick(p.treemap(), Qt::LeftButton, {}, header(tileOf(path("Music")).rect));
    ASSERT_TRUE(p.selected());
    EXPECT_EQ(p.selected()->url, path("Music"));
    EXPECT_EQ(model->mapPath(), std::vector<std::string>{home});

    // A double click on a folder's header opens it, and the path grows to two folders. Videos
    // lists Film.mp4 and Trips, hence two items and two crumbs.
    QTest::mouseDClick(p.treemap(), Qt::LeftButton, {}, header(tileOf(path("Videos")).rect));
    EXPECT_EQ(model->mapPath(), (std::vector<std::string>{home, path("Videos")}));
    EXPECT_FALSE(p.selected()) << "a new folder starts without a selection";
    EXPECT_TRUE(model->canGoBack());
    EXPECT_EQ(p.items().size(), 2U);
    EXPECT_EQ(p.pathBar()->crumbs().size(), 2);
    EXPECT_TRUE(p.pathBar()->status().startsWith(QStringLiteral("2 items, ")));

    // A file only selects, even on a double click.
    QTest::mouseDClick(p.treemap(), Qt::LeftButton, {}, centre(tileOf(path("Videos/Film.mp4")).rect));
    EXPECT_EQ(model->mapPath().size(), 2U);
    ASSERT_TRUE(p.selected());
    EXPECT_EQ(p.selected()->url, path("Videos/Film.mp4"));

    // The first crumb is the home; clicking it climbs back and drops the crumb for Videos.
    QTest::mouseClick(p.pathBar()->crumbs().front(), Qt::LeftButton);
    EXPECT_EQ(model->mapPath(), std::vector<std::string>{home});
    EXPECT_EQ(p.pathBar()->crumbs().size(), 1);
}

// Where the keyboard focus is, on every control of the page: the crumbs of a path two
// folders deep, the toolbar, the chart, the inspector of a selected item, and in the list
// mode the list's current row; light and dark.
TEST_F(SpaceMapPageTest, EveryControlShowsWhereTheKeyboardFocusIs) {
    SpaceMapPage& p = makePage();
    // Going two folders deep gives three crumbs to check, and selecting the first item fills the
    // inspector with controls of its own.
    model->navigateMap({home, path("Videos"), path("Videos/Trips")});
    settle();
    ASSERT_EQ(p.pathBar()->crumbs().size(), 3);
    p.setShowInspector(true);
    p.select(p.items().front());
    p.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p, test::patience));
    // Each appearance is checked in both treemap and list mode, since the list has a current row
    // of its own.
    for (const char* appearance : {"light", "dark"}) {
        Appearance::apply(QString::fromLatin1(appearance));
        settle();
        for (const SpaceMode mode : {SpaceMode::treemap, SpaceMode::list}) {
            p.setMode(mode);
            settle();
            test::expectFocusMarks(&p, std::string(appearance) + (mode == SpaceMode::list ? ", list" : ", treemap"));
        }
    }
    // Light is put back so later tests in the same process start from it.
    Appearance::apply(QStringLiteral("light"));
}

TEST_F(SpaceMapPageTest, NestedChildTilesOpenTheirOwnFolder) {
    SpaceMapPage& p = makePage();
    std::optional<TreemapTile> trips;
    // Only the nested (isChild) tile for Trips counts, so the double click lands on the child
    // inside Videos' tile, not on Videos itself.
    for (const TreemapTile& tile : p.treemap()->tiles()) {
        if (tile.isChild && tile.item.url == path("Videos/Trips")) trips = tile;
    }
    ASSERT_TRUE(trips) << "the Videos tile is large enough to show its children";
    QTest::mouseDClick(p.treemap(), Qt::LeftButton, {}, centre(trips->rect));
    // The child opens directly, and the path gains the folder between.
    EXPECT_EQ(model->mapPath(), (std::vector<std::string>{home, path("Videos"), path("Videos/Trips")}));
    EXPECT_EQ(p.pathBar()->crumbs().size(), 3) << "the folder between has its crumb";
    // One step back returns to the home, where the jump started, not to Videos.
    model->mapBack();
    EXPECT_EQ(model->mapPath(), std::vector<std::string>{home});
}

TEST_F(SpaceMapPageTest, HoverNamesTheTileWithoutLayingOutAgain) {
    SpaceMapPage& p = makePage();
    // The tile is copied and the layout count read before hovering, to compare once the hover is
    // done.
    const TreemapTile music = tileOf(path("Music"));
    const int layouts = p.treemap()->layoutCount();
    moveTo(p.treemap(), header(music.rect));
    // The expected line comes from SpaceText::hover itself, then is checked for the "~/" form of
    // the home and for the folder mark.
    const QString expected = QString::fromStdString(SpaceText::hover(music.item, true, home));
    EXPECT_EQ(p.hovered(), expected);
    EXPECT_TRUE(expected.startsWith(QStringLiteral("~/Music — ")));
    EXPECT_TRUE(expected.endsWith(QStringLiteral(" — folder")));
    // While a tile is hovered, the path bar's status shows the hover line.
    EXPECT_EQ(p.pathBar()->status(), expected);
    EXPECT_EQ(p.treemap()->hoveredUrl(), path("Music"));

    moveTo(p.treemap(), centre(tileOf(path("Disk image.iso")).rect));
    EXPECT_FALSE(p.hovered().endsWith(QStringLiteral(" — folder"))) << "files carry no folder mark";
    // A Leave event clears the hover, and the status goes back to the item count and the map's
    // total size.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(p.treemap(), &leave);
    EXPECT_TRUE(p.hovered().isEmpty());
    EXPECT_TRUE(
        p.pathBar()->status().endsWith(QString::fromStdString(" items, " + ByteFormat::longText(model->mapSize()))));
    // repaint() paints at once, so a layout set off by painting would already show in the count.
    p.treemap()->repaint();
    EXPECT_EQ(p.treemap()->layoutCount(), layouts) << "hovering only repaints";
}

TEST_F(SpaceMapPageTest, HoverIsReportedAgainAfterThePageDroppedIt) {
    // Each way the page drops its hover line, then the pointer comes back to the same tile.
    const std::vector<std::pair<const char*, std::function<void(SpaceMapPage&)>>> drops = {
        {"another mode and back",
         [](SpaceMapPage& p) {
             p.setMode(SpaceMode::list);
             p.setMode(SpaceMode::treemap);
         }},
        {"into a folder and back",
         [this](SpaceMapPage&) {
             model->openInMap(path("Music"));
             model->mapBack();
         }},
    };
    // Each round builds a new page, so the second drop starts clean. The pointer goes to the same
    // point on the Videos header before and after the drop.
    for (const auto& [name, drop] : drops) {
        SpaceMapPage& p = makePage();
        const QPoint at = header(tileOf(path("Videos")).rect);
        moveTo(p.treemap(), at);
        const QString line = p.hovered();
        ASSERT_TRUE(line.startsWith(QStringLiteral("~/Videos — "))) << name;
        // The drop clears the hover line. Moving back to the very same point must report it again,
        // not be taken for no change.
        drop(p);
        EXPECT_TRUE(p.hovered().isEmpty()) << name;
        moveTo(p.treemap(), at);
        EXPECT_EQ(p.hovered(), line) << name;
        EXPECT_EQ(p.pathBar()->status(), line) << name;
    }
}

TEST_F(SpaceMapPageTest, TheHoveredTileLightensAndDarkensBack) {
    SpaceMapPage& p = makePage();
    TreemapView* treemap = p.treemap();
    const TreemapTile iso = tileOf(path("Disk image.iso"));
    // Near the top of the file's tile, where the lightening shows, and right of its label.
    const QPoint corner(static_cast<int>(iso.rect.x + iso.rect.width - 12), static_cast<int>(iso.rect.y + 10));
    // The lightness of one pixel of a fresh grab of the treemap.
    auto shade = [&] { return treemap->grab().toImage().pixelColor(corner).lightnessF(); };
    const double resting = shade();
    moveTo(treemap, centre(iso.rect));
    // The hover shading is waited out through hoverSettled(); after that the pixel must be lighter
    // by more than 0.01.
    ASSERT_TRUE(runUntil([&] { return treemap->hoverSettled(); }));
    EXPECT_GT(shade(), resting + 0.01);
    // Hovering another tile brings the file's pixel back to within 0.005 of its resting lightness.
    moveTo(treemap, header(tileOf(path("Videos")).rect));
    ASSERT_TRUE(runUntil([&] { return treemap->hoverSettled(); }));
    EXPECT_NEAR(shade(), resting, 0.005);
}

TEST_F(SpaceMapPageTest, TheInspectorShowsTheSelectedItemsDetails) {
    SpaceMapPage& p = makePage();
    InspectorView* inspector = p.inspector();
    ASSERT_TRUE(inspector->item());
    EXPECT_EQ(inspector->item()->url, home) << "without a selection the map folder is shown";
    // The figures arrive later, from a background read.
    ASSERT_TRUE(runUntil([&] { return inspector->details().has_value(); }));

    // mapItems() lists Videos first, as the largest item of the home.
    p.select(model->mapItems().front());
    const std::string videos = path("Videos");
    ASSERT_EQ(p.selected()->url, videos);
    EXPECT_FALSE(inspector->details()) << "another item's figures are not kept";
    ASSERT_TRUE(runUntil([&] { return inspector->details().has_value(); }));
    // Once they arrive, they equal what the index gives for the folder.
    EXPECT_EQ(inspector->details(), model->index()->details(videos));
    // Videos holds Film.mp4 and Trips with two clips: "folders" stays plural for one.
    auto* contents = inspector->findChild<TextLabel*>(QStringLiteral("value:Contents"));
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->fullText(), QStringLiteral("3 files\n1 folders"));
    EXPECT_TRUE(inspector->findChild<QWidget*>(QStringLiteral("largest")));

    // The third field marks whether the item is a folder; here it is a file, passed by value
    // rather than through a chart.
    const FolderSize file{path("Disk image.iso"), 4'000'000, false};
    p.select(file);
    ASSERT_TRUE(runUntil([&] { return inspector->details().has_value(); }));
    EXPECT_EQ(inspector->details(), model->index()->details(file.url));
    // A file shows its modified time instead of a contents count or a largest-items box.
    EXPECT_TRUE(inspector->findChild<QWidget*>(QStringLiteral("value:Modified")));
    EXPECT_FALSE(inspector->findChild<QWidget*>(QStringLiteral("value:Contents")));
    EXPECT_FALSE(inspector->findChild<QWidget*>(QStringLiteral("largest")));
    auto* stage = inspector->findChild<QAbstractButton*>(QStringLiteral("stage"));
    ASSERT_TRUE(stage);
    EXPECT_FALSE(stage->isEnabled()) << "a file directly in the home folder cannot be staged";
}

// Past the watch limit a Rescan walks the folders out of view and changes their sizes
// under the same event id; the inspector reads the item again all the same.
TEST_F(SpaceMapPageTest, TheInspectorFollowsAWalkOfTheFoldersOutOfView) {
    // One watch, the home's own: the folders in it lie out of view.
    model.reset();
    settle();
    // The first model is destroyed and settled before a new one starts over the same data folder,
    // this time with a watch limit of 1.
    startModel(1);
    // The wait is for the timer the model keeps for folders out of view.
    ASSERT_TRUE(runUntil([&] { return model->hasOutOfViewTimer(); }, test::patience));
    SpaceMapPage& p = makePage();
    InspectorView* inspector = p.inspector();
    QTest::mouseClick(p.treemap(), Qt::LeftButton, {}, header(tileOf(path("Documents")).rect));
    ASSERT_TRUE(p.selected());
    ASSERT_EQ(p.selected()->url, path("Documents"));
    ASSERT_TRUE(runUntil([&] { return inspector->details().has_value(); }));
    const ItemDetails before = *inspector->details();

    // The new file adds 20,000,000 bytes; the check below asks for more than 19,000,000 more after
    // the rescan.
    tree.writeSize("home/Documents/Added.bin", 20'000'000);
    bool rescanned = false;
    model->rescan([&] { rescanned = true; });
    ASSERT_TRUE(runUntil([&] { return rescanned; }, test::patience));
    const std::optional<ItemDetails> after = model->index()->details(path("Documents"));
    ASSERT_TRUE(after);
    ASSERT_GT(after->size, before.size + 19'000'000) << "the walk found the new file";
    // The selection does not change, yet the inspector must take up the new figures, with one file
    // more than before.
    EXPECT_TRUE(runUntil([&] { return inspector->details() == after; }, test::patience));
    EXPECT_EQ(inspector->shownSize(), after->size);
    EXPECT_EQ(inspector->details()->files, before.files + 1);
}

TEST_F(SpaceMapPageTest, AnswersForAnItemLeftBehindAreDropped) {
    SpaceMapPage& p = makePage();
    InspectorView* inspector = p.inspector();
    // Counts each time the inspector applies an answer.
    QSignalSpy applied(inspector, &InspectorView::detailsApplied);
    // Three selections in a row, faster than any answer: only the last one may land.
    p.select({path("Videos"), model->index()->size(path("Videos")), true});
    p.select({path("Music"), model->index()->size(path("Music")), true});
    p.select({path("Documents"), model->index()->size(path("Documents")), true});
    // Only here does the event loop run, so all three reads were asked for before any of them
    // answered.
    settle();
    EXPECT_EQ(applied.count(), 1);
    // The one answer applied is for Documents, the last selection.
    EXPECT_EQ(inspector->details(), model->index()->details(path("Documents")));
}

TEST_F(SpaceMapPageTest, SegmentsOfAFolderLeftBehindAreDropped) {
    SpaceMapPage& p = makePage();
    // Counts the answers for chart extras that the page applies.
    QSignalSpy applied(&p, &SpaceMapPage::extrasApplied);
    p.setMode(SpaceMode::sunburst);
    // Switching to the sunburst asks for the home's partition; opening Videos before that answer
    // arrives makes it stale.
    model->openInMap(path("Videos"));
    settle();
    EXPECT_EQ(applied.count(), 1) << "the root's partition arrived after the user left the root";
    // The page asks the layout for depth 4. The sunburst shows the page's own segments, titled
    // with the open folder.
    EXPECT_EQ(p.segments(), Partition::layout(*model->index(), path("Videos"), 4));
    EXPECT_EQ(p.sunburst()->segments(), p.segments());
    EXPECT_EQ(p.sunburst()->centerTitle(), QStringLiteral("Videos"));
}

TEST_F(SpaceMapPageTest, ThePickerSwitchesModesAndStoresThem) {
    SpaceMapPage& p = makePage();
    auto* picker = p.findChild<SegmentedControl*>(QStringLiteral("modePicker"));
    // Finds a picker segment by its title, or gives nullptr.
    const auto segment = [&](const char* title) {
        for (int i = 0; i < picker->count(); ++i)
            if (picker->title(i) == QLatin1String(title)) return picker->segment(i);
        return static_cast<QAbstractButton*>(nullptr);
    };
    // A one-letter filter is set before switching, to see which modes keep it.
    p.findChild<QLineEdit*>(QStringLiteral("filter"))->setText(QStringLiteral("o"));
    EXPECT_EQ(p.filter(), QStringLiteral("o"));

    QTest::mouseClick(segment("List"), Qt::LeftButton);
    EXPECT_EQ(p.mode(), SpaceMode::list);
    // The mode is stored by its title.
    EXPECT_EQ(settings->stringValue(QStringLiteral("spaceMode")), QStringLiteral("List"));
    EXPECT_EQ(p.filter(), QStringLiteral("o")) << "the list keeps the filter";

    QTest::mouseClick(segment("Flame"), Qt::LeftButton);
    EXPECT_EQ(settings->stringValue(QStringLiteral("spaceMode")), QStringLiteral("Flame"));
    EXPECT_TRUE(p.filter().isEmpty()) << "the flame chart shows everything";
    EXPECT_FALSE(p.findChild<QLineEdit*>(QStringLiteral("filter"))->isVisible());
    // In flame mode the filter is emptied and its field hidden, and colour by type is disabled.
    EXPECT_FALSE(p.findChild<QToolButton*>(QStringLiteral("colorByType"))->isEnabled());
    ASSERT_TRUE(runUntil([&] { return !p.flame()->segments().empty(); }));
    // The flame chart shows the home's partition to depth 4, read in the background.
    EXPECT_EQ(p.flame()->segments(), Partition::layout(*model->index(), home, 4));

    // A page built afresh opens in the stored mode.
    page.reset();
    // A new page takes its mode from the stored setting.
    EXPECT_EQ(makePage().mode(), SpaceMode::flame);
}

// Clicking through the modes where each segment was a moment ago lands on that mode: the
// switcher stands still while the filter field and the colour switch come and go.
TEST_F(SpaceMapPageTest, TheModeSwitcherStaysInPlaceInEveryMode) {
    // Runs with colour by type off and on, since that changes which controls share the row with
    // the picker.
    for (const bool colourByType : {false, true}) {
        SCOPED_TRACE(colourByType ? "colour by type" : "plain");
        settings->setValue(QStringLiteral("spaceMode"), QStringLiteral("Treemap"));
        settings->setValue(QStringLiteral("colorByType"), colourByType);
        SpaceMapPage& p = makePage();
        auto* picker = p.findChild<SegmentedControl*>(QStringLiteral("modePicker"));
        ASSERT_NE(picker, nullptr);
        // The picker's rectangle and its segment centres are recorded once, in page coordinates,
        // before any click.
        const QRect first(picker->mapTo(&p, QPoint(0, 0)), picker->size());
        std::vector<QPoint> centres;
        for (int i = 0; i < picker->count(); ++i) {
            centres.push_back(picker->segment(i)->mapTo(&p, picker->segment(i)->rect().center()));
        }
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < picker->count(); ++i) {
                // The click goes to whatever widget now lies at a recorded centre, so a picker
                // that had moved would send it to the wrong segment or to another control.
                QWidget* under = p.childAt(centres[static_cast<std::size_t>(i)]);
                ASSERT_NE(under, nullptr);
                QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&p, centres[static_cast<std::size_t>(i)]));
                QCoreApplication::processEvents();
                // Segment i must give the i-th entry of SpaceModes::allCases(), and the picker
                // keeps its first rectangle after every click; two rounds go through each mode
                // twice.
                EXPECT_EQ(p.mode(), SpaceModes::allCases()[static_cast<std::size_t>(i)]) << "segment " << i;
                EXPECT_EQ(QRect(picker->mapTo(&p, QPoint(0, 0)), picker->size()), first) << "segment " << i;
            }
        }
        page.reset();
    }
}

TEST_F(SpaceMapPageTest, TheStoredModeIsReadExactly) {
    struct Case {
        const char* stored;
        SpaceMode mode;
    };
    // The stored title must match exactly: the lower-case "mind map" and the unknown "Pie" both
    // open the treemap.
    for (const Case& c : {Case{"Mind Map", SpaceMode::mindMap}, Case{"mind map", SpaceMode::treemap},
                          Case{"Age Map", SpaceMode::age}, Case{"Pie", SpaceMode::treemap}}) {
        settings->setValue(QStringLiteral("spaceMode"), QString::fromLatin1(c.stored));
        EXPECT_EQ(makePage().mode(), c.mode) << c.stored;
    }
}

TEST_F(SpaceMapPageTest, TheFilterNarrowsTheCountButNotTheSize) {
    SpaceMapPage& p = makePage();
    // "MUSIC" in capitals still matches Music.
    p.findChild<QLineEdit*>(QStringLiteral("filter"))->setText(QStringLiteral("MUSIC"));
    ASSERT_EQ(p.items().size(), 1U);
    // The count narrows to one item, but the size stays the whole map folder's.
    EXPECT_EQ(p.pathBar()->status(),
              QStringLiteral("1 item, ") + QString::fromStdString(ByteFormat::longText(model->mapSize())));
    const auto& tiles = p.treemap()->tiles();
    // One top-level tile; nested child tiles are not counted.
    EXPECT_EQ(std::count_if(tiles.begin(), tiles.end(), [](const TreemapTile& tile) { return !tile.isChild; }), 1);
}

TEST_F(SpaceMapPageTest, ColourByTypeLoadsKindsAndShowsTheLegend) {
    SpaceMapPage& p = makePage();
    // The toggle is stored at once, and the kind legend appears.
    QTest::mouseClick(p.findChild<QToolButton*>(QStringLiteral("colorByType")), Qt::LeftButton);
    EXPECT_EQ(settings->boolValue(QStringLiteral("colorByType")), true);
    EXPECT_TRUE(p.findChild<QWidget*>(QStringLiteral("kindLegendPanel"))->isVisible());
    // Kinds load in the background, then equal SpaceExtras::kinds over the map's items.
    ASSERT_TRUE(runUntil([&] { return !p.kinds().empty(); }));
    EXPECT_EQ(p.kinds(), SpaceExtras::kinds(*model->index(), model->mapItems()));
    for (const TreemapTile& tile : p.treemap()->tiles()) EXPECT_FALSE(tile.isChild) << "no nesting by kind";

    // In the sunburst the legend hides, but the setting stays on.
    p.setMode(SpaceMode::sunburst);
    EXPECT_FALSE(p.findChild<QWidget*>(QStringLiteral("kindLegendPanel"))->isVisible());
    EXPECT_TRUE(p.colorByType());
}

TEST_F(SpaceMapPageTest, ListRowsSelectAndOpen) {
    SpaceMapPage& p = makePage();
    p.setMode(SpaceMode::list);
    SpaceListView* list = p.list();
    // The row rectangle for an item, taking row i of the list's model to be item i of the page.
    auto rowOf = [&](const std::string& url) {
        const auto& items = p.items();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].url == url) return list->visualRect(list->model()->index(static_cast<int>(i), 0));
        }
        return QRect();
    };
    // The space between the name and the bar takes the click too.
    const QRect iso = rowOf(path("Disk image.iso"));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(iso.center().x(), iso.center().y()));
    // On a file the double click only selects.
    ASSERT_TRUE(p.selected());
    EXPECT_EQ(p.selected()->url, path("Disk image.iso"));
    const QRect music = rowOf(path("Music"));
    // On a folder the double click opens it.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, music.center());
    EXPECT_EQ(model->mapPath().back(), path("Music"));
}

TEST_F(SpaceMapPageTest, TheItemMenuFollowsTheItem) {
    SpaceMapPage& p = makePage();
    // The menu's texts for an item, with each separator as "-".
    auto entries = [&](const FolderSize& item) {
        QMenu menu;
        p.fillMenu(menu, item);
        QStringList texts;
        for (QAction* action : menu.actions()) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    };
    // A folder gets Open and no Compress…; the file Holiday.jpg gets Compress… and no Open.
    EXPECT_EQ(entries({path("Music"), 5'000'000, true}),
              (QStringList{"Open", "Show in Files", "Quick Look", "-", "Add to Cleanup List", "Move to Drive…", "-",
                           "Copy Path"}));
    EXPECT_EQ(entries({path("Holiday.jpg"), 1'200'000, false}),
              (QStringList{"Show in Files", "Quick Look", "-", "Add to Cleanup List", "Move to Drive…", "Compress…",
                           "-", "Copy Path"}));
    // Report.pdf, a file inside Documents, gets no Compress… entry.
    EXPECT_EQ(entries({path("Documents/Report.pdf"), 1'500'000, false}).count(QStringLiteral("Compress…")), 0);
}

TEST_F(SpaceMapPageTest, TheItemMenuAndTheKeysActOnTheItem) {
    SpaceMapPage& p = makePage();
    // Triggers the entry with the given text; the return only ends the search, since trigger()
    // gives nothing back.
    auto choose = [&](const FolderSize& item, const QString& entry) {
        QMenu menu;
        p.fillMenu(menu, item);
        for (QAction* action : menu.actions()) {
            if (action->text() == entry) return action->trigger();
        }
        ADD_FAILURE() << "no entry " << entry.toStdString();
    };
    const FolderSize trips{path("Videos/Trips"), model->index()->size(path("Videos/Trips")), true};
    // Staging a folder two levels down queues it, with "Space map" as its source.
    choose(trips, QStringLiteral("Add to Cleanup List"));
    ASSERT_EQ(model->queue().items.size(), 1U);
    EXPECT_EQ(model->queue().items.back().url, trips.url);
    EXPECT_EQ(model->queue().items.back().source, "Space map");

    // Directly in the home folder: the model refuses and says why.
    model->setMessage(std::nullopt);
    // The message was cleared just before, so the message checked next is the refusal.
    choose({path("Music"), 5'000'000, true}, QStringLiteral("Add to Cleanup List"));
    EXPECT_EQ(model->queue().items.size(), 1U);
    EXPECT_TRUE(model->message());

    // Copy Path puts the full path on the clipboard.
    choose({path("Holiday.jpg"), 1'200'000, false}, QStringLiteral("Copy Path"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(path("Holiday.jpg")))
        << "the full path, not the ~ form";

    // Ctrl+Backspace stages the selection; without one it does nothing.
    p.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p, test::patience));
    // Nothing has been selected yet, so the key queues nothing.
    QTest::keyClick(&p, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(model->queue().items.size(), 1U);
    p.select({path("Documents/Report.pdf"), 1'500'000, false});
    QTest::keyClick(&p, Qt::Key_Backspace, Qt::ControlModifier);
    ASSERT_EQ(model->queue().items.size(), 2U);
    EXPECT_EQ(model->queue().items.back().url, path("Documents/Report.pdf"));
    EXPECT_EQ(model->queue().items.back().source, "Space map");
}

// In the list, the keys on the selection act on its row only while the list shows it: with
// the filter taking it out, they do nothing; once the row is back, they act.
TEST_F(SpaceMapPageTest, TheKeysOnTheSelectionWaitWhileTheFilterHidesItsRow) {
    SpaceMapPage& p = makePage();
    p.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p, test::patience));
    p.setMode(SpaceMode::list);
    const std::string trips = path("Videos/Trips");
    struct Case {
        const char* filter;
        const char* key;
        Qt::Key code;
        std::function<bool()> acted;
    };
    // Both filters hide Trips: "zzz" matches nothing and "Film" only Film.mp4. Ctrl+Backspace
    // counts as acting once anything is queued, and Ctrl+Down once Trips is open.
    const std::vector<Case> cases = {
        {"zzz", "Ctrl+Backspace", Qt::Key_Backspace, [&] { return !model->queue().items.empty(); }},
        {"Film", "Ctrl+Backspace", Qt::Key_Backspace, [&] { return !model->queue().items.empty(); }},
        {"zzz", "Ctrl+Down", Qt::Key_Down, [&] { return model->mapPath().back() == trips; }},
        {"Film", "Ctrl+Down", Qt::Key_Down, [&] { return model->mapPath().back() == trips; }},
    };
    auto* filter = p.findChild<QLineEdit*>(QStringLiteral("filter"));
    ASSERT_TRUE(filter);
    for (const Case& one : cases) {
        SCOPED_TRACE(std::string(one.key) + ", filter " + one.filter);
        // Each case starts from an empty queue, with Videos open and Trips selected, so the last
        // case's result is gone.
        model->clearQueue();
        model->openInMap(path("Videos"));
        settle();
        p.select({trips, model->index()->size(trips), true});
        filter->setText(QString::fromLatin1(one.filter));
        settle();
        // Trips stays selected while its row is hidden.
        for (const FolderSize& shown : p.items()) ASSERT_NE(shown.url, trips) << "the filter hides the row";
        ASSERT_TRUE(p.selected());
        QTest::keyClick(&p, one.code, Qt::ControlModifier);
        settle();
        EXPECT_FALSE(one.acted()) << "nothing while the row is hidden";
        // With the filter cleared the row is back, and the same key acts.
        filter->clear();
        settle();
        QTest::keyClick(&p, one.code, Qt::ControlModifier);
        settle();
        EXPECT_TRUE(one.acted()) << "the row shown, the key acts";
    }
}

TEST_F(SpaceMapPageTest, ChartsSelectAndOpenWhatTheyShow) {
    SpaceMapPage& p = makePage();
    p.setMode(SpaceMode::bubbles);
    const auto& bubbles = p.bubbles()->bubbles();
    ASSERT_FALSE(bubbles.empty());
    const ChartBubble biggest = bubbles.front();
    // The first bubble is clicked 0.9 of its radius below its centre, still inside the circle.
    const QPoint at(static_cast<int>(biggest.circle.center.x),
                    static_cast<int>(biggest.circle.center.y + 0.9 * biggest.circle.radius));
    QTest::mouseClick(p.bubbles(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(p.selected());
    EXPECT_EQ(p.selected()->url, biggest.item.url);

    p.setMode(SpaceMode::mindMap);
    // Node 0 is the root and node 1 a branch; the double clicks go to the middle of their
    // rectangles on the chart's canvas widget.
    const MindMapPicture& picture = p.mindMap()->picture();
    ASSERT_GE(picture.nodes.size(), 2U);
    QWidget* canvas = p.mindMap()->widget();
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, p.mindMap()->nodeRect(0).center().toPoint());
    EXPECT_EQ(model->mapPath().size(), 1U) << "the root does not open";
    const std::string branch = picture.nodes[1].item.url;
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, p.mindMap()->nodeRect(1).center().toPoint());
    // A branch opens its folder.
    EXPECT_EQ(model->mapPath().back(), branch);
}

TEST_F(SpaceMapPageTest, ShortcutsActWhileThePageIsShown) {
    SpaceMapPage& p = makePage();
    p.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p, test::patience));
    auto* toggle = p.findChild<QToolButton*>(QStringLiteral("inspectorToggle"));
    // The tooltip names the shortcut and what it will do next.
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Hide Inspector (Ctrl+Alt+I)"));
    QTest::keyClick(&p, Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(p.showInspector());
    EXPECT_FALSE(p.inspector()->isVisible());
    EXPECT_EQ(settings->boolValue(QStringLiteral("showInspector")), false);
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Show Inspector (Ctrl+Alt+I)"));

    // Ctrl+4 switches to the mind map.
    QTest::keyClick(&p, Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(p.mode(), SpaceMode::mindMap);

    QTest::keyClick(&p, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(model->mapPath().size(), 1U) << "nothing above the scope's root";
    // With Music selected, Ctrl+Down opens it, Ctrl+[ goes back, Ctrl+] goes forward and Ctrl+Up
    // climbs to the parent.
    p.select({path("Music"), model->index()->size(path("Music")), true});
    QTest::keyClick(&p, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(model->mapPath().back(), path("Music"));
    QTest::keyClick(&p, Qt::Key_BracketLeft, Qt::ControlModifier);
    EXPECT_EQ(model->mapPath().back(), home);
    QTest::keyClick(&p, Qt::Key_BracketRight, Qt::ControlModifier);
    EXPECT_EQ(model->mapPath().back(), path("Music"));
    QTest::keyClick(&p, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(model->mapPath().back(), home);
}

// Space on one of the inspector's largest items opens that folder; the inspector, built
// anew for it, keeps the keyboard focus, and a second Space opens nothing more.
TEST_F(SpaceMapPageTest, SpaceOnALargestItemKeepsTheFocusInTheInspector) {
    SpaceMapPage& p = makePage();
    p.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p, test::patience));
    InspectorView* inspector = p.inspector();
    p.select(model->mapItems().front());
    ASSERT_EQ(p.selected()->url, path("Videos"));
    // The buttons of the inspector's largest-items box, or none while the box is not built.
    const auto rows = [&] {
        auto* box = inspector->findChild<QWidget*>(QStringLiteral("largest"));
        return box ? box->findChildren<QAbstractButton*>() : QList<QAbstractButton*>();
    };
    ASSERT_TRUE(runUntil([&] { return !rows().isEmpty(); }));
    QAbstractButton* row = nullptr;
    for (QAbstractButton* shown : rows()) {
        // Trips is found by accessible name among Videos' largest items.
        if (shown->accessibleName() == QStringLiteral("Trips")) row = shown;
    }
    ASSERT_TRUE(row);
    // Focus is given as if by Tab, so that Space presses the row.
    row->setFocus(Qt::TabFocusReason);
    const std::vector<std::string> opened = model->mapPath();
    QTest::keyClick(row, Qt::Key_Space);
    // The path changes once Trips opens; events are processed once more so the rebuilt inspector
    // can settle its focus.
    ASSERT_TRUE(runUntil([&] { return model->mapPath() != opened; }));
    QCoreApplication::processEvents();
    const std::vector<std::string> after = model->mapPath();
    // Whatever holds the focus now must be the inspector or lie inside it.
    QWidget* held = QApplication::focusWidget();
    ASSERT_TRUE(held);
    EXPECT_TRUE(held == inspector || inspector->isAncestorOf(held));
    QTest::keyClick(held, Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_EQ(model->mapPath(), after) << "a second Space opens nothing more";
}

// Names with "&" are no keyboard mnemonics: the path bar's crumbs and the inspector's
// largest items show them as written, and Alt with the character after "&" presses nothing.
TEST_F(SpaceMapPageTest, NamesWithAmpersandsShowAsWrittenAndTakeNoShortcut) {
    // These files are written after the fixture's index was built, so the index is built again and
    // awaited until indexing is over.
    tree.writeSize("home/R&D/Plans & Costs.bin", 9'000'000);
    tree.writeSize("home/R&D/Q&A.txt", 1'500'000);
    bool built = false;
    model->buildIndex([&] { built = true; });
    ASSERT_TRUE(runUntil([&] { return built && model->index() && !model->isIndexing(); }));
    // Opened before the page is built, so the page starts in R&D.
    model->openInMap(path("R&D"));
    SpaceMapPage& p = makePage();
    p.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p, test::patience));
    ASSERT_EQ(model->mapPath().back(), path("R&D"));
    QAbstractButton* crumb = nullptr;
    for (QWidget* widget : p.pathBar()->crumbs()) {
        // The crumb is found by its accessible name, which holds the folder name as written.
        if (widget->accessibleName() == QStringLiteral("R&D")) crumb = qobject_cast<QAbstractButton*>(widget);
    }
    ASSERT_NE(crumb, nullptr);
    // R&D's two files fill the largest-items box with two rows.
    ASSERT_TRUE(runUntil([&] {
        auto* box = p.inspector()->findChild<QWidget*>(QStringLiteral("largest"));
        return box && box->findChildren<QAbstractButton*>().size() == 2;
    }));
    std::vector<QAbstractButton*> buttons{crumb};
    QStringList names;
    for (auto* row : p.inspector()->findChild<QWidget*>(QStringLiteral("largest"))->findChildren<QAbstractButton*>()) {
        buttons.push_back(row);
        names << row->accessibleName();
    }
    EXPECT_EQ(names, (QStringList{"Plans & Costs.bin", "Q&A.txt"}));
    for (QAbstractButton* button : buttons) {
        // No button's text yields a mnemonic, and no button has a shortcut.
        EXPECT_TRUE(QKeySequence::mnemonic(button->text()).isEmpty()) << button->accessibleName().toStdString();
        EXPECT_TRUE(button->shortcut().isEmpty()) << button->accessibleName().toStdString();
    }

    // D, Space and A are the characters after "&" in "R&D", "Plans & Costs.bin" and "Q&A.txt";
    // with Alt, none of them may press a button.
    for (const Qt::Key key : {Qt::Key_D, Qt::Key_Space, Qt::Key_A}) {
        QTest::keyClick(&p, key, Qt::AltModifier);
        for (QAbstractButton* button : buttons)
            EXPECT_FALSE(button->isDown()) << button->accessibleName().toStdString();
    }
    settle();
    // The map stays in R&D with nothing selected.
    EXPECT_EQ(model->mapPath().back(), path("R&D"));
    EXPECT_FALSE(p.selected());
}

// ---- The inspector and the mount table ---------------------------------------------------

// Run by the next test in a user and mount namespace of its own, where the mount table is
// a pipe the test fills: the inspector reads it on a background thread, and what btrfs
// says of its compression decides what it calls the bytes a sparse file does not take.
TEST_F(SpaceMapPageTest, DISABLED_TheInspectorReadsTheMountTableOffTheWindowsThread) {
    // Two sparse files of 3,000,000,000 and 2,000,000,000 bytes, one for each round.
    tree.sparse("home/holes.img", 3'000'000'000);
    tree.sparse("home/gaps.img", 2'000'000'000);
    bool built = false;
    model->buildIndex([&built] { built = true; });
    ASSERT_TRUE(runUntil([&] { return built; }));
    SpaceMapPage& p = makePage();
    InspectorView* inspector = p.inspector();
    ASSERT_TRUE(runUntil([&] { return inspector->details().has_value(); }));
    settle();

    // The tree's path with links resolved goes into the mount line. mountinfo escapes a space,
    // tab, newline or backslash in a path, which this line does not do, so such names are ruled
    // out.
    char* resolved = ::realpath(tree.path().c_str(), nullptr);
    ASSERT_NE(resolved, nullptr);
    std::string root = resolved;
    std::free(resolved);
    ASSERT_EQ(root.find_first_of(" \t\n\\"), std::string::npos) << "a name the table would escape";
    const std::string pipe = tree / "mountinfo";
    // A FIFO is bind-mounted over this process's mountinfo, so whoever opens the table reads what
    // the writer thread puts into the pipe.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string table = "/proc/" + std::to_string(::getpid()) + "/mountinfo";
    const struct {
        const char* file;
        const char* options;
        const char* line;
        const char* otherLine;
    } rounds[] = {
        {"holes.img", "rw,relatime,compress=zstd:3,ssd,space_cache=v2", "Saved by compression", "Sparse, not stored"},
        {"gaps.img", "rw,relatime,ssd,space_cache=v2", "Sparse, not stored", "Saved by compression"},
    };
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.file);
        // Mounted afresh each round and detached after it, so each round's read meets a new
        // writer.
        ASSERT_EQ(::mount(pipe.c_str(), table.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
        std::atomic<bool> reading = false;
        std::atomic<int> ticks = 0;
        std::thread writer([&] {
            // Opens once the inspector opens the table, holds it until the window's thread
            // has ticked a few times meanwhile (or long enough to tell that it cannot), then
            // fills it.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::patience);
            int out = -1;
            // A non-blocking open for writing fails while no reader has the FIFO open, so the loop
            // waits for the inspector to open the table, giving up at the deadline.
            while ((out = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (out < 0) return;
            reading = true;
            const auto held = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::patience);
            // Holds the table open until the window's timer has ticked three times, or until
            // patience runs out.
            while (ticks <= 2 && std::chrono::steady_clock::now() < held) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            reading = false;
            // One mountinfo line naming the resolved tree as a btrfs mount point with the round's
            // options; closing the writer then ends the reader's input.
            const std::string line =
                "40 1 0:50 / " + root + " rw,relatime shared:1 - btrfs /dev/vdb " + round.options + "\n";
            (void)!::write(out, line.data(), line.size());
            ::close(out);
        });
        QTimer tick;
        // Ticks count only while the writer holds the table, so they show whether the window's
        // event loop kept running during the read.
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (reading) ++ticks;
        });
        tick.start(10);
        // Selecting the sparse file starts the inspector's read; the item is given 0 bytes.
        p.select({path(round.file), 0, false});
        const bool applied = runUntil([&] { return inspector->details().has_value(); }, test::patience);
        // The writer is joined and the table unmounted before any check, so a failed assertion
        // leaves neither behind.
        writer.join();
        ::umount2(table.c_str(), MNT_DETACH);
        ASSERT_TRUE(applied);
        // A blocked window's thread ticks not at all while the table is held.
        EXPECT_GT(ticks.load(), 2) << "the window's thread waited for the mount table";
        // With compression among the options, the bytes the sparse file does not take read as
        // saved by compression; without it, as not stored. The other title must be absent.
        EXPECT_TRUE(inspector->findChild<QWidget*>(QStringLiteral("value:") + QString::fromLatin1(round.line)));
        EXPECT_FALSE(inspector->findChild<QWidget*>(QStringLiteral("value:") + QString::fromLatin1(round.otherLine)));
    }
}

TEST(SpaceMapPageMountTableTest, TheInspectorReadsTheMountTableOffTheWindowsThread) {
    // unshare -r -m runs a command as root in new user and mount namespaces; if even true fails
    // there, the test is skipped.
    if (test::run({"timeout", "10", "unshare", "-r", "-m", "true"}).status != 0) {
        GTEST_SKIP() << "no user namespaces here";
    }
    // Reruns this same binary inside such namespaces under a 240-second timeout, with only the
    // disabled test.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const auto child =
        test::run({"timeout", "240", "unshare", "-r", "-m", self, "--gtest_also_run_disabled_tests",
                   "--gtest_filter=SpaceMapPageTest.DISABLED_TheInspectorReadsTheMountTableOffTheWindowsThread"});
    EXPECT_EQ(child.status, 0) << child.output;
    // An exit status of 0 alone would also come from a filter that matched nothing, so the output
    // must show one test passed.
    EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
}

}  // namespace
}  // namespace korvane
