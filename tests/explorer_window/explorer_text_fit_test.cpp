// Every text of every Explorer page at the window's smallest size, over a real explorer
// model on a made-up desktop (a temporary home, fake package tools): each fits its room,
// wraps, or ends in "…" where it is made to; none is cut off at an edge. The desktop's
// font decides the size of the text (10 points on KDE, 11 on GNOME, more with large
// text), so every page is measured at each of those sizes.

#include <QApplication>
#include <QCoreApplication>
#include <QFontInfo>
#include <QMessageBox>
#include <QThreadPool>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/settings.h"
#include "apps/apps_model.h"
#include "apps/apps_view.h"
#include "apps/fake_desktop.h"
#include "developer/developer_model.h"
#include "explorer/explorer_model.h"
#include "explorer_window/explorer_view.h"
#include "explorer_window/scan_progress_view.h"
#include "support/quick_explorer_environment.h"
#include "support/text_fit.h"
#include "system/maintenance_page.h"
#include "system/maintenance_tile_view.h"
#include "system/system_storage_model.h"
#include "ui/appearance.h"
#include "ui/run_until.h"
#include "ui/text_label.h"

namespace korvane {
namespace {

constexpr std::int64_t yearsAgo = 1'600'000'000;  // September 2020

void settle() {
    for (int round = 0; round < 5; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The application font's size in points: the desktop's text size.
class ExplorerTextFitTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        // The kit's sizes follow the application font.
        savedFont = QApplication::font();
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), GetParam()));
        Appearance::apply(QStringLiteral("light"));
        home = desktop.home();
        desktop.environment.set("KORVANE_DATA_DIR", desktop.tree / "data");
        settings = std::make_unique<Settings>(QString::fromStdString(desktop.tree / "Korvane.conf"));
        settings->setValue(QStringLiteral("backgroundUpdateInterval"), 0);
    }

    void TearDown() override {
        if (view) view->close();
        settle();
        model.reset();
        settle();
        QApplication::setFont(savedFont);
    }

    // The window at its smallest size over the home, indexed.
    void open(bool fullDiskAccess) {
        ExplorerModel::Environment env = test::quickExplorerEnvironment(home, settings.get());
        env.fullDiskAccess = [fullDiskAccess] { return fullDiskAccess; };
        model = std::make_unique<ExplorerModel>(env);
        model->setSection(ExplorerSection::overview);
        view = new ExplorerView(*model, *settings);
        view->show();
        // The size the window keeps on a screen large enough, whatever the test's screen:
        // set once shown, as the user would, since the window opens inside the test's screen.
        view->setMinimumSize(ExplorerView::smallestSize(nullptr));
        view->resize(view->minimumSize());
        ASSERT_TRUE(runUntil([&] { return model->index() && !model->isIndexing(); }));
        settle();
        ASSERT_EQ(view->size(), view->minimumSize());
    }

    // Records what does not fit in the window as it stands, under the page's name.
    void check(const std::string& page) {
        settle();
        for (const test::UnfitText& unfit : test::unfitTexts(view)) found += page + ": " + test::describe({unfit});
    }

    // The Maintenance cards: columns of at least 300 points of the font, each task's
    // explanation whole (it stops after three lines, with "…"), and the badges 34 points
    // of the font, never fewer pixels.
    void checkMaintenance() {
        const double textScale = QFontInfo(QApplication::font()).pixelSize() / 13.0;
        const std::string at = " at " + std::to_string(GetParam()) + " pt";
        auto* page = view->findChild<MaintenancePage*>();
        ASSERT_TRUE(page && page->isVisible());
        EXPECT_GE(page->columns(), 1);
        for (MaintenanceTileView* tile : page->tiles()) {
            const std::string task = tile->task().id + at;
            EXPECT_GE(tile->width(), 300 * textScale - 1) << task;
            auto* detail = tile->findChild<TextLabel*>(QStringLiteral("detail"));
            ASSERT_TRUE(detail) << task;
            EXPECT_EQ(detail->text().toStdString(), detail->fullText().toStdString()) << task;
            auto* badge = tile->findChild<QWidget*>(QStringLiteral("badge"));
            ASSERT_TRUE(badge) << task;
            EXPECT_GE(badge->width(), std::max(34.0, 34 * textScale) - 0.5) << task;
            EXPECT_EQ(badge->height(), badge->width()) << task;
        }
    }

    test::FakeDesktop desktop;
    std::string home;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<ExplorerModel> model;
    QPointer<ExplorerView> view;
    QFont savedFont;
    std::string found;
};

TEST_P(ExplorerTextFitTest, EveryPageFitsTheSmallestWindow) {
    // Something for every page: big and old files, copies, downloads, an idle project with
    // its build output, apps with updates and the leftovers of one that is gone.
    test::TempTree& tree = desktop.tree;
    const std::string oldFile = "home/archive/an old virtual machine disk image kept for later.bin";
    tree.writeSize(oldFile, 60'000'000);
    tree.touch(oldFile, yearsAgo);
    tree.writeSize("home/Videos/Holiday 2023 — the whole trip, unedited.mkv", 30'000'000);
    std::string content(1'500'000, 'k');
    for (std::size_t i = 0; i < content.size(); i += 7) content[i] = static_cast<char>('a' + i % 23);
    tree.write("home/Pictures/exported for printing/trip to the mountains.raw", content);
    tree.write("home/backup/trip to the mountains.raw", content);
    tree.writeSize("home/Downloads/an-installer-with-a-long-name-1.2.3-x86_64.AppImage", 2'000'000);
    const std::string project = "home/Projects/a-web-app-with-a-long-name/";
    for (const char* file : {"package.json", "node_modules/left-pad/index.js", "src/index.js"}) {
        tree.writeSize(project + file, 3'000'000);
    }
    for (const char* item : {"package.json", "src"}) tree.touch(project + item, yearsAgo);
    desktop.entry(desktop.userEntries(), "notes.desktop", "Name=Notes and Sketches for Long Meetings\nExec=notes\n");
    tree.writeSize("home/.config/notes/n.txt", 3'000);
    desktop.answer("flatpak", "list", "org.example.Editor\tuser\t3.2\t12.5\xc2\xa0MB\n");
    desktop.entry(desktop.userFlatpakEntries(), "org.example.Editor.desktop",
                  "Name=Example Editor with a Rather Long Name\nExec=flatpak run org.example.Editor\n");
    desktop.answer("flatpak", "remote-ls", "org.example.Editor\t3.4.1-beta.2+build.20240315\n");
    tree.writeSize("home/.cache/org.gone.SomeGameWithALongName/c", 3'000);
    open(true);

    struct Page {
        const char* name;
        std::function<void()> show;
        std::function<bool()> ready;      // the page's own loading is done
        std::function<void()> more = {};  // what else must hold on it
    };
    const auto section = [this](ExplorerSection shown) { return [this, shown] { model->setSection(shown); }; };
    const auto done = [] { return true; };
    AppsModel& apps = model->apps();
    const auto appsTab = [this](AppsTab tab) {
        return [this, tab] {
            auto* page = qobject_cast<AppsView*>(view->page());
            ASSERT_TRUE(page);
            page->setTab(tab);
        };
    };
    const std::vector<Page> pages = {
        {"Overview", section(ExplorerSection::overview), done},
        {"Space Map", section(ExplorerSection::map), done},
        {"Space Map, a file",
         [this] { model->showInMap(home + "/Videos/Holiday 2023 — the whole trip, unedited.mkv"); }, done},
        {"Find", section(ExplorerSection::search), done},
        {"Find, two hits", [this] { model->setQuery(QStringLiteral("mountains")); },
         [this] { return !model->isSearching() && model->results().size() == 2; }},
        {"Cleanup List, empty", section(ExplorerSection::cleanup), done},
        {"Old Files", section(ExplorerSection::oldFiles), done},
        {"Duplicates, start", section(ExplorerSection::duplicates), done},
        {"Duplicates, a group", [this] { model->findDuplicates(); },
         [this] { return !model->isFindingDuplicates() && !model->duplicates().empty(); }},
        {"Developer", section(ExplorerSection::developer), [this] { return !model->developer().isLoading(); }},
        {"Compress", section(ExplorerSection::compress), done},
        {"Apps", section(ExplorerSection::apps), [&apps] { return !apps.isLoading() && !apps.apps().empty(); }},
        {"Apps, leftovers", appsTab(AppsTab::leftovers),
         [&apps] { return !apps.isLoadingLeftovers() && !apps.leftovers().empty(); }},
        {"Apps, updates",
         [&, updates = appsTab(AppsTab::updates)] {
             updates();
             apps.checkUpdates();
         },
         [&apps] { return apps.checkedUpdates() && !apps.isCheckingUpdates(); }},
        {"Startup Items", section(ExplorerSection::startup), done},
        {"System Data", section(ExplorerSection::system), [this] { return !model->system().isLoading(); }},
        {"Activity", section(ExplorerSection::monitor), done},
        {"Maintenance", section(ExplorerSection::maintenance), done, [this] { checkMaintenance(); }},
        {"Cleanup List, one item",
         [this] {
             model->stage(home + "/Downloads/an-installer-with-a-long-name-1.2.3-x86_64.AppImage", 2'000'000,
                          QStringLiteral("Find"));
             model->setSection(ExplorerSection::cleanup);
         },
         done},
    };
    for (const Page& page : pages) {
        page.show();
        settle();
        EXPECT_TRUE(runUntil(page.ready)) << page.name;
        check(page.name);
        if (page.more) page.more();
    }
    EXPECT_TRUE(found.empty()) << found;
}

// Until the first index arrives the progress page stands in: measured before the scan
// can report, with nothing but the layout's own events handled.
TEST_P(ExplorerTextFitTest, TheScanProgressPageFitsTheSmallestWindow) {
    desktop.tree.writeSize("home/work/a.bin", 2'000'000);
    ExplorerModel::Environment env;
    env.home = home;
    env.settings = settings.get();
    model = std::make_unique<ExplorerModel>(env);
    model->setSection(ExplorerSection::overview);
    view = new ExplorerView(*model, *settings);
    view->show();
    view->setMinimumSize(ExplorerView::smallestSize(nullptr));
    view->resize(view->minimumSize());
    for (int round = 0; round < 4; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ASSERT_NE(qobject_cast<ScanProgressView*>(view->page()), nullptr);
    for (const test::UnfitText& unfit : test::unfitTexts(view)) found += "Scan progress: " + test::describe({unfit});
    EXPECT_TRUE(found.empty()) << found;
}

// Without Full Disk Access the Overview offers the privacy settings.
TEST_P(ExplorerTextFitTest, TheOverviewFitsWithoutFullDiskAccess) {
    open(false);
    check("Overview, no access");
    EXPECT_TRUE(found.empty()) << found;
}

INSTANTIATE_TEST_SUITE_P(DesktopFontSizes, ExplorerTextFitTest, ::testing::Values(9, 10, 11, 12, 14),
                         [](const ::testing::TestParamInfo<int>& font) { return std::to_string(font.param) + "pt"; });

}  // namespace
}  // namespace korvane
