// The Explorer window over a real explorer model on a temporary home: real scans, the real
// Trash of that home, clicks and keys as a user gives them.

#include "explorer_window/explorer_view.h"
#include "ui/run_until.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/settings.h"
#include "apps/apps_view.h"
#include "apps/startup_view.h"
#include "explorer/explorer_model.h"
#include "explorer_window/cleanup_list_view.h"
#include "explorer_window/duplicates_view.h"
#include "explorer_window/explorer_sidebar.h"
#include "explorer_window/file_list_view.h"
#include "explorer_window/find_results_model.h"
#include "explorer_window/find_view.h"
#include "explorer_window/link_button.h"
#include "explorer_window/old_files_view.h"
#include "explorer_window/overview_view.h"
#include "explorer_window/scan_progress_view.h"
#include "explorer_window/scope_capacity.h"
#include "explorer_window/storage_bar.h"
#include "index/disk_status.h"
#include "spacemap/treemap_view.h"
#include "support/explorer_test_home.h"
#include "support/focus_marks.h"
#include "support/open_popup.h"
#include "support/patience.h"
#include "support/process.h"
#include "support/quick_explorer_environment.h"
#include "support/recording_file_commands.h"
#include "support/scoped_environment.h"
#include "support/temp_tree.h"
#include "ui/appearance.h"
#include "ui/bottom_bar.h"
#include "ui/colors.h"
#include "ui/empty_state.h"
#include "ui/file_commands.h"
#include "ui/text_label.h"
#include "ui/toast.h"
#include "ui/toggle_switch.h"
#include "ui/trash_bar.h"

namespace korvane {
namespace {

using test::patience;
using test::TempTree;

void settle() {
    for (int round = 0; round < 5; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

// Whether the window's toasts have come to rest: no slide in, out or to a new place runs.
bool toastsAtRest(const QWidget* window) {
    const auto slides = window->findChildren<QPropertyAnimation*>();
    return std::none_of(slides.begin(), slides.end(),
                        [](const QPropertyAnimation* slide) { return slide->state() == QAbstractAnimation::Running; });
}

// Every path below a folder, as `find` lists them, sorted.
std::vector<std::string> findListing(const std::string& folder) {
    const auto result = test::run({"find", folder, "-not", "-path", folder + "/.local*"});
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
    std::sort(lines.begin(), lines.end());
    return lines;
}

template <class T>
T* child(QWidget* parent, const QString& name) {
    T* found = parent->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

// The text of the shown label of that name (a replaced one may wait for its deletion).
QString shownText(QWidget* parent, const QString& name) {
    for (QLabel* label : parent->findChildren<QLabel*>(name)) {
        if (label->isVisible()) return label->text();
    }
    return {};
}

// df's size and available bytes of the file system holding a path.
std::pair<std::int64_t, std::int64_t> dfFigures(const std::string& path) {
    const auto result = test::run({"df", "-B1", "--output=size,avail", path});
    const std::string figures = result.output.substr(result.output.find('\n') + 1);
    std::int64_t size = 0;
    std::int64_t available = 0;
    std::sscanf(figures.c_str(), "%" SCNd64 " %" SCNd64, &size, &available);
    return {size, available};
}

// What findmnt names the file system holding a path: its label, else its mount folder's name.
std::string findmntName(const std::string& path) {
    const auto target = test::run({"findmnt", "-n", "-o", "TARGET", "--target", path});
    const auto label = test::run({"findmnt", "-n", "-o", "LABEL", "--target", path});
    auto line = [](std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        return text;
    };
    if (!line(label.output).empty()) return line(label.output);
    const std::string mount = line(target.output);
    return mount == "/" ? mount : mount.substr(mount.find_last_of('/') + 1);
}

// Clicks the destructive button of the confirmation a page opened.
void confirm(QWidget* page) {
    QMessageBox* dialog = nullptr;
    ASSERT_TRUE(runUntil(
        [&] {
            dialog = page->findChild<QMessageBox*>(QStringLiteral("confirmation"));
            return dialog && dialog->isVisible();
        },
        patience));
    QPushButton* trash = dialog->findChild<QPushButton*>(QStringLiteral("confirmTrash"));
    ASSERT_NE(trash, nullptr);
    trash->click();
}

constexpr std::int64_t yearsAgo = 1'600'000'000;  // September 2020

class ExplorerViewTest : public ::testing::Test, protected test::ExplorerTestHome {
protected:
    void TearDown() override {
        if (view) view->close();
        QCoreApplication::processEvents();
        settle();
        model.reset();
        settle();
    }

    // A model over the home and its window, shown, with the home indexed.
    ExplorerView& open(ExplorerSection section = ExplorerSection::overview, bool fullDiskAccess = true) {
        ExplorerModel::Environment env = test::quickExplorerEnvironment(home, settings.get());
        env.fullDiskAccess = [fullDiskAccess] { return fullDiskAccess; };
        env.scopes = scopes;
        model = std::make_unique<ExplorerModel>(env);
        model->setSection(section);
        view = new ExplorerView(*model, *settings);
        view->show();
        EXPECT_TRUE(runUntil([&] { return model->index() && !model->isIndexing(); }));
        settle();
        return *view;
    }

    // Keys reach the window's shortcuts only while it is the active window.
    void activate() {
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view, patience));
    }

    template <class Page>
    Page* page() {
        Page* shown = qobject_cast<Page*>(view->page());
        EXPECT_NE(shown, nullptr);
        return shown;
    }

    std::unique_ptr<ExplorerModel> model;
    QPointer<ExplorerView> view;
    std::function<std::vector<ScanScope>()> scopes;  // the machine's own unless a test gives its own
};

// ---- Shell ------------------------------------------------------------------------------

TEST_F(ExplorerViewTest, SidebarHoldsEveryGroupAndSectionAndShowsEachPage) {
    auto& v = open();
    ExplorerSidebar* sidebar = v.sidebar();
    ASSERT_EQ(sidebar->model()->rowCount(), 17);
    QStringList rows;
    for (int row = 0; row < 17; ++row) rows << sidebar->model()->index(row, 0).data().toString();
    EXPECT_EQ(rows, (QStringList{"Storage", "Overview", "Space Map", "Find", "Clean Up", "Cleanup List", "Old Files",
                                 "Duplicates", "Developer", "Compress", "Apps", "Apps", "Startup Items",
                                 "This Computer", "System Data", "Activity", "Maintenance"}));
    EXPECT_EQ(v.windowTitle(), QStringLiteral("Overview"));
    // Clicking a row selects its section and shows that section's page; a page's own
    // toolbar items stand in the window's toolbar only while it shows.
    struct Case {
        ExplorerSection section;
        QString title;
        const char* page;
    };
    const auto* toolbar = v.findChild<QToolBar*>(QStringLiteral("toolbar"));
    ASSERT_NE(toolbar, nullptr);
    const auto hasRefresh = [toolbar] {
        const QList<QAction*> actions = toolbar->actions();
        return std::any_of(actions.begin(), actions.end(),
                           [](const QAction* action) { return action->objectName() == QStringLiteral("refresh"); });
    };
    for (const Case& c : std::vector<Case>{{ExplorerSection::apps, "Apps", "korvane::AppsView"},
                                           {ExplorerSection::developer, "Developer", "korvane::DeveloperView"},
                                           {ExplorerSection::monitor, "Activity", "korvane::ActivityPage"},
                                           {ExplorerSection::system, "System Data", "korvane::SystemDataPage"},
                                           {ExplorerSection::maintenance, "Maintenance", "korvane::MaintenancePage"},
                                           {ExplorerSection::compress, "Compress", "korvane::CompressPage"}}) {
        SCOPED_TRACE(c.page);
        const QRect row = sidebar->visualRect(sidebar->model()->index(sidebar->rowOf(c.section), 0));
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, row.center());
        EXPECT_EQ(model->section(), c.section);
        EXPECT_EQ(v.windowTitle(), c.title);
        ASSERT_NE(v.page(), nullptr);
        EXPECT_STREQ(v.page()->metaObject()->className(), c.page);
        EXPECT_EQ(hasRefresh(), c.section == ExplorerSection::developer);
    }
    // No section: "Korvane", nothing highlighted, the space map's place.
    model->setSection(std::nullopt);
    EXPECT_EQ(v.windowTitle(), QStringLiteral("Korvane"));
    EXPECT_TRUE(sidebar->selectionModel()->selectedIndexes().isEmpty());
}

// Where the keyboard focus is, on every control of the window on every page: the toolbar,
// the sidebar's current row and the page's controls, light and dark for the space map.
TEST_F(ExplorerViewTest, EveryControlOfEveryPageShowsWhereTheKeyboardFocusIs) {
    tree.writeSize("home/Videos/Trips/Clip.mov", 2'500'000);
    tree.writeSize("home/Videos/Film.mp4", 6'000'000);
    tree.writeSize("home/Downloads/old.iso", 3'000'000);
    tree.touch("home/Downloads/old.iso", yearsAgo);
    tree.writeSize("home/archive/old-big.bin", 60'000'000);  // for Old Files' list
    tree.touch("home/archive/old-big.bin", yearsAgo);
    auto& v = open(ExplorerSection::map);
    activate();
    model->navigateMap({home, home + "/Videos", home + "/Videos/Trips"});
    // Find's table of results.
    model->setQuery(QStringLiteral("i"));
    model->search();
    ASSERT_TRUE(runUntil([&] { return !model->isSearching() && !model->results().empty(); }));
    settle();
    for (const char* appearance : {"light", "dark"}) {
        Appearance::apply(QString::fromLatin1(appearance));
        for (const ExplorerSection section : ExplorerSections::allCases()) {
            if (appearance == std::string("dark") && section != ExplorerSection::map) continue;
            // Activity lists the machine's own processes, which come and go while Tab walks.
            if (section == ExplorerSection::monitor) continue;
            int answers = 0;
            const QMetaObject::Connection counting =
                QObject::connect(model.get(), &ExplorerModel::resultsChanged, [&answers] { ++answers; });
            model->setSection(section);
            // Find searches again a moment after it shows; an answer arriving amid the walk
            // would pick the row that Tab made current.
            if (section == ExplorerSection::search) {
                EXPECT_TRUE(runUntil([&] { return answers > 0 && !model->isSearching(); }));
            }
            QObject::disconnect(counting);
            settle();
            test::expectFocusMarks(&v, std::string(appearance) + ", " + std::string(ExplorerSections::title(section)));
        }
    }
    Appearance::apply(QStringLiteral("light"));
}

// A window the screen holds smaller than a page's least size (1024x600 at a large font or
// scale) scrolls the page: every control Tab reaches on the page comes whole into view.
// With room, no page scrolls as a whole.
TEST_F(ExplorerViewTest, AWindowLowerThanAPageKeepsItsBarWholeAndScrollsItsContentSoEveryControlComesIntoView) {
    tree.writeSize("home/Downloads/big.iso", 3'000'000);
    auto& v = open(ExplorerSection::compress);
    activate();
    // The Cleanup List with its bottom bar.
    ASSERT_TRUE(model->stage(home + "/Downloads/big.iso", 3'000'000, QStringLiteral("Find")));
    v.resize(1180, 740);
    settle();
    ASSERT_EQ(v.size(), QSize(1180, 740));
    // With room, nothing around a page's content scrolls.
    for (const ExplorerSection section : ExplorerSections::allCases()) {
        SCOPED_TRACE(std::string(ExplorerSections::title(section)));
        model->setSection(section);
        settle();
        for (const QScrollArea* content : v.page()->findChildren<QScrollArea*>(QStringLiteral("pageContent"))) {
            if (!content->isVisibleTo(&v)) continue;
            EXPECT_FALSE(content->horizontalScrollBar()->isVisibleTo(&v));
            EXPECT_FALSE(content->verticalScrollBar()->isVisibleTo(&v));
        }
    }
    v.setMinimumSize(0, 0);
    v.resize(900, 400);
    settle();
    for (const ExplorerSection section :
         {ExplorerSection::compress, ExplorerSection::search, ExplorerSection::duplicates, ExplorerSection::cleanup}) {
        SCOPED_TRACE(std::string(ExplorerSections::title(section)));
        model->setSection(section);
        settle();
        QWidget* page = v.page();
        ASSERT_NE(page, nullptr);
        // The bar stands whole at the window's foot, however low the window (the
        // duplicate search's start form, with nothing found yet, has none).
        int bars = 0;
        for (const BottomBar* bar : page->findChildren<BottomBar*>()) {
            if (!bar->isVisibleTo(&v)) continue;
            ++bars;
            const QRect barInWindow(bar->mapTo(&v, QPoint(0, 0)), bar->size());
            EXPECT_TRUE(v.rect().contains(barInWindow));
            EXPECT_LE(v.height() - barInWindow.bottom(), 24) << "at the foot";
        }
        EXPECT_EQ(bars, section == ExplorerSection::duplicates ? 0 : 1);
        v.sidebar()->setFocus(Qt::TabFocusReason);
        int reached = 0;
        for (int step = 0; step < 60; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            settle();
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            if (!page->isAncestorOf(focus)) {
                if (reached > 0) break;  // round the window and back out of the page
                continue;
            }
            ++reached;
            // Whole inside every widget around it, up to the window: nothing cuts it off. A
            // list taller than the room scrolls its own rows, so it need only be in sight.
            const bool scrollsItself = qobject_cast<QAbstractScrollArea*>(focus) != nullptr;
            for (QWidget* at = focus->parentWidget(); at; at = at->parentWidget()) {
                const QRect there(focus->mapTo(at, QPoint(0, 0)), focus->size());
                EXPECT_TRUE(scrollsItself ? at->rect().intersects(there) : at->rect().contains(there))
                    << focus->metaObject()->className() << " " << focus->objectName().toStdString() << " cut by "
                    << at->metaObject()->className() << " " << at->objectName().toStdString();
                if (at->isWindow()) break;
            }
        }
        EXPECT_GT(reached, 2);
    }
}

TEST_F(ExplorerViewTest, ArrowKeysInTheSidebarStepOverTheGroupHeadings) {
    auto& v = open(ExplorerSection::search);
    ExplorerSidebar* sidebar = v.sidebar();
    sidebar->setFocus();
    const std::vector<std::pair<Qt::Key, ExplorerSection>> steps = {
        {Qt::Key_Down, ExplorerSection::cleanup}, {Qt::Key_Up, ExplorerSection::search},
        {Qt::Key_Up, ExplorerSection::map},       {Qt::Key_Up, ExplorerSection::overview},
        {Qt::Key_Up, ExplorerSection::overview},
    };
    for (const auto& [key, section] : steps) {
        QTest::keyClick(sidebar, key);
        EXPECT_EQ(model->section(), section) << ExplorerSections::title(section);
        EXPECT_EQ(v.windowTitle().toStdString(), ExplorerSections::title(section));
    }
}

// The page's first control as the eye reads it: of the widgets Tab stops at (a scrolling
// area too, which scrolls with the keys), the one whose top edge is highest (edges within a
// few pixels share a line), the left-most of those.
QWidget* firstControl(QWidget* page) {
    QWidget* first = nullptr;
    QPoint at;
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        if (!widget->isVisible() || !widget->isEnabled() || !(widget->focusPolicy() & Qt::TabFocus) ||
            widget->focusProxy()) {
            continue;
        }
        const QPoint corner = widget->mapTo(page, QPoint(0, 0));
        if (!first || corner.y() < at.y() - 6 || (std::abs(corner.y() - at.y()) <= 6 && corner.x() < at.x())) {
            first = widget;
            at = corner;
        }
    }
    return first;
}

QString describe(const QWidget* widget) {
    if (!widget) return QStringLiteral("(nothing)");
    QString text = QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char('#') + widget->objectName();
    if (widget->parentWidget()) text += QStringLiteral(" in ") + widget->parentWidget()->objectName();
    return text;
}

// Tab goes from the toolbar to the sidebar to the page, as the window shows them, and
// Shift+Tab back: from the toolbar's last control (Rescan) to the sidebar, from the sidebar
// to the page's first control, and back each way.
void expectToolbarSidebarPage(ExplorerView& view) {
    auto* rescan = view.findChild<QToolButton*>(QStringLiteral("rescan"));
    ASSERT_TRUE(rescan && rescan->isVisible());
    QWidget* sidebar = view.sidebar();
    QWidget* first = firstControl(view.page());
    ASSERT_TRUE(first);
    const std::vector<std::pair<bool, QWidget*>> steps = {
        {false, sidebar}, {false, first}, {true, sidebar}, {true, rescan}};
    rescan->setFocus(Qt::TabFocusReason);
    for (const auto& [back, expected] : steps) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(QApplication::focusWidget(), expected)
            << (back ? "Shift+Tab" : "Tab") << " reached " << describe(QApplication::focusWidget()).toStdString()
            << ", not " << describe(expected).toStdString();
    }
}

TEST_F(ExplorerViewTest, TabGoesFromTheToolbarToTheSidebarToThePageOfMaintenance) {
    // Shown first, and shown again after another page.
    auto& v = open(ExplorerSection::maintenance);
    activate();
    {
        SCOPED_TRACE("shown first");
        expectToolbarSidebarPage(v);
    }
    model->setSection(ExplorerSection::cleanup);
    model->setSection(ExplorerSection::maintenance);
    settle();
    SCOPED_TRACE("shown again");
    expectToolbarSidebarPage(v);
}

TEST_F(ExplorerViewTest, TabGoesFromTheToolbarToTheSidebarToThePageOfActivity) {
    auto& v = open(ExplorerSection::monitor);
    activate();
    // The process list is built anew with every sample.
    const auto firstRow = [&] { return QPointer<QWidget>(v.page()->findChild<QWidget*>(QStringLiteral("process"))); };
    ASSERT_TRUE(runUntil([&] { return !firstRow().isNull(); }, patience));
    {
        SCOPED_TRACE("first sample");
        expectToolbarSidebarPage(v);
    }
    const QPointer<QWidget> before = firstRow();
    ASSERT_TRUE(runUntil([&] { return (before.isNull() || !v.page()->isAncestorOf(before)) && !firstRow().isNull(); },
                         patience));
    SCOPED_TRACE("after a rebuild");
    expectToolbarSidebarPage(v);
}

TEST_F(ExplorerViewTest, TabGoesFromTheToolbarToTheSidebarToThePageOfStartupItems) {
    // Stand-ins for the service manager and the package database, which answer nothing.
    tree.write("bin/systemctl", "#!/bin/sh\nexit 0\n");
    tree.write("bin/dpkg-query", "#!/bin/sh\nexit 1\n");
    tree.chmod("bin/systemctl", 0755);
    tree.chmod("bin/dpkg-query", 0755);
    environment.set("PATH", tree / "bin" + ":" + std::getenv("PATH"));
    for (const char* name : {"alpha", "zeal"}) {
        tree.write(std::string("home/.config/autostart/") + name + ".desktop",
                   std::string("[Desktop Entry]\nName=") + name + "\nExec=/usr/bin/" + name + "\n");
    }
    auto& v = open(ExplorerSection::startup);
    activate();
    const auto switches = [&] { return v.page()->findChildren<QCheckBox*>(QStringLiteral("switch")); };
    ASSERT_TRUE(runUntil([&] { return switches().size() == 2; }, patience));
    settle();
    {
        SCOPED_TRACE("loaded");
        expectToolbarSidebarPage(v);
    }
    // A switch flipped with Space turns over in place once the change is read back.
    auto* page = qobject_cast<StartupView*>(v.page());
    ASSERT_TRUE(page);
    QSignalSpy toggled(page, &StartupView::toggled);
    QCheckBox* flipped = switches().front();
    ASSERT_TRUE(flipped->isChecked());
    flipped->setFocus(Qt::TabFocusReason);
    QTest::keyClick(flipped, Qt::Key_Space);
    ASSERT_TRUE(toggled.wait(patience));
    settle();
    ASSERT_TRUE(switches().contains(flipped));
    ASSERT_FALSE(flipped->isChecked()) << "the switch did not turn off";
    SCOPED_TRACE("after a switch");
    expectToolbarSidebarPage(v);
}

// Rescan gives way to a spinner while the scan runs. The focus stays in the toolbar rather
// than going on to the next control, and is on Rescan again when the scan is done.
TEST_F(ExplorerViewTest, SpaceOnRescanKeepsTheFocusInTheToolbar) {
    auto& v = open(ExplorerSection::maintenance);
    activate();
    auto* rescan = v.findChild<QToolButton*>(QStringLiteral("rescan"));
    ASSERT_TRUE(rescan && rescan->isVisible());
    QWidget* toolbar = v.findChild<QToolBar*>(QStringLiteral("toolbar"));
    std::vector<QWidget*> heldBy;
    QObject::connect(model.get(), &ExplorerModel::isIndexingChanged, &v, [&] {
        if (model->isIndexing()) heldBy.push_back(QApplication::focusWidget());
    });
    rescan->setFocus(Qt::TabFocusReason);
    QTest::keyClick(rescan, Qt::Key_Space);
    ASSERT_TRUE(runUntil([&] { return !heldBy.empty() && !model->isIndexing(); }, patience));
    settle();
    for (QWidget* held : heldBy) EXPECT_EQ(held, toolbar) << describe(held).toStdString();
    EXPECT_EQ(QApplication::focusWidget(), rescan) << describe(QApplication::focusWidget()).toStdString();
}

TEST_F(ExplorerViewTest, SubtitleFollowsTheScanAndTheStatus) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        bool indexing;
        ScanScope scope;
        std::int64_t files;
        std::optional<QString> status;
        QString expected;
    };
    const std::vector<Case> cases = {
        {true, ScanScope::home(), 12'345, std::nullopt, "Scanning Home folder · 12,345 files"},
        {true, ScanScope::home(), 1, std::nullopt, "Scanning Home folder · 1 files"},
        {true, ScanScope::home(), 0, std::nullopt, "Scanning Home folder · 0 files"},
        {true, ScanScope::wholeMac(), 1'024, QStringLiteral("Loading the saved index…"),
         "Scanning Whole System · 1,024 files"},
        {false, ScanScope::home(), 0, std::nullopt, "Home folder"},
        {false, ScanScope::wholeMac(), 0, QStringLiteral("Up to date · 3 folders · 0.2 s"),
         "Whole System · Up to date"},
        {false, ScanScope::volume("/media/alex/Backup"), 0, QStringLiteral("Checking what changed…"),
         "Backup · Checking what changed…"},
        {false, ScanScope::home(), 0, QString(), "Home folder · "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExplorerView::subtitle(c.indexing, c.scope, c.files, c.status), c.expected)
            << c.expected.toStdString();
    }
    QLocale::setDefault(QLocale::system());
}

TEST_F(ExplorerViewTest, IndexPagesWaitForTheIndexOtherPagesDoNot) {
    tree.writeSize("home/work/a.bin", 2'000'000);
    ExplorerModel::Environment env;
    env.home = home;
    env.settings = settings.get();
    model = std::make_unique<ExplorerModel>(env);
    model->setSection(ExplorerSection::duplicates);
    view = new ExplorerView(*model, *settings);
    // Before the window shows, nothing was loaded: the progress page stands in.
    EXPECT_NE(qobject_cast<ScanProgressView*>(view->page()), nullptr);
    model->setSection(ExplorerSection::cleanup);
    EXPECT_NE(qobject_cast<CleanupListView*>(view->page()), nullptr);
    model->setSection(ExplorerSection::search);
    EXPECT_NE(qobject_cast<ScanProgressView*>(view->page()), nullptr);
    view->show();
    ASSERT_TRUE(runUntil([&] { return model->index() != nullptr; }));
    EXPECT_NE(qobject_cast<FindView*>(view->page()), nullptr);
}

TEST_F(ExplorerViewTest, ScanEstimateFollowsTheAverageRate) {
    const Date start = Date::fromReference(1000);
    struct Case {
        std::int64_t indexed;
        std::int64_t expected;
        std::optional<Date> started;
        double elapsed;
        std::optional<QString> text;
    };
    const std::vector<Case> cases = {
        {100, 0, start, 30, std::nullopt},
        {50, 1000, start, 30, std::nullopt},
        {51, 1000, start, 30, QStringLiteral("About 9 minutes left")},
        {500, 1000, start, 30, QStringLiteral("About a minute left")},
        {600, 1000, start, 30, QStringLiteral("Less than a minute left")},
        {250, 1000, start, 300, QStringLiteral("About 15 minutes left")},
        {2000, 1000, start, 99, QStringLiteral("Less than a minute left")},
        {500, 1000, std::nullopt, 30, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScanProgressView::remaining(c.indexed, c.expected, c.started, start.adding(c.elapsed)), c.text)
            << c.indexed << "/" << c.expected;
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(ScanProgressView::countsLine(3, 0, std::nullopt), QStringLiteral("3 files · 0 bytes"));
    EXPECT_EQ(ScanProgressView::countsLine(1, 0, std::nullopt), QStringLiteral("1 files · 0 bytes"));
    EXPECT_EQ(ScanProgressView::countsLine(12'345, 3'200'000'000, QStringLiteral("About 4 minutes left")),
              QStringLiteral("12,345 files · 3.2 GB · About 4 minutes left"));
    QLocale::setDefault(QLocale::system());
}

TEST_F(ExplorerViewTest, ScopeSwitchingShowsTheNewScopeAndComesBackFromTheMenu) {
    tree.writeSize("home/work/a.bin", 2'000'000);
    tree.writeSize("drive/films/b.bin", 3'000'000);
    auto& v = open();
    EXPECT_EQ(v.scopeButton()->text(), QStringLiteral("Home folder"));
    // Another drive (a folder standing in for its mount point).
    bool switched = false;
    model->setScope(ScanScope::volume(tree / "drive"), [&] { switched = true; });
    ASSERT_TRUE(runUntil([&] { return switched && model->index() && !model->isIndexing(); }));
    settle();
    EXPECT_EQ(v.scopeButton()->text(), QStringLiteral("drive"));
    EXPECT_TRUE(v.subtitle().startsWith(QStringLiteral("drive"))) << v.subtitle().toStdString();
    EXPECT_EQ(model->index()->rootPath, tree / "drive");
    auto* overview = page<OverviewView>();
    ASSERT_NE(overview, nullptr);
    // The storage bar stays on the home folder's volume.
    EXPECT_EQ(child<TextLabel>(overview, QStringLiteral("volumeName"))->fullText().toStdString(), findmntName(home));

    // The menu lists the scopes, marks the current one and switches back home.
    v.fillScopeMenu();
    QAction* homeChoice = nullptr;
    for (QAction* action : v.scopeButton()->menu()->actions()) {
        if (action->text() == QStringLiteral("Home folder")) homeChoice = action;
        if (action->text() == QStringLiteral("Whole System")) {
            EXPECT_FALSE(action->isChecked());
        }
    }
    ASSERT_NE(homeChoice, nullptr);
    EXPECT_FALSE(homeChoice->isChecked());
    homeChoice->trigger();
    ASSERT_TRUE(
        runUntil([&] { return model->scope() == ScanScope::home() && model->index() && !model->isIndexing(); }));
    settle();
    EXPECT_EQ(v.scopeButton()->text(), QStringLiteral("Home folder"));
    EXPECT_EQ(model->index()->rootPath, home);
}

// A drive's name is shown as written on the scope button and in its menu: "&" in it is
// no keyboard mnemonic, so Alt and the character after it press nothing.
TEST_F(ExplorerViewTest, ADriveNameWithAnAmpersandShowsAsWrittenAndTakesNoShortcut) {
    tree.writeSize("Photos & Video/a.bin", 2'000'000);
    auto& v = open();
    bool switched = false;
    model->setScope(ScanScope::volume(tree / "Photos & Video"), [&] { switched = true; });
    ASSERT_TRUE(runUntil([&] { return switched && model->index() && !model->isIndexing(); }));
    settle();
    QToolButton* button = v.scopeButton();
    const QString name = QStringLiteral("Photos & Video");
    EXPECT_TRUE(QKeySequence::mnemonic(button->text()).isEmpty());
    EXPECT_TRUE(button->shortcut().isEmpty());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), name);  // what the button draws
    EXPECT_TRUE(v.subtitle().startsWith(name)) << v.subtitle().toStdString();

    // The menu lists the mounted drives, whatever their names.
    v.fillScopeMenu();
    for (const ScanScope& scope : ScanScope::available()) {
        QAction* choice = nullptr;
        for (QAction* action : button->menu()->actions()) {
            if (action->iconText() == QString::fromStdString(scope.title())) choice = action;
        }
        ASSERT_NE(choice, nullptr) << scope.title();
        EXPECT_TRUE(QKeySequence::mnemonic(choice->text()).isEmpty()) << scope.title();
    }

    // Alt+Space would open the menu; should it, the timer closes it so the test goes on.
    activate();
    bool opened = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            opened = true;
            popup->close();
        }
    });
    closer.start(50);
    QTest::keyClick(view, Qt::Key_Space, Qt::AltModifier);
    EXPECT_FALSE(button->isDown());
    settle();
    EXPECT_FALSE(opened);
    EXPECT_FALSE(button->menu()->isVisible());
}

// The menu offers the scopes the model is given, and nothing of the machine's besides.
TEST_F(ExplorerViewTest, TheScopeMenuOffersTheScopesTheModelIsGiven) {
    const std::string photos = tree.mkdir("home/Photos");
    scopes = [photos] { return std::vector<ScanScope>{ScanScope::home(), ScanScope::volume(photos)}; };
    auto& v = open();
    v.fillScopeMenu();
    QStringList offered;
    for (QAction* action : v.scopeButton()->menu()->actions()) {
        if (action->isCheckable()) offered << action->iconText();
    }
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Home folder"), QStringLiteral("Photos")}));
}

TEST_F(ExplorerViewTest, ToastOffersUndoOnlyForItsBatchAndOpenTrashOnlyForTheTrash) {
    auto& v = open(ExplorerSection::cleanup);
    model->setMessage(QStringLiteral("Your trash can is empty."));
    ASSERT_NE(v.toast(), nullptr);
    EXPECT_EQ(v.toast()->findChild<QToolButton*>(QStringLiteral("openTrash")), nullptr);
    EXPECT_EQ(v.toast()->findChild<QToolButton*>(QStringLiteral("undo")), nullptr);
    model->setMessage(QStringLiteral("Put back 1 item from the Trash."));
    ASSERT_NE(v.toast(), nullptr);
    EXPECT_NE(v.toast()->findChild<QToolButton*>(QStringLiteral("openTrash")), nullptr);
    // Dismissing clears the model's message.
    QTest::mouseClick(child<QWidget>(v.toast(), QStringLiteral("dismiss")), Qt::LeftButton);
    EXPECT_FALSE(model->message().has_value());
    QCoreApplication::processEvents();
    EXPECT_EQ(v.toast(), nullptr);
}

// A failure shows the warning triangle even where its words hold none of the problem
// words: an Undo whose item's place was taken again, a refusal to clean the home's own
// folders. A success keeps the tick.
TEST_F(ExplorerViewTest, AFailureToastShowsTheWarningWhateverItsWords) {
    tree.write("home/work/notes.txt", "old notes");
    auto& v = open(ExplorerSection::cleanup);
    ASSERT_TRUE(model->stage(home + "/work/notes.txt", 9, QStringLiteral("Find")));
    bool done = false;
    model->cleanQueue([&] { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; }));
    settle();
    ASSERT_NE(v.toast(), nullptr);
    // The size is what the file takes on disk.
    EXPECT_TRUE(v.toast()->message().startsWith(QStringLiteral("Moved 1 item (")));
    EXPECT_FALSE(v.toast()->showsProblem());

    tree.write("home/work/notes.txt", "new notes");  // its place is taken again
    done = false;
    model->undoLastBatch([&] { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; }));
    settle();
    ASSERT_NE(v.toast(), nullptr);
    EXPECT_EQ(v.toast()->message().toStdString(), "Something new is already at notes.txt; left it in the Trash");
    EXPECT_TRUE(v.toast()->showsProblem());
    EXPECT_EQ(child<QWidget>(v.toast(), QStringLiteral("symbol"))->accessibleName(), QStringLiteral("Problem"));

    EXPECT_FALSE(model->stage(home + "/work", 9, QStringLiteral("Find")));
    QCoreApplication::processEvents();
    ASSERT_NE(v.toast(), nullptr);
    EXPECT_TRUE(v.toast()->showsProblem()) << v.toast()->message().toStdString();
}

// The colour of the pixel that stands out most from a ground in a part of a picture.
QColor inkIn(const QImage& picture, const QRect& part, const QColor& ground) {
    QColor ink = ground;
    int farthest = -1;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        for (int x = part.left(); x <= part.right(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            const int distance = std::abs(pixel.red() - ground.red()) + std::abs(pixel.green() - ground.green()) +
                                 std::abs(pixel.blue() - ground.blue());
            if (distance > farthest) {
                farthest = distance;
                ink = pixel;
            }
        }
    }
    return ink;
}

int colourDistance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The sidebar and the link buttons as drawn, after the appearance switched with the window
// open: ground, titles and links in the colours of the appearance now shown.
TEST_F(ExplorerViewTest, SidebarAndLinksFollowAnAppearanceSwitchLive) {
    Appearance::apply(QStringLiteral("light"));
    auto& v = open(ExplorerSection::overview);
    QWidget holder;
    holder.resize(200, 60);
    auto* link = new LinkButton(QStringLiteral("Review"), &holder);
    link->move(10, 10);
    holder.show();
    ExplorerSidebar* sidebar = v.sidebar();
    for (const bool dark : {true, false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Appearance::apply(dark ? QStringLiteral("dark") : QStringLiteral("light"));
        QCoreApplication::processEvents();
        const QPalette shown = Appearance::palette(dark);
        const QPalette other = Appearance::palette(!dark);

        const QImage picture = sidebar->grab().toImage();
        const QColor ground = Colors::surface(1, shown);
        // Below the last row there is only the ground.
        EXPECT_EQ(picture.pixelColor(picture.width() - 4, picture.height() - 4).rgb(), ground.rgb());
        // An unselected row's title: the text colour of this appearance on that ground.
        const QRect row = sidebar->visualRect(sidebar->model()->index(sidebar->rowOf(ExplorerSection::search), 0));
        const QRect title = row.adjusted(40, 4, -40, -4).translated(sidebar->viewport()->pos());
        EXPECT_EQ(picture.pixelColor(title.left() - 30, title.top()).rgb(), ground.rgb());
        const QColor ink = inkIn(picture, title, ground);
        EXPECT_LT(colourDistance(ink, shown.color(QPalette::Text)), 60) << ink.name().toStdString();
        EXPECT_GT(colourDistance(ink, ground), 300) << ink.name().toStdString();

        // The link as it stands on its window's ground.
        const QImage linkPicture = holder.grab(link->geometry()).toImage();
        const QColor linkInk = inkIn(linkPicture, linkPicture.rect(), shown.color(QPalette::Window));
        EXPECT_LT(colourDistance(linkInk, shown.color(QPalette::Link)),
                  colourDistance(linkInk, other.color(QPalette::Link)))
            << linkInk.name().toStdString();
        EXPECT_LT(colourDistance(linkInk, shown.color(QPalette::Link)), 60) << linkInk.name().toStdString();
    }
    Appearance::apply(QStringLiteral("light"));
}

// Find, Duplicates (start form and groups), the Cleanup List and the Space Map drawn after a switch to dark
// with the window open look as they do in a window opened in dark.
TEST_F(ExplorerViewTest, PagesSwitchedLiveLookAsPagesOpenedInThatAppearance) {
    std::string content(1'500'000, 'k');
    for (std::size_t i = 0; i < content.size(); i += 7) content[i] = static_cast<char>('a' + i % 23);
    tree.write("home/photos/trip.raw", content);
    tree.write("home/backup/trip.raw", content);
    tree.writeSize("home/downloads/setup.iso", 2'000'000);
    Appearance::apply(QStringLiteral("light"));
    struct Restore {
        ~Restore() { Appearance::apply(QStringLiteral("light")); }
    } restore;
    auto& v = open(ExplorerSection::search);
    model->setQuery(QStringLiteral("trip"));
    ASSERT_TRUE(runUntil([&] { return !model->isSearching() && model->results().size() == 2; }));
    model->stage(home + "/downloads/setup.iso", 2'000'000, QStringLiteral("Find"));
    const auto differing = [](const QImage& a, const QImage& b) {
        if (a.size() != b.size()) return static_cast<qsizetype>(-1);
        qsizetype count = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                if (colourDistance(a.pixelColor(x, y), b.pixelColor(x, y)) > 24) ++count;
            }
        }
        return count;
    };
    const std::vector<std::pair<const char*, std::function<void()>>> pages = {
        {"find", [&] { model->setSection(ExplorerSection::search); }},
        {"duplicates start", [&] { model->setSection(ExplorerSection::duplicates); }},
        {"duplicates groups",
         [&] {
             model->setSection(ExplorerSection::duplicates);
             if (model->duplicates().empty()) model->findDuplicates();
             ASSERT_TRUE(runUntil([&] { return !model->isFindingDuplicates() && !model->duplicates().empty(); }));
         }},
        {"cleanup list", [&] { model->setSection(ExplorerSection::cleanup); }},
        {"space map", [&] { model->setSection(ExplorerSection::map); }},
    };
    // Until neither window has anything still to come: the search Find starts a moment
    // after it shows (its answer reaches the other window's Find too), the model's work,
    // what the pool does for the pages, a toast's or a tile's slide. A picture taken
    // before would catch one window mid-way and the other at rest.
    const auto atRest = [&](std::initializer_list<QWidget*> windows) {
        const auto quiet = [&] {
            if (model->isSearching() || model->isFindingDuplicates() || model->isIndexing()) return false;
            for (QWidget* window : windows) {
                if (!toastsAtRest(window)) return false;
                const auto finds = window->findChildren<FindView*>();
                if (std::any_of(finds.begin(), finds.end(), [](const FindView* find) { return find->isWaiting(); }))
                    return false;
                const auto maps = window->findChildren<TreemapView*>();
                if (!std::all_of(maps.begin(), maps.end(), [](const TreemapView* map) { return map->hoverSettled(); }))
                    return false;
            }
            return true;
        };
        return runUntil(
            [&] {
                if (!quiet()) return false;
                settle();
                return quiet();
            },
            patience);
    };
    for (const auto& [name, show] : pages) {
        SCOPED_TRACE(name);
        Appearance::apply(QStringLiteral("light"));
        show();
        ASSERT_TRUE(atRest({&v}));
        Appearance::apply(QStringLiteral("dark"));
        ASSERT_TRUE(atRest({&v}));
        const QImage switched = v.page()->grab().toImage();

        auto* fresh = new ExplorerView(*model, *settings);
        fresh->resize(v.size());
        fresh->show();
        ASSERT_TRUE(atRest({&v, fresh}));
        ASSERT_EQ(fresh->page()->size(), v.page()->size());
        const QImage opened = fresh->page()->grab().toImage();
        delete fresh;
        const qsizetype off = differing(switched, opened);
        EXPECT_LT(off, switched.width() * switched.height() / 500) << off << " pixels differ";
    }
}

// A message that follows another takes its place: one toast on show, Escape closes it, and
// it stands above the page's action bar, whichever form of the page shows.
TEST_F(ExplorerViewTest, OneToastAtATimeClosedByEscapeAndClearOfTheActionBar) {
    std::string content(1'200'000, 'd');
    tree.write("home/a/copy.dat", content);
    tree.write("home/b/copy.dat", content);
    auto& v = open(ExplorerSection::search);
    activate();
    const auto shownToasts = [&] {
        int shown = 0;
        for (const Toast* toast : v.findChildren<Toast*>()) shown += toast->isVisible() ? 1 : 0;
        return shown;
    };
    const auto clearOfTheBars = [&](const char* when) {
        SCOPED_TRACE(when);
        const QRect toast(v.toast()->mapTo(&v, QPoint(0, 0)), v.toast()->size());
        int bars = 0;
        for (const BottomBar* bar : v.page()->findChildren<BottomBar*>()) {
            if (!bar->isVisible()) continue;
            ++bars;
            const QRect frame(bar->mapTo(&v, QPoint(0, 0)), bar->size());
            EXPECT_FALSE(toast.intersects(frame)) << toast.bottom() << " over a bar from " << frame.top();
            EXPECT_EQ(toast.bottom() + 1 + 16, frame.top());
        }
        return bars;
    };
    model->setMessage(QStringLiteral("Added to the Cleanup List."));
    model->setMessage(QStringLiteral("Moved 1 item (1 MB) to the Trash."));
    QCoreApplication::processEvents();
    EXPECT_EQ(shownToasts(), 1);
    ASSERT_NE(v.toast(), nullptr);
    EXPECT_EQ(v.toast()->message(), QStringLiteral("Moved 1 item (1 MB) to the Trash."));
    EXPECT_EQ(clearOfTheBars("at once"), 1);
    ASSERT_TRUE(runUntil([&] { return toastsAtRest(&v); }));  // the way in is over
    EXPECT_EQ(clearOfTheBars("after the way in"), 1);
    EXPECT_EQ(shownToasts(), 1);

    QTest::keyClick(&v, Qt::Key_Escape);
    EXPECT_FALSE(model->message().has_value());
    EXPECT_EQ(v.toast(), nullptr);
    // Escape again while the last one slides out, and a new message meanwhile.
    model->setMessage(QStringLiteral("At least one copy is always kept."));
    QCoreApplication::processEvents();
    EXPECT_EQ(shownToasts(), 1);
    QTest::keyClick(&v, Qt::Key_Escape);
    EXPECT_FALSE(model->message().has_value());

    // A page whose action bar comes with its results form.
    model->setSection(ExplorerSection::duplicates);
    auto* duplicates = page<DuplicatesView>();
    ASSERT_NE(duplicates, nullptr);
    model->setMessage(QStringLiteral("Checking what changed…"));
    child<QPushButton>(duplicates, QStringLiteral("findDuplicates"))->click();
    ASSERT_TRUE(runUntil([&] { return !model->isFindingDuplicates() && !model->duplicates().empty(); }));
    settle();
    ASSERT_NE(v.toast(), nullptr);
    // A toast still on its way in heads for its new place.
    ASSERT_TRUE(runUntil([&] { return toastsAtRest(&v); }));
    EXPECT_EQ(clearOfTheBars("when the results form brings its bar"), 1);
}

// A page of another part of the window whose foot is a Trash bar of its own (the apps'
// leftovers): the toast stands above it too.
TEST_F(ExplorerViewTest, ToastStandsAboveATrashBarAtAPagesFoot) {
    auto& v = open(ExplorerSection::apps);
    auto* apps = page<AppsView>();
    ASSERT_NE(apps, nullptr);
    apps->setTab(AppsTab::leftovers);
    settle();
    TrashBar* bar = nullptr;
    for (TrashBar* found : apps->findChildren<TrashBar*>()) {
        if (found->isVisible()) bar = found;
    }
    ASSERT_NE(bar, nullptr);
    model->setMessage(QStringLiteral("Nothing was moved."));
    settle();
    ASSERT_NE(v.toast(), nullptr);
    ASSERT_TRUE(runUntil([&] { return toastsAtRest(&v); }));  // the way in
    const QRect toast(v.toast()->mapTo(&v, QPoint(0, 0)), v.toast()->size());
    const QRect frame(bar->mapTo(&v, QPoint(0, 0)), bar->size());
    EXPECT_FALSE(toast.intersects(frame)) << toast.bottom() << " over a bar from " << frame.top();
    EXPECT_EQ(toast.bottom() + 1 + 16, frame.top());
}

// ---- Find ---------------------------------------------------------------------------------

TEST_F(ExplorerViewTest, TypingSearchesOnceAfterThePauseAndShowsOnlyTheLastText) {
    tree.write("home/notes/alpha.txt", "a");
    tree.write("home/notes/alphabet.txt", "b");
    tree.write("home/notes/alps.txt", "c");
    tree.write("home/notes/beta.txt", "d");
    auto& v = open(ExplorerSection::search);
    auto* find = page<FindView>();
    ASSERT_NE(find, nullptr);
    ASSERT_TRUE(v.searchField()->isVisible());
    // The start state offers the presets.
    EXPECT_EQ(find->findChildren<QPushButton*>(QStringLiteral("preset")).size(), 5);
    ASSERT_TRUE(runUntil([&] { return !find->isWaiting() && !model->isSearching(); }));
    const std::int64_t before = model->searchGeneration();

    QTest::keyClicks(v.searchField(), QStringLiteral("alph"));
    EXPECT_EQ(model->query(), QStringLiteral("alph"));
    EXPECT_TRUE(find->isWaiting());
    EXPECT_EQ(model->searchGeneration(), before);  // nothing searched while typing
    ASSERT_TRUE(runUntil([&] { return !find->isWaiting() && !model->isSearching() && !model->results().empty(); }));
    EXPECT_EQ(model->searchGeneration(), before + 1);
    QStringList names;
    for (int row = 0; row < find->results()->rowCount(); ++row) {
        names << find->results()->index(row, FindResultsModel::name).data().toString();
    }
    names.sort();
    EXPECT_EQ(names, (QStringList{"alpha.txt", "alphabet.txt"}));
    EXPECT_EQ(child<TextLabel>(find, QStringLiteral("status"))->fullText(),
              QStringLiteral("2 results · Ctrl+R reveals · Space previews"));

    // A text nothing matches: "No Results" with the text quoted.
    QTest::keyClicks(v.searchField(), QStringLiteral("zz"));
    ASSERT_TRUE(runUntil([&] { return !find->isWaiting() && !model->isSearching() && model->results().empty(); }));
    EXPECT_EQ(child<QLabel>(find, QStringLiteral("message"))->text(),
              QStringLiteral("Nothing matches \u201Calphzz\u201D with these filters."));
}

TEST_F(ExplorerViewTest, FindFiltersNarrowTheResultsAndSortByColumn) {
    tree.writeSize("home/media/Big.bin", 2'000'000);
    tree.writeSize("home/media/small.bin", 1'000);
    tree.writeSize("home/media/apple.bin", 1'500'000);
    auto& v = open(ExplorerSection::search);
    (void)v;
    auto* find = page<FindView>();
    ASSERT_NE(find, nullptr);
    auto* size = child<QComboBox>(find, QStringLiteral("minSize"));
    size->setCurrentIndex(size->findText(QStringLiteral("Over 1 MB")));
    emit size->activated(size->currentIndex());
    EXPECT_EQ(model->findMinSize(), 1'000'000);
    ASSERT_TRUE(runUntil([&] { return !find->isWaiting() && !model->isSearching() && model->results().size() == 2; }));
    // Largest first, then by name: capitals before small letters.
    EXPECT_EQ(find->results()->rowAt(0).url, home + "/media/Big.bin");
    find->table()->sortByColumn(FindResultsModel::name, Qt::AscendingOrder);
    EXPECT_EQ(find->results()->index(0, FindResultsModel::name).data().toString(), QStringLiteral("Big.bin"));
    EXPECT_EQ(find->results()->index(1, FindResultsModel::name).data().toString(), QStringLiteral("apple.bin"));
    // Nothing selected: the bar's commands wait for a row.
    EXPECT_FALSE(child<QPushButton>(find, QStringLiteral("stage"))->isEnabled());
    find->table()->setCurrentIndex(find->results()->index(1, 0));
    EXPECT_TRUE(child<QPushButton>(find, QStringLiteral("stage"))->isEnabled());
}

TEST_F(ExplorerViewTest, FindEmptyStateFollowsTheInputsAsTheyChange) {
    tree.writeSize("home/media/clip.mp4", 2'000'000);
    auto& v = open(ExplorerSection::search);
    auto* find = page<FindView>();
    ASSERT_NE(find, nullptr);
    ASSERT_TRUE(runUntil([&] { return !find->isWaiting() && !model->isSearching(); }));
    auto* size = child<QComboBox>(find, QStringLiteral("minSize"));
    auto chooseSize = [&](const QString& text) {
        size->setCurrentIndex(size->findText(text));
        emit size->activated(size->currentIndex());
    };
    // Each step's state shows at once, before the pause ends and the model answers.
    struct Step {
        std::function<void()> act;
        QString title;
        QString message;
    };
    const std::vector<Step> steps = {
        {[&] { QTest::keyClicks(v.searchField(), QStringLiteral("zz")); }, "No Results",
         "Nothing matches \u201Czz\u201D with these filters."},
        {[&] { QTest::keyClicks(v.searchField(), QStringLiteral("z")); }, "No Results",
         "Nothing matches \u201Czzz\u201D with these filters."},
        {[&] {
             v.searchField()->selectAll();
             QTest::keyClick(v.searchField(), Qt::Key_Backspace);
         },
         "Find Anything on Your Disk", "Type in the search field above, or start with one of these."},
        {[&] { chooseSize(QStringLiteral("Over 1 GB")); }, "No Results", "Nothing matches these filters."},
        {[&] { chooseSize(QStringLiteral("Any Size")); }, "Find Anything on Your Disk",
         "Type in the search field above, or start with one of these."},
        // Spaces alone are no filter.
        {[&] { QTest::keyClicks(v.searchField(), QStringLiteral("   ")); }, "Find Anything on Your Disk",
         "Type in the search field above, or start with one of these."},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(runUntil([&] { return !find->isWaiting() && !model->isSearching(); }));
        step.act();
        EXPECT_EQ(shownText(find, QStringLiteral("title")), step.title) << step.message.toStdString();
        EXPECT_EQ(shownText(find, QStringLiteral("message")), step.message);
        ASSERT_TRUE(runUntil([&] { return !find->isWaiting() && !model->isSearching(); }));
        EXPECT_EQ(shownText(find, QStringLiteral("message")), step.message);
    }
    // A preset replaces the state it sits in; the search it asks for finds the video.
    QPushButton* videos = nullptr;
    for (auto* button : find->findChildren<QPushButton*>(QStringLiteral("preset"))) {
        if (button->isVisible() && button->text() == QStringLiteral("Videos")) videos = button;
    }
    ASSERT_NE(videos, nullptr);
    QTest::mouseClick(videos, Qt::LeftButton);
    EXPECT_EQ(model->findKind(), std::optional<FileKind>(FileKind::video));
    EXPECT_EQ(model->query(), QStringLiteral("   "));
    ASSERT_TRUE(runUntil([&] { return !find->isWaiting() && !model->isSearching() && !model->results().empty(); }));
    EXPECT_EQ(model->results().front().url, home + "/media/clip.mp4");
}

TEST_F(ExplorerViewTest, CtrlDeleteStagesTheFindHitAndAsksBeforeTrashingTheCleanupList) {
    tree.writeSize("home/downloads/setup.iso", 2'000'000);
    auto& v = open(ExplorerSection::search);
    activate();
    auto* find = page<FindView>();
    ASSERT_NE(find, nullptr);
    QTest::keyClicks(v.searchField(), QStringLiteral("setup"));
    ASSERT_TRUE(runUntil([&] { return !find->isWaiting() && !model->isSearching() && model->results().size() == 1; }));
    EXPECT_EQ(child<TextLabel>(find, QStringLiteral("status"))->fullText(),
              QStringLiteral("1 results · Ctrl+R reveals · Space previews"));
    find->table()->setCurrentIndex(find->results()->index(0, 0));
    find->table()->setFocus();
    QTest::keyClick(find->table(), Qt::Key_Delete, Qt::ControlModifier);
    // A button's key shows the press before it clicks.
    ASSERT_TRUE(runUntil([&] { return model->queue().items.size() == 1; }));
    EXPECT_EQ(model->queue().items[0].source, "Find");

    // The same key on the Cleanup List asks first, also while the sidebar has the focus.
    const QRect row =
        v.sidebar()->visualRect(v.sidebar()->model()->index(v.sidebar()->rowOf(ExplorerSection::cleanup), 0));
    QTest::mouseClick(v.sidebar()->viewport(), Qt::LeftButton, {}, row.center());
    auto* list = page<CleanupListView>();
    ASSERT_NE(list, nullptr);
    v.sidebar()->setFocus();
    QTest::keyClick(v.sidebar(), Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_TRUE(list->isConfirming());
    auto* dialog = list->findChild<QMessageBox*>(QStringLiteral("confirmation"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->text(), QStringLiteral("Move 1 items (2 MB) to the Trash?"));
    child<QPushButton>(dialog, QStringLiteral("cancel"))->click();
    settle();
    EXPECT_FALSE(list->isConfirming());
    EXPECT_EQ(model->queue().items.size(), 1u);
    EXPECT_TRUE(test::exists(home + "/downloads/setup.iso"));
}

// Each command acts on the highlighted row, also after a click on a column heading sorted
// the rows again and after the same row is clicked once more.
TEST_F(ExplorerViewTest, FindCommandsActOnTheHighlightedRowAfterEveryResort) {
    tree.writeSize("home/one/clip-b.bin", 3'000'000);
    tree.writeSize("home/two/clip-c.bin", 1'000'000);
    tree.writeSize("home/three/clip-a.bin", 2'000'000);
    test::RecordingFileCommands commands;
    QStringList& asked = commands.asked;

    auto& v = open(ExplorerSection::search);
    activate();
    auto* find = page<FindView>();
    ASSERT_NE(find, nullptr);
    QTest::keyClicks(v.searchField(), QStringLiteral("clip"));
    ASSERT_TRUE(runUntil([&] { return !find->isWaiting() && !model->isSearching() && model->results().size() == 3; }));
    QTreeView* table = find->table();
    const auto highlighted = [&] {
        const QModelIndexList rows = table->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.front().data(FindResultsModel::pathRole).toString() : QString();
    };
    const auto clickRow = [&](int row) {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(find->results()->index(row, FindResultsModel::name)).center());
    };
    const auto clickHeading = [&](int column) {
        QHeaderView* header = table->header();
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
    };
    // What each command reached for the highlighted file (reveal falls back to its folder).
    const auto checkCommands = [&](const QString& step) {
        SCOPED_TRACE(step.toStdString());
        const QString path = highlighted();
        ASSERT_FALSE(path.isEmpty());
        asked.clear();
        table->setFocus();
        QTest::keyClick(table, Qt::Key_R, Qt::ControlModifier);
        QTest::keyClick(table, Qt::Key_Y, Qt::ControlModifier);
        QTest::keyClick(table, Qt::Key_Space);
        QTest::keyClick(table, Qt::Key_Delete, Qt::ControlModifier);
        ASSERT_TRUE(runUntil([&] { return asked.size() == 3 && !model->queue().items.empty(); }, patience))
            << asked.join(QStringLiteral(", ")).toStdString();
        // The keys of buttons click a moment later than Space: the order is not compared.
        QStringList expected{QStringLiteral("open ") + QFileInfo(path).path(), QStringLiteral("preview ") + path,
                             QStringLiteral("preview ") + path};
        expected.sort();
        asked.sort();
        EXPECT_EQ(asked.join(QStringLiteral(", ")).toStdString(), expected.join(QStringLiteral(", ")).toStdString());
        ASSERT_EQ(model->queue().items.size(), 1u);
        EXPECT_EQ(QString::fromStdString(model->queue().items.front().url), path);
        model->unstage(model->queue().items.front().url);
    };

    clickRow(0);  // largest first: clip-b
    EXPECT_EQ(highlighted(), QString::fromStdString(home + "/one/clip-b.bin"));
    checkCommands(QStringLiteral("before sorting"));
    clickHeading(FindResultsModel::name);  // clip-a, clip-b, clip-c
    ASSERT_EQ(find->results()->rowAt(0).url, home + "/three/clip-a.bin");
    EXPECT_EQ(highlighted(), QString::fromStdString(home + "/one/clip-b.bin"));
    checkCommands(QStringLiteral("sorted by name"));
    clickRow(2);
    clickHeading(FindResultsModel::name);  // the other way: clip-c first
    ASSERT_EQ(find->results()->rowAt(0).url, home + "/two/clip-c.bin");
    EXPECT_EQ(highlighted(), QString::fromStdString(home + "/two/clip-c.bin"));
    clickRow(0);  // the highlighted row once more
    checkCommands(QStringLiteral("sorted back and clicked again"));
    clickHeading(FindResultsModel::where);
    checkCommands(QStringLiteral("sorted by folder"));
    // New results of the same search keep the highlight on the same file.
    const QString before = highlighted();
    model->search();
    ASSERT_TRUE(runUntil([&] { return !model->isSearching(); }));
    settle();
    EXPECT_EQ(highlighted(), before);
    checkCommands(QStringLiteral("after new results"));
}

// A row the user took the highlight off (Ctrl+click, Ctrl+Space) is no longer acted on, and
// new results do not bring its highlight back.
TEST_F(ExplorerViewTest, FindCommandsActOnNothingOnceTheHighlightIsTakenOff) {
    tree.writeSize("home/one/clip-b.bin", 3'000'000);
    tree.writeSize("home/two/clip-c.bin", 1'000'000);
    test::RecordingFileCommands commands;
    QStringList& asked = commands.asked;

    auto& v = open(ExplorerSection::search);
    activate();
    auto* find = page<FindView>();
    ASSERT_NE(find, nullptr);
    QTest::keyClicks(v.searchField(), QStringLiteral("clip"));
    ASSERT_TRUE(runUntil([&] { return !find->isWaiting() && !model->isSearching() && model->results().size() == 2; }));
    QTreeView* table = find->table();
    auto* reveal = child<QPushButton>(find, QStringLiteral("reveal"));
    auto* stage = child<QPushButton>(find, QStringLiteral("stage"));
    const auto rowCentre = [&](int row) {
        return table->visualRect(find->results()->index(row, FindResultsModel::name)).center();
    };
    const auto unhighlight = std::vector<std::pair<const char*, std::function<void()>>>{
        {"ctrl+click",
         [&] { QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(0)); }},
        {"ctrl+space",
         [&] {
             table->setFocus();
             QTest::keyClick(table, Qt::Key_Space, Qt::ControlModifier);
         }},
    };
    for (const auto& [how, takeOff] : unhighlight) {
        SCOPED_TRACE(how);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rowCentre(0));
        ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1);
        ASSERT_TRUE(stage->isEnabled());
        takeOff();
        ASSERT_TRUE(table->selectionModel()->selectedRows().isEmpty());
        EXPECT_FALSE(reveal->isEnabled());
        EXPECT_FALSE(stage->isEnabled());
        asked.clear();
        table->setFocus();
        QTest::keyClick(table, Qt::Key_R, Qt::ControlModifier);
        QTest::keyClick(table, Qt::Key_Y, Qt::ControlModifier);
        QTest::keyClick(table, Qt::Key_Delete, Qt::ControlModifier);
        // A button's key shows the press, then clicks: once no button is held down, every
        // click those keys started has come.
        const auto buttons = v.findChildren<QAbstractButton*>();
        ASSERT_TRUE(runUntil([&] {
            return std::none_of(buttons.begin(), buttons.end(), [](const QAbstractButton* b) { return b->isDown(); });
        }));
        settle();
        EXPECT_TRUE(asked.isEmpty()) << asked.join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(model->queue().items.empty());
        // The same search answered again: still nothing highlighted, nothing to act on.
        model->search();
        ASSERT_TRUE(runUntil([&] { return !model->isSearching(); }));
        settle();
        EXPECT_TRUE(table->selectionModel()->selectedRows().isEmpty());
        EXPECT_FALSE(stage->isEnabled());
    }
}

// ---- Old files ------------------------------------------------------------------------------

TEST_F(ExplorerViewTest, OldFilesListsOnlyBigUnusedFilesAndTrashesTheTickedWithUndo) {
    tree.writeSize("home/archive/old-big.bin", 60'000'000);
    tree.touch("home/archive/old-big.bin", yearsAgo);
    tree.writeSize("home/archive/new-big.bin", 60'000'000);
    tree.writeSize("home/archive/old-small.bin", 2'000'000);
    tree.touch("home/archive/old-small.bin", yearsAgo);
    const std::vector<std::string> listing = findListing(home);
    auto& v = open(ExplorerSection::oldFiles);
    (void)v;
    auto* page = this->page<OldFilesView>();
    ASSERT_NE(page, nullptr);
    FileListModel* rows = page->list()->listModel();
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(rows->rowAt(0).title, QStringLiteral("Not Used in a Year"));
    EXPECT_EQ(rows->rowAt(1).title, QStringLiteral("old-big.bin"));
    EXPECT_FALSE(rows->rowAt(1).checked);
    EXPECT_FALSE(child<QPushButton>(page, QStringLiteral("stage"))->isEnabled());
    EXPECT_EQ(page->trashBar()->summary(), QStringLiteral("None selected"));

    // Space ticks the current row.
    page->list()->setCurrentIndex(rows->index(1));
    QTest::keyClick(page->list(), Qt::Key_Space);
    EXPECT_TRUE(rows->rowAt(1).checked);
    EXPECT_TRUE(child<QPushButton>(page, QStringLiteral("stage"))->isEnabled());
    EXPECT_FALSE(child<QPushButton>(page, QStringLiteral("compress"))->isEnabled());
    EXPECT_EQ(page->trashBar()->count(), 1);

    page->trashBar()->setConfirming(true);
    confirm(page->trashBar());
    ASSERT_TRUE(runUntil([&] { return !test::exists(home + "/archive/old-big.bin") && model->oldFiles().empty(); }));
    ASSERT_TRUE(runUntil([&] { return view->toast() != nullptr; }));
    EXPECT_EQ(child<EmptyState>(view->page(), QStringLiteral("emptyState"))->isVisible(), true);
    auto* undo = view->toast()->findChild<QToolButton*>(QStringLiteral("undo"));
    ASSERT_NE(undo, nullptr);
    undo->click();
    ASSERT_TRUE(runUntil([&] { return test::exists(home + "/archive/old-big.bin"); }));
    settle();
    EXPECT_EQ(findListing(home), listing);
}

// ---- Duplicates -----------------------------------------------------------------------------

TEST_F(ExplorerViewTest, DuplicateGroupsKeepOneCopyWhenTrashedAndUndoPutsThemBack) {
    std::string content(1'500'000, 'k');
    for (std::size_t i = 0; i < content.size(); i += 7) content[i] = static_cast<char>('a' + i % 23);
    tree.write("home/photos/trip.raw", content);
    tree.write("home/backup/trip.raw", content);
    tree.write("home/old/trip copy.raw", content);
    std::string other(2'500'000, 'q');
    tree.write("home/music/song.flac", other);
    tree.write("home/backup/song.flac", other);
    tree.writeSize("home/unique.bin", 3'000'000, 'u');
    const std::vector<std::string> listing = findListing(home);

    auto& v = open(ExplorerSection::duplicates);
    (void)v;
    auto* page = this->page<DuplicatesView>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->currentForm()->objectName(), QStringLiteral("startForm"));
    child<QPushButton>(page, QStringLiteral("findDuplicates"))->click();
    ASSERT_TRUE(runUntil([&] { return !model->isFindingDuplicates() && !model->duplicates().empty(); }));
    settle();
    EXPECT_EQ(page->currentForm()->objectName(), QStringLiteral("results"));
    EXPECT_TRUE(DuplicatesView::intro(*model).startsWith(QStringLiteral("2 groups · ")));
    FileListModel* rows = page->list()->listModel();
    ASSERT_EQ(rows->rowCount(), 7);  // two headings, five copies
    // Most wasted space first: two extra copies of 1.5 MB before one of 2.5 MB.
    EXPECT_EQ(rows->rowAt(0).title, QStringLiteral("3 copies · 1.5 MB each"));
    EXPECT_EQ(rows->rowAt(4).title, QStringLiteral("2 copies · 2.5 MB each"));
    // Every copy after the first is ticked.
    int ticked = 0;
    for (const FileListRow& row : rows->rows()) ticked += row.checked ? 1 : 0;
    EXPECT_EQ(ticked, 3);
    EXPECT_EQ(page->trashBar()->count(), 3);

    // The first copy of a group cannot be ticked too.
    const int first = rows->rowOf(QString::fromStdString(home + "/backup/song.flac"));
    ASSERT_GE(first, 0);
    EXPECT_FALSE(rows->rowAt(first).checked);
    emit page->list()->toggled(first);
    EXPECT_EQ(model->message(), QStringLiteral("At least one copy is always kept."));

    page->trashBar()->setConfirming(true);
    confirm(page->trashBar());
    // Busy from the confirmation until the move is over.
    EXPECT_TRUE(page->isMoving());
    EXPECT_TRUE(child<QWidget>(page, QStringLiteral("moving"))->isVisible());
    EXPECT_FALSE(page->trashBar()->isEnabled());
    EXPECT_FALSE(child<QPushButton>(page, QStringLiteral("searchAgain"))->isEnabled());
    ASSERT_TRUE(runUntil([&] { return model->duplicates().empty() && !model->lastBatch().empty(); }));
    EXPECT_FALSE(page->isMoving());
    settle();
    std::vector<std::string> expected = listing;
    for (const char* gone : {"/music/song.flac", "/old/trip copy.raw", "/photos/trip.raw"}) {
        expected.erase(std::find(expected.begin(), expected.end(), home + gone));
    }
    EXPECT_EQ(findListing(home), expected);
    EXPECT_EQ(page->currentForm()->objectName(), QStringLiteral("startForm"));

    ASSERT_TRUE(runUntil([&] { return view->toast() && view->toast()->findChild<QToolButton*>("undo"); }));
    view->toast()->findChild<QToolButton*>(QStringLiteral("undo"))->click();
    ASSERT_TRUE(runUntil([&] { return test::exists(home + "/photos/trip.raw"); }));
    settle();
    EXPECT_EQ(findListing(home), listing);
}

// The start form's setting is a switch without a visible label; the results bar keeps a
// check box with the words. Both show and set the one model value.
TEST_F(ExplorerViewTest, TheDuplicateStartFormsSwitchAndTheResultsBoxShareTheNoiseSetting) {
    auto& v = open(ExplorerSection::duplicates);
    (void)v;
    auto* page = this->page<DuplicatesView>();
    ASSERT_NE(page, nullptr);
    auto* toggle = qobject_cast<ToggleSwitch*>(child<QCheckBox>(page, QStringLiteral("includeNoiseSwitch")));
    ASSERT_TRUE(toggle) << "a switch";
    EXPECT_TRUE(toggle->text().isEmpty());
    EXPECT_EQ(toggle->accessibleName(), QStringLiteral("Include developer and app files"));
    auto* box = child<QCheckBox>(page, QStringLiteral("includeNoise"));
    EXPECT_FALSE(qobject_cast<ToggleSwitch*>(box)) << "the results bar keeps its check box";
    EXPECT_EQ(box->text(), QStringLiteral("Include developer and app files"));
    ASSERT_FALSE(model->includeNoiseDuplicates());
    for (const bool on : {true, false}) {
        QTest::mouseClick(toggle, Qt::LeftButton);
        settle();
        EXPECT_EQ(model->includeNoiseDuplicates(), on);
        EXPECT_EQ(toggle->isChecked(), on);
        EXPECT_EQ(box->isChecked(), on);
    }
}

TEST_F(ExplorerViewTest, ReturnStartsTheDuplicateSearchFromTheStartForm) {
    std::string content(1'200'000, 'r');
    tree.write("home/a/report.pdf", content);
    tree.write("home/b/report.pdf", content);
    auto& v = open(ExplorerSection::duplicates);
    activate();
    auto* page = this->page<DuplicatesView>();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->currentForm()->objectName(), QStringLiteral("startForm"));
    // The form's default button answers Return wherever the focus is in the window.
    auto* minSize = child<QComboBox>(page, QStringLiteral("minSize"));
    minSize->setFocus();
    QTest::keyClick(minSize, Qt::Key_Return);
    ASSERT_TRUE(runUntil([&] { return !model->isFindingDuplicates() && !model->duplicates().empty(); }));
    settle();
    EXPECT_EQ(page->currentForm()->objectName(), QStringLiteral("results"));
    EXPECT_EQ(model->duplicates().front().files,
              (std::vector<std::string>{home + "/a/report.pdf", home + "/b/report.pdf"}));
    EXPECT_TRUE(DuplicatesView::intro(*model).startsWith(QStringLiteral("1 groups · ")));
    (void)v;
}

// ---- Cleanup list -----------------------------------------------------------------------------

TEST_F(ExplorerViewTest, CleanupListRowsNameFoldersGivenWithATrailingSlash) {
    tree.mkdir("home/work/photos");
    open(ExplorerSection::cleanup);
    struct Case {
        std::string url;
        QString source;
        QString title;
        QString detail;
        bool isFolder;
    };
    const std::vector<Case> cases = {
        // Not on disk: the slash alone says it is a folder.
        {home + "/work/build/", "Space map", "build", "Space map · ~/work", true},
        {home + "/work/photos", "Find", "photos", "Find · ~/work", true},
        {home + "/work/gone.bin", "Old files", "gone.bin", "Old files · ~/work", false},
    };
    for (const Case& c : cases) ASSERT_TRUE(model->stage(c.url, 1000, c.source)) << c.url;
    auto* list = page<CleanupListView>();
    ASSERT_NE(list, nullptr);
    FileListModel* rows = list->list()->listModel();
    ASSERT_EQ(rows->rowCount(), static_cast<int>(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const FileListRow& row = rows->rowAt(static_cast<int>(i));
        EXPECT_EQ(row.title, cases[i].title) << cases[i].url;
        EXPECT_EQ(row.detail, cases[i].detail) << cases[i].url;
        EXPECT_EQ(row.isFolder, cases[i].isFolder) << cases[i].url;
    }
}

// When the list changes under it, the current row stays on its file, so Delete removes
// the file the user had on the row, not the one that slid into its place.
TEST_F(ExplorerViewTest, TheCurrentRowOfAListStaysOnItsFileWhenRowsGo) {
    open(ExplorerSection::cleanup);
    const std::vector<std::string> urls = {home + "/work/a.bin", home + "/work/b.bin", home + "/work/c.bin"};
    for (const std::string& url : urls) ASSERT_TRUE(model->stage(url, 1000, QStringLiteral("Find")));
    auto* list = page<CleanupListView>();
    ASSERT_NE(list, nullptr);
    FileListView* rows = list->list();
    rows->setCurrentIndex(rows->listModel()->index(rows->listModel()->rowOf(QString::fromStdString(urls[2]))));
    model->unstage(urls[0]);
    ASSERT_EQ(rows->listModel()->rowCount(), 2);
    ASSERT_TRUE(rows->currentIndex().isValid());
    EXPECT_EQ(rows->listModel()->rowAt(rows->currentIndex().row()).path, QString::fromStdString(urls[2]));
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_Delete);
    ASSERT_EQ(model->queue().items.size(), 1u);
    EXPECT_EQ(model->queue().items.front().url, urls[1]);
}

// File names need not be UTF-8. Two names that differ only in bytes that are not text
// read the same on screen; the keys and ticks still act on the row's own file.
TEST_F(ExplorerViewTest, RowsWhoseNamesAreNotTextActOnTheirOwnFile) {
    std::string content(1'200'000, 'n');
    const std::string kept = tree.write("home/a/scan-\xff.tif", content);
    const std::string copy = tree.write("home/b/scan-\xff.tif", content);
    open(ExplorerSection::duplicates);
    auto* duplicates = page<DuplicatesView>();
    ASSERT_NE(duplicates, nullptr);
    child<QPushButton>(duplicates, QStringLiteral("findDuplicates"))->click();
    ASSERT_TRUE(runUntil([&] { return !model->isFindingDuplicates() && !model->duplicates().empty(); }));
    settle();
    ASSERT_EQ(model->duplicateSelection(), std::set<std::string>{copy});
    FileListModel* groupRows = duplicates->list()->listModel();
    const int copyRow = groupRows->rowOf(copy);
    ASSERT_GE(copyRow, 0);
    emit duplicates->list()->toggled(copyRow);
    EXPECT_TRUE(model->duplicateSelection().empty());
    emit duplicates->list()->toggled(groupRows->rowOf(kept));
    EXPECT_EQ(model->duplicateSelection(), std::set<std::string>{kept});

    model->setSection(ExplorerSection::cleanup);
    const std::string other = home + "/work/other.bin";
    const std::vector<std::string> urls = {home + "/work/take-\xfe.bin", home + "/work/take-\xff.bin"};
    ASSERT_TRUE(model->stage(other, 1000, QStringLiteral("Find")));
    for (const std::string& url : urls) ASSERT_TRUE(model->stage(url, 1000, QStringLiteral("Find")));
    auto* list = page<CleanupListView>();
    ASSERT_NE(list, nullptr);
    FileListView* rows = list->list();
    rows->setCurrentIndex(rows->listModel()->index(rows->listModel()->rowOf(urls[1])));
    model->unstage(other);
    ASSERT_TRUE(rows->currentIndex().isValid());
    EXPECT_EQ(rows->listModel()->rowAt(rows->currentIndex().row()).url, urls[1]);
    rows->setFocus();
    QTest::keyClick(rows, Qt::Key_Delete);
    ASSERT_EQ(model->queue().items.size(), 1u);
    EXPECT_EQ(model->queue().items.front().url, urls[0]);
}

// A row the user took the highlight off (Ctrl+click, Ctrl+Space) is left alone by the keys:
// Delete, Space and Return act only on the highlighted file.
TEST_F(ExplorerViewTest, TheKeysOfAListLeaveARowWhoseHighlightWasTakenOff) {
    open(ExplorerSection::cleanup);
    const std::vector<std::string> urls = {home + "/work/a.bin", home + "/work/b.bin"};
    for (const std::string& url : urls) ASSERT_TRUE(model->stage(url, 1000, QStringLiteral("Find")));
    auto* list = page<CleanupListView>();
    ASSERT_NE(list, nullptr);
    FileListView* rows = list->list();
    QStringList opened;
    FileCommands::Services services = FileCommands::defaultServices();
    services.bus = QDBusConnection(QStringLiteral("no bus here"));
    services.openUrl = [&](const QUrl& url) { opened << url.toLocalFile(); };
    FileCommands::services() = services;
    struct Restore {
        ~Restore() { FileCommands::services() = FileCommands::defaultServices(); }
    } restore;
    const auto rowCentre = [&] {
        return rows->visualRect(rows->listModel()->index(rows->listModel()->rowOf(QString::fromStdString(urls[1]))))
            .center();
    };
    const std::vector<std::pair<const char*, std::function<void()>>> unhighlight = {
        {"ctrl+click", [&] { QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre()); }},
        {"ctrl+space", [&] { QTest::keyClick(rows, Qt::Key_Space, Qt::ControlModifier); }},
    };
    for (const auto& [how, takeOff] : unhighlight) {
        SCOPED_TRACE(how);
        rows->setFocus();
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rowCentre());
        ASSERT_EQ(rows->selectionModel()->selectedRows().size(), 1);
        takeOff();
        ASSERT_TRUE(rows->selectionModel()->selectedRows().isEmpty());
        ASSERT_TRUE(rows->currentIndex().isValid());
        QTest::keyClick(rows, Qt::Key_Delete);
        QTest::keyClick(rows, Qt::Key_Return);
        settle();
        EXPECT_EQ(model->queue().items.size(), 2u);
        EXPECT_TRUE(opened.isEmpty()) << opened.join(QStringLiteral(", ")).toStdString();
        // Rows made again (another item listed and dropped) bring no highlight back.
        ASSERT_TRUE(model->stage(home + "/work/c.bin", 1000, QStringLiteral("Find")));
        model->unstage(home + "/work/c.bin");
        settle();
        EXPECT_TRUE(rows->selectionModel()->selectedRows().isEmpty());
        QTest::keyClick(rows, Qt::Key_Delete);
        EXPECT_EQ(model->queue().items.size(), 2u);
    }
    // Highlighted again, the row is the one Delete drops.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rowCentre());
    QTest::keyClick(rows, Qt::Key_Delete);
    ASSERT_EQ(model->queue().items.size(), 1u);
    EXPECT_EQ(model->queue().items.front().url, urls[0]);
}

TEST_F(ExplorerViewTest, EachPageStagesOntoTheCleanupListWhichTrashesThemAsOneBatch) {
    tree.writeSize("home/downloads/setup.iso", 2'000'000);
    tree.writeSize("home/archive/old-big.bin", 55'000'000);
    tree.touch("home/archive/old-big.bin", yearsAgo);
    std::string content(1'200'000, 'd');
    tree.write("home/a/copy.dat", content);
    tree.write("home/b/copy.dat", content);
    auto& v = open(ExplorerSection::search);
    // Room for every page: in a window narrower than a page, a row its edge cuts takes a
    // first key to be brought into sight.
    v.resize(1180, 740);
    settle();

    // Find: the selected hit.
    auto* find = page<FindView>();
    ASSERT_NE(find, nullptr);
    QTest::keyClicks(v.searchField(), QStringLiteral("setup"));
    ASSERT_TRUE(runUntil([&] { return !find->isWaiting() && !model->isSearching() && model->results().size() == 1; }));
    find->table()->setCurrentIndex(find->results()->index(0, 0));
    child<QPushButton>(find, QStringLiteral("stage"))->click();

    // Old files: the ticked row.
    model->setSection(ExplorerSection::oldFiles);
    auto* old = page<OldFilesView>();
    ASSERT_NE(old, nullptr);
    emit old->list()->toggled(1);
    child<QPushButton>(old, QStringLiteral("stage"))->click();

    // Duplicates: the pre-ticked extra copy.
    model->setSection(ExplorerSection::duplicates);
    auto* duplicates = page<DuplicatesView>();
    ASSERT_NE(duplicates, nullptr);
    child<QPushButton>(duplicates, QStringLiteral("findDuplicates"))->click();
    ASSERT_TRUE(runUntil([&] { return !model->isFindingDuplicates() && !model->duplicates().empty(); }));
    child<QPushButton>(duplicates, QStringLiteral("stage"))->click();

    ASSERT_EQ(model->queue().items.size(), 3u);
    EXPECT_EQ(v.sidebar()->badge(), 3);
    model->setSection(ExplorerSection::cleanup);
    auto* list = page<CleanupListView>();
    ASSERT_NE(list, nullptr);
    FileListModel* rows = list->list()->listModel();
    ASSERT_EQ(rows->rowCount(), 3);
    EXPECT_EQ(rows->rowAt(0).detail, QStringLiteral("Find · ~/downloads"));
    EXPECT_EQ(rows->rowAt(1).detail, QStringLiteral("Old files · ~/archive"));
    EXPECT_EQ(rows->rowAt(2).detail, QStringLiteral("Duplicates · ~/b"));
    EXPECT_EQ(child<TextLabel>(list, QStringLiteral("itemsValue"))->fullText(), QStringLiteral("3"));

    // Delete drops the current row from the list, touching no file.
    list->list()->setCurrentIndex(rows->index(2));
    QTest::keyClick(list->list(), Qt::Key_Delete);
    ASSERT_EQ(model->queue().items.size(), 2u);
    EXPECT_TRUE(test::exists(home + "/b/copy.dat"));
    EXPECT_EQ(list->confirmationTitle(), QStringLiteral("Move 2 items (57 MB) to the Trash?"));

    child<QPushButton>(list, QStringLiteral("trash"))->click();
    confirm(list);
    ASSERT_TRUE(runUntil([&] { return model->queue().items.empty() && !model->lastBatch().empty(); }));
    EXPECT_FALSE(test::exists(home + "/downloads/setup.iso"));
    EXPECT_FALSE(test::exists(home + "/archive/old-big.bin"));
    EXPECT_EQ(child<EmptyState>(list, QStringLiteral("emptyState"))->isVisible(), true);
    EXPECT_EQ(v.sidebar()->badge(), 0);
    ASSERT_NE(v.toast(), nullptr);
    EXPECT_EQ(v.toast()->message(), QStringLiteral("Moved 2 items (57 MB) to the Trash."));
    EXPECT_NE(v.toast()->findChild<QToolButton*>(QStringLiteral("undo")), nullptr);
    EXPECT_NE(v.toast()->findChild<QToolButton*>(QStringLiteral("openTrash")), nullptr);

    // The empty state leads to the Old Files page.
    child<QPushButton>(list, QStringLiteral("reviewOldFiles"))->click();
    EXPECT_EQ(model->section(), ExplorerSection::oldFiles);
}

// "Move to Trash…" pressed with Space, after the mouse was in use: the confirmation opens
// with the ring on its focused Cancel at once, on every page that asks.
TEST_F(ExplorerViewTest, AConfirmationOpenedFromTheKeyboardShowsItsFocusAtOnce) {
    tree.writeSize("home/archive/old-big.bin", 55'000'000);
    tree.touch("home/archive/old-big.bin", yearsAgo);
    std::string content(1'200'000, 'd');
    tree.write("home/a/copy.dat", content);
    tree.write("home/b/copy.dat", content);
    auto& v = open(ExplorerSection::oldFiles);
    activate();
    struct Case {
        ExplorerSection section;
        const char* button;
        std::function<void(QWidget*)> prepare;
    };
    const std::vector<Case> cases = {
        {ExplorerSection::oldFiles, "trashButton",
         [](QWidget* page) { emit static_cast<OldFilesView*>(page)->list()->toggled(1); }},
        {ExplorerSection::duplicates, "trashButton",
         [this](QWidget* page) {
             child<QPushButton>(page, QStringLiteral("findDuplicates"))->click();
             ASSERT_TRUE(runUntil([&] { return !model->isFindingDuplicates() && !model->duplicates().empty(); }));
             settle();
             child<QPushButton>(page, QStringLiteral("stage"))->click();
         }},
        {ExplorerSection::cleanup, "trash", [](QWidget*) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ExplorerSections::title(c.section));
        model->setSection(c.section);
        settle();
        c.prepare(v.page());
        settle();
        QTest::mouseClick(&v, Qt::LeftButton, {}, QPoint(0, 0));
        QPushButton* trash = nullptr;
        for (QPushButton* button : v.page()->findChildren<QPushButton*>(QString::fromLatin1(c.button))) {
            if (button->isVisible() && button->isEnabled()) trash = button;
        }
        ASSERT_TRUE(trash);
        trash->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(trash, Qt::Key_Space);
        QMessageBox* dialog = nullptr;
        ASSERT_TRUE(runUntil([&] {
            dialog = v.page()->findChild<QMessageBox*>(QStringLiteral("confirmation"));
            return dialog && dialog->isVisible() && dialog->focusWidget();
        }));
        settle();
        ASSERT_EQ(dialog->focusWidget()->objectName(), QStringLiteral("cancel"));
        const test::FocusMark mark = test::markOnFocus(dialog);
        EXPECT_GE(mark.outline, 0.9) << mark.strongPixels << " pixels at 3:1";
        QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("cancel")), Qt::LeftButton);
        settle();
    }
}

// ---- The focus after a page's content changes -----------------------------------------

// Presses Tab (Shift+Tab when `back`) in the active window until the focus is on the
// widget so named, as a user would reach it; the keyboard is then in use.
void tabTo(const QString& name, bool back = false) {
    for (int step = 0; step < 60; ++step) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        if (focused->objectName() == name && focused->isVisible()) return;
        QTest::keyClick(focused, Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
    }
    FAIL() << "Tab never reached " << name.toStdString();
}

// Space on the focused control, then, in the confirmation it opens, the keys to its own
// action and Space there.
void confirmFromTheKeyboard(const QString& opener) {
    tabTo(opener);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(runUntil([] {
        QWidget* focused = QApplication::focusWidget();
        return focused && qobject_cast<QMessageBox*>(focused->window());
    }));
    tabTo(QStringLiteral("confirmTrash"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
}

// A page that shows other content once an action is done (its list emptied, a form in
// place of its results) keeps the keyboard focus on that page, ringed: on its first control
// that starts nothing, else on the page itself, never on a control that acts or leads to
// another page, never outside it. A second Space there does nothing, and Tab goes on into
// the page.
TEST_F(ExplorerViewTest, AnActionThatSwapsThePagesContentLeavesTheFocusOnThatPage) {
    struct Case {
        const char* name;
        ExplorerSection section;
        std::function<void()> act;  // the keys, ending with the last Space
        std::function<bool()> done;
    };
    const auto stageBoth = [this] {
        for (const char* name : {"/downloads/setup.iso", "/downloads/tool.iso"})
            model->stage(home + name, 2'000'000, QStringLiteral("Find"));
        settle();
    };
    const std::vector<Case> cases = {
        {"Cleanup List, Clear List", ExplorerSection::cleanup,
         [this, stageBoth] {
             stageBoth();
             tabTo(QStringLiteral("clearList"));
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
         },
         [this] { return model->queue().items.empty(); }},
        {"Cleanup List, Move to Trash confirmed", ExplorerSection::cleanup,
         [this, stageBoth] {
             stageBoth();
             confirmFromTheKeyboard(QStringLiteral("trash"));
         },
         [this] { return model->queue().items.empty() && !test::exists(home + "/downloads/setup.iso"); }},
        {"Old Files, Move to Trash confirmed", ExplorerSection::oldFiles,
         [this] {
             auto* page = qobject_cast<OldFilesView*>(view->page());
             ASSERT_TRUE(page);
             emit page->list()->toggled(1);
             settle();
             confirmFromTheKeyboard(QStringLiteral("trashButton"));
         },
         [this] { return model->oldFiles().empty(); }},
        {"Duplicates, Move to Trash confirmed", ExplorerSection::duplicates,
         [this] {
             tabTo(QStringLiteral("findDuplicates"));
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
             ASSERT_TRUE(runUntil([&] { return !model->isFindingDuplicates() && !model->duplicates().empty(); }));
             settle();
             confirmFromTheKeyboard(QStringLiteral("trashButton"));
         },
         [this] { return model->duplicates().empty() && !model->lastBatch().empty(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree.writeSize("home/downloads/setup.iso", 2'000'000);
        tree.writeSize("home/downloads/tool.iso", 2'000'000);
        tree.writeSize("home/archive/old-big.bin", 60'000'000);
        tree.touch("home/archive/old-big.bin", yearsAgo);
        std::string content(1'200'000, 'd');
        tree.write("home/a/copy.dat", content);
        tree.write("home/b/copy.dat", content);
        Appearance::apply(QStringLiteral("light"));
        auto& v = open(c.section);
        activate();
        v.sidebar()->setFocus(Qt::OtherFocusReason);
        c.act();
        ASSERT_TRUE(runUntil([&] { return c.done(); }));
        settle();
        // As the desktop does once the confirmation has closed.
        activate();
        settle();
        const QPointer<QWidget> held = QApplication::focusWidget();
        ASSERT_TRUE(held);
        EXPECT_TRUE(v.page()->isAncestorOf(held) && held->isVisible()) << describe(held).toStdString();
        ASSERT_FALSE(qobject_cast<QAbstractButton*>(held.data()))
            << "a control that acts: " << describe(held).toStdString();
        auto* ring = v.findChild<QWidget*>(QStringLiteral("focusRing"));
        EXPECT_TRUE(ring && ring->isVisible()) << "ringed";

        QTest::keyClick(held, Qt::Key_Space);
        settle();
        EXPECT_EQ(model->section(), c.section) << "a second Space leads nowhere";
        // A picker opens its list, and changes nothing until a choice.
        test::closeOpenPopups();
        settle();
        if (!(held->focusPolicy() & Qt::TabFocus)) {
            EXPECT_EQ(QApplication::focusWidget(), held) << "held by the page";
            // Into the page, where it has a control.
            if (QWidget* first = firstControl(v.page())) {
                QTest::keyClick(held, Qt::Key_Tab);
                EXPECT_EQ(QApplication::focusWidget(), first) << describe(QApplication::focusWidget()).toStdString();
            }
        }
        TearDown();
        SetUp();
    }
}

// ---- Overview -----------------------------------------------------------------------------

TEST_F(ExplorerViewTest, OverviewOrdersTheLegendAndTheChanges) {
    using KB = OverviewView::KindBytes;
    const std::vector<KB> legend = OverviewView::legendOrder(
        {{FileKind::developer, 5}, {FileKind::images, 9}, {FileKind::video, 5}, {FileKind::other, 100}});
    EXPECT_EQ(legend,
              (std::vector<KB>{
                  {FileKind::images, 9}, {FileKind::developer, 5}, {FileKind::video, 5}, {FileKind::other, 100}}));
    EXPECT_TRUE(OverviewView::segments({{FileKind::audio, 0}}).empty());

    constexpr std::int64_t MB = 1'000'000;
    std::vector<FolderChange> changes;
    for (const std::int64_t delta : {60 * MB, -200 * MB, 100 * MB, -100 * MB, 80 * MB, 70 * MB, 55 * MB}) {
        changes.push_back({"/h/" + std::to_string(delta), 1000 * MB, 1000 * MB + delta});
    }
    std::vector<std::int64_t> shown;
    for (const FolderChange& change : OverviewView::shownChanges(changes)) shown.push_back(change.delta());
    EXPECT_EQ(shown, (std::vector<std::int64_t>{-200 * MB, 100 * MB, -100 * MB, 80 * MB, 70 * MB, 60 * MB}));
}

TEST_F(ExplorerViewTest, OverviewShowsTheScopeVolumeAndItsCardsLeadToOldFiles) {
    tree.writeSize("home/pictures/a.png", 2'000'000);
    auto& v = open();
    auto* overview = page<OverviewView>();
    ASSERT_NE(overview, nullptr);
    ASSERT_TRUE(runUntil([&] { return !model->kindTotals().empty(); }));
    settle();
    const auto status = DiskStatus::read(home);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(child<TextLabel>(view->page(), QStringLiteral("freeSize"))->fullText().isEmpty(), false);
    QStringList labels;
    for (auto* label : view->page()->findChildren<TextLabel*>(QStringLiteral("legendLabel")))
        labels << label->fullText();
    EXPECT_TRUE(labels.contains(QStringLiteral("Images")));
    EXPECT_EQ(labels.last(), QStringLiteral("System & unscanned"));
    EXPECT_EQ(child<TextLabel>(view->page(), QStringLiteral("noChanges"))->fullText(),
              QStringLiteral("Shown after Korvane has scanned on two different days."));
    auto reviews = view->page()->findChildren<QPushButton*>(QStringLiteral("review"));
    ASSERT_EQ(reviews.size(), 2);
    reviews.first()->click();
    EXPECT_EQ(model->section(), ExplorerSection::oldFiles);
    EXPECT_EQ(v.windowTitle(), QStringLiteral("Old Files"));
}

TEST_F(ExplorerViewTest, StorageBarStandsForTheHomeFoldersVolumeWhateverTheScope) {
    tree.writeSize("home/pictures/a.png", 2'000'000);
    tree.writeSize("drive/films/b.bin", 3'000'000);
    open();
    auto bar = [&] { return view->page()->findChild<StorageBar*>(QStringLiteral("storageBar")); };
    auto switchTo = [&](const ScanScope& scope) {
        bool switched = false;
        model->setScope(scope, [&] { switched = true; });
        ASSERT_TRUE(runUntil([&] { return switched && model->index() && !model->isIndexing(); }));
        settle();
    };
    auto showsTheHomeVolume = [&] {
        ASSERT_NE(bar(), nullptr);
        EXPECT_EQ(bar()->total(), dfFigures(home).first);
        EXPECT_EQ(child<TextLabel>(view->page(), QStringLiteral("volumeName"))->fullText().toStdString(),
                  findmntName(home));
    };
    // The home folder: its own file system, named as findmnt names it.
    showsTheHomeVolume();

    // A drive on another file system (tmpfs in /dev/shm, where there is one): still the
    // home folder's volume.
    if (::access("/dev/shm", W_OK) == 0 && dfFigures("/dev/shm").first != dfFigures(home).first) {
        TempTree other("/dev/shm");
        other.writeSize("films/c.bin", 1'000'000);
        switchTo(ScanScope::volume(other / "films"));
        showsTheHomeVolume();
        switchTo(ScanScope::home());
    }

    // A drive that went away changes nothing either.
    switchTo(ScanScope::volume(tree / "drive"));
    model->setWindowOnScreenProbe([] { return false; });
    test::removeTree(tree / "drive");
    model->setSafeToClear(1);  // any change redraws the page
    settle();
    showsTheHomeVolume();

    // A home whose capacity can't be read: nothing used or free of a 1-byte total.
    test::removeTree(home);
    model->setSafeToClear(2);
    settle();
    ASSERT_NE(bar(), nullptr);
    EXPECT_EQ(bar()->total(), 1);
    EXPECT_EQ(child<TextLabel>(view->page(), QStringLiteral("usedLine"))->fullText(),
              QStringLiteral("0 bytes used of 1 byte"));
    EXPECT_EQ(child<TextLabel>(view->page(), QStringLiteral("freeSize"))->fullText(), QStringLiteral("0 bytes"));

    // The whole system's capacity counts every drive once, so at least the start-up volume.
    const auto whole = ScopeCapacity::read(ScanScope::wholeMac(), home);
    ASSERT_TRUE(whole.status.has_value());
    EXPECT_GE(whole.status->total, dfFigures("/").first);
    EXPECT_EQ(whole.name, "Whole System");
}

TEST_F(ExplorerViewTest, AccessRowOffersThePrivacySettingsOnlyWithoutAccess) {
    environment.set("XDG_CURRENT_DESKTOP", std::nullopt);  // no settings program is started
    struct Case {
        bool access;
        QString title;
        bool button;
    };
    const std::vector<Case> cases = {
        {true, "Korvane can read your whole home folder", false},
        {false, "Some folders are hidden from the scan", true},
    };
    for (const Case& c : cases) {
        open(ExplorerSection::overview, c.access);
        EXPECT_EQ(child<TextLabel>(view->page(), QStringLiteral("accessTitle"))->fullText(), c.title);
        auto* button = view->page()->findChild<QPushButton*>(QStringLiteral("openPrivacySettings"));
        EXPECT_EQ(button != nullptr, c.button) << c.access;
        if (button) {
            EXPECT_EQ(button->text(), QStringLiteral("Open Privacy Settings…"));
            button->click();
        }
        view->close();
        settle();
        model.reset();
    }
}

}  // namespace
}  // namespace korvane
