// Every page of the Explorer, filled as a user has it (files queued to compress, results
// found, a cleanup list) or empty (nothing queued to compress), fits the window at the
// least size the window takes on a screen: the page's bar of commands stands whole at the
// window's foot, outside every scrolling area, the page does not scroll sideways, and
// every control cut off by the room it is in sits in a scrolling area that brings it into
// view, and no widget is laid out with less height than it needs. Where a screen is too
// small for a page at its font, the page may scroll, but its bar stays whole. A page whose
// content outgrows its room scrolls it with its bar still at the foot. The pages as they
// open before anything is searched for (Duplicates' and Find's forms, the empty Cleanup
// List) are checked too, and the Activity page over made-up readings, as its pictures
// show it. And ticking rows never moves a bar between one line and two.
//
// The offscreen platform fixes its screens when the application starts, so each case runs
// this executable again with the screen and font of the case.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMainWindow>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compress/compress_model.h"
#include "explorer/explorer_model.h"
#include "explorer_window/explorer_view.h"
#include "explorer_window/file_list_model.h"
#include "explorer_window/file_list_view.h"
#include "explorer_window/file_row_delegate.h"
#include "fixture_explorer.h"
#include "fixture_home.h"
#include "fixture_pages.h"
#include "hosted_page.h"
#include "reach_check.h"
#include "spacemap/path_bar_view.h"
#include "support/patience.h"
#include "support/process.h"
#include "support/temp_tree.h"
#include "ui/bottom_bar.h"
#include "ui/page.h"
#include "ui/trash_bar.h"

namespace korvane {
namespace {

using shots::FixtureExplorer;
using shots::FixtureHome;
using shots::hosting;
using test::patience;
using test::TempTree;

// ---- The child's side -------------------------------------------------------------------

void settle() {
    for (int round = 0; round < 4; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

std::string fixturePath(const char* relative) {
    return FixtureHome::shared().file(QString::fromUtf8(relative)).toStdString();
}

std::string describe(const QWidget* widget) {
    std::string text = widget->metaObject()->className();
    if (!widget->objectName().isEmpty()) text += " " + widget->objectName().toStdString();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && !button->text().isEmpty()) {
        text += " \"" + button->text().toStdString() + "\"";
    }
    return text;
}

std::string describe(const QSize& size) {
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

std::string describe(const QRect& rect) {
    return std::to_string(rect.width()) + "x" + std::to_string(rect.height()) + " at " + std::to_string(rect.x()) +
           "," + std::to_string(rect.y());
}

bool isFootBar(const QWidget* widget) {
    return qobject_cast<const BottomBar*>(widget) || qobject_cast<const PathBarView*>(widget) ||
           qobject_cast<const TrashBar*>(widget);
}

// A bar inside another (the Trash bar in a page's bottom bar) stands where that one does.
bool insideFootBar(const QWidget* widget) {
    for (const QWidget* at = widget->parentWidget(); at; at = at->parentWidget()) {
        if (isFootBar(at)) return true;
    }
    return false;
}

// Inside an area that places its own children as it scrolls (a list's rows, a text's
// lines): the area answers for them, not the layout around it.
bool insideScrollingItems(const QWidget* widget, const QWidget* top) {
    for (const QWidget* at = widget->parentWidget(); at && at != top; at = at->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(at);
        if (area && !qobject_cast<const QScrollArea*>(at)) return true;
    }
    return false;
}

struct Checks {
    std::string page;
    std::vector<std::string> problems;
    void fail(const std::string& text) { problems.push_back(page + ": " + text); }
};

// Whether the part of `widget` outside the viewport of `area` can be scrolled into view:
// it lies inside what the area scrolls, and in each direction it sticks out the area's
// scroll bar reaches the whole of that.
bool reachable(const QWidget* widget, const QScrollArea* area) {
    const QWidget* content = area->widget();
    if (!content || !content->isAncestorOf(widget)) return false;
    const QRect inContent(widget->mapTo(content, QPoint(0, 0)), widget->size());
    if (!content->rect().contains(inContent)) return false;
    const QWidget* viewport = area->viewport();
    const QRect inViewport(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
    const auto covers = [](const QScrollBar* bar, Qt::ScrollBarPolicy policy, int overflow) {
        return policy != Qt::ScrollBarAlwaysOff && bar->maximum() >= overflow;
    };
    const bool sideways = inViewport.left() < 0 || inViewport.right() > viewport->rect().right();
    const bool upright = inViewport.top() < 0 || inViewport.bottom() > viewport->rect().bottom();
    return (!sideways || covers(area->horizontalScrollBar(), area->horizontalScrollBarPolicy(),
                                content->width() - viewport->width())) &&
           (!upright ||
            covers(area->verticalScrollBar(), area->verticalScrollBarPolicy(), content->height() - viewport->height()));
}

void checkPage(QMainWindow& window, QWidget& page, bool needsBar, bool mayScroll, Checks& checks) {
    const QList<QWidget*> widgets = page.findChildren<QWidget*>();
    int bars = 0;
    for (QWidget* widget : widgets) {
        if (!isFootBar(widget) || !widget->isVisibleTo(&window)) continue;
        ++bars;
        const QRect inWindow(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        for (const QWidget* at = widget->parentWidget(); at; at = at->parentWidget()) {
            const QRect there(widget->mapTo(at, QPoint(0, 0)), widget->size());
            if (!at->rect().contains(there)) {
                checks.fail("the bar " + describe(widget) + " (" + describe(inWindow) + ") is cut by " + describe(at));
                break;
            }
            if (at->isWindow()) break;
        }
        if (widget->width() < widget->minimumSizeHint().width()) {
            checks.fail("the bar " + describe(widget) + " is " + std::to_string(widget->width()) +
                        " wide, less than the " + std::to_string(widget->minimumSizeHint().width()) + " it needs");
        }
        // Outside every scrolling area, at the window's foot: inside one it would scroll
        // away with the content, whole only while the content happens to fit.
        if (insideFootBar(widget)) continue;
        for (const QWidget* at = widget->parentWidget(); at && at != &window; at = at->parentWidget()) {
            if (qobject_cast<const QAbstractScrollArea*>(at)) {
                checks.fail("the bar " + describe(widget) + " lies inside the scrolling area " + describe(at));
                break;
            }
        }
        if (inWindow.bottom() != window.rect().bottom()) {
            checks.fail("the bar " + describe(widget) + " (" + describe(inWindow) +
                        ") does not stand at the foot of the " + describe(window.size()) + " window");
        }
    }
    if (needsBar && bars == 0) checks.fail("no bar in sight");

    QList<QAbstractScrollArea*> areas = window.centralWidget()->findChildren<QAbstractScrollArea*>();
    for (const QAbstractScrollArea* area : areas) {
        if (!area->isVisibleTo(&window) || mayScroll) continue;
        if (area->horizontalScrollBar()->isVisibleTo(&window)) {
            checks.fail(describe(area) + " scrolls sideways by " +
                        std::to_string(area->horizontalScrollBar()->maximum()));
        }
    }

    // Laid out in less room than its layout needs, a widget's controls overlap.
    for (QWidget* widget : QList<QWidget*>{&page} + widgets) {
        if (!widget->isVisibleTo(&window) || !widget->layout() || insideScrollingItems(widget, &page)) continue;
        // A stack lays out only the widget it shows, which answers for itself.
        if (qobject_cast<QStackedLayout*>(widget->layout())) continue;
        const QSize least = widget->layout()->totalMinimumSize();
        const bool tooShort = !widget->layout()->hasHeightForWidth() && widget->height() < least.height();
        if (widget->width() < least.width() || tooShort) {
            checks.fail(describe(widget) + " is laid out in " + describe(widget->size()) + ", less than the " +
                        describe(least) + " its controls need");
        }
    }

    // A widget given less height than it needs draws what it holds over itself, however
    // whole it stands in its room.
    for (const QString& problem : shots::squeezeProblems(page)) checks.fail(problem.toStdString());

    // Each cut told once: not again for what the cut widget holds.
    QList<const QWidget*> cut;
    const auto inCut = [&cut](const QWidget* widget) {
        return std::any_of(cut.begin(), cut.end(), [widget](const QWidget* one) { return one->isAncestorOf(widget); });
    };
    for (QWidget* widget : widgets) {
        if (!widget->isVisibleTo(&window) || widget->width() <= 0 || widget->height() <= 0) continue;
        if (qobject_cast<QScrollBar*>(widget) || insideScrollingItems(widget, &page) || inCut(widget)) continue;
        // A control given less than it needs draws its words cut even inside its room.
        const bool ownPart = qobject_cast<QLineEdit*>(widget->parentWidget()) != nullptr;  // a field's clear button
        if ((qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget)) && !ownPart) {
            const QSize least = widget->minimumSizeHint();
            const int height = widget->hasHeightForWidth() ? widget->heightForWidth(widget->width()) : least.height();
            if (widget->width() < least.width() || widget->height() < height) {
                checks.fail(describe(widget) + " is squeezed to " + describe(widget->size()) + ", less than " +
                            std::to_string(least.width()) + "x" + std::to_string(height));
            }
        }
        // Up to the first scrolling area around it: beyond that the area answers for it.
        for (QWidget* at = widget->parentWidget(); at; at = at->parentWidget()) {
            const QRect there(widget->mapTo(at, QPoint(0, 0)), widget->size());
            auto* area = at->parentWidget() ? qobject_cast<QScrollArea*>(at->parentWidget()) : nullptr;
            const bool viewport = area && area->viewport() == at;
            if (!at->rect().contains(there)) {
                if (!viewport || !reachable(widget, area)) {
                    checks.fail(describe(widget) + " (" + describe(there) + ") is cut by " + describe(at) + " (" +
                                describe(at->rect()) + ")");
                    cut.append(widget);
                }
                break;
            }
            if (viewport || at->isWindow()) break;
        }
    }
}

// No page of the fixture outgrows its room on these screens, so each page's own scrolling
// area is given a content taller than its room, as a longer text or a larger font would
// make it: the content scrolls, at its top and at its end, while the bar stays whole at
// the window's foot and the rest within reach.
void checkScrolling(QMainWindow& window, QWidget& page, bool mayScroll, Checks& checks) {
    for (QScrollArea* area : page.findChildren<QScrollArea*>(QStringLiteral("pageContent"))) {
        auto* framed = qobject_cast<Page*>(area->parentWidget());
        if (!area->isVisibleTo(&window) || !framed || !framed->content()) continue;
        QWidget* content = framed->content();
        const int least = content->minimumHeight();
        content->setMinimumHeight(area->viewport()->height() + 200);
        settle();
        QScrollBar* scroll = area->verticalScrollBar();
        if (scroll->maximum() <= 0) {
            checks.fail("a content taller than its room does not scroll");
        } else {
            for (const int at : {scroll->minimum(), scroll->maximum()}) {
                scroll->setValue(at);
                settle();
                Checks scrolled{checks.page + " scrolled to " + std::to_string(at), {}};
                checkPage(window, page, framed->bottomBar() != nullptr, mayScroll, scrolled);
                checks.problems.insert(checks.problems.end(), scrolled.problems.begin(), scrolled.problems.end());
            }
        }
        content->setMinimumHeight(least);
        scroll->setValue(scroll->minimum());
        settle();
    }
}

struct PageCase {
    const char* name;
    ExplorerSection section;
    bool needsBar;
};

// Run by the tests below in a child process on the screen they chose, with the desktop's
// font at KORVANE_PAGE_FIT_FONT points; KORVANE_PAGE_FIT_MAY_SCROLL=1 where the screen is
// too small for the pages at that font. Prints a line "problem: …" for each fault and
// "pages checked N"; with KORVANE_PAGE_FIT_PICTURES set, leaves a picture of each page
// in that folder.
TEST(PageFit, DISABLED_PagesOnThisScreen) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(qEnvironmentVariable("KORVANE_PAGE_FIT_FONT").toDouble());
    QApplication::setFont(font);
    const bool mayScroll = qEnvironmentVariable("KORVANE_PAGE_FIT_MAY_SCROLL") == QLatin1String("1");
    const QString pictures = qEnvironmentVariable("KORVANE_PAGE_FIT_PICTURES");

    ExplorerModel& model = FixtureExplorer::model();
    model.setFindMinSize(100'000'000);
    bool found = false;
    model.search([&] { found = true; });
    ASSERT_TRUE(FixtureExplorer::waitFor([&] { return found; }, patience));
    model.setDuplicateMinSize(100'000);
    bool duplicates = false;
    model.findDuplicates([&] { duplicates = true; });
    ASSERT_TRUE(FixtureExplorer::waitFor([&] { return duplicates; }, patience));
    model.stage(fixturePath("Downloads/ubuntu-24.04-desktop-amd64.iso"), 5'780'000'000, QStringLiteral("Old files"));
    model.stage(fixturePath("Projects/webshop/node_modules"), 912'000'000, QStringLiteral("Space map"));
    model.stage(fixturePath("Downloads/Family reunion.mp4"), 4'200'000'000, QStringLiteral("Duplicates"));
    model.toggleOldFile(fixturePath("Downloads/ubuntu-24.04-desktop-amd64.iso"));
    model.sendToCompress(
        {fixturePath("Pictures/Holiday 2023/IMG_2041.jpg"), fixturePath("Pictures/Holiday 2023/IMG_2042.png")});
    model.setSection(ExplorerSection::overview);

    auto* view = new ExplorerView(model, FixtureExplorer::settings());
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view, patience));
    view->resize(view->minimumSize());
    settle();
    std::printf("window %dx%d\n", view->width(), view->height());

    const std::vector<PageCase> pages = {
        {"overview", ExplorerSection::overview, false},   {"spaceMap", ExplorerSection::map, true},
        {"find", ExplorerSection::search, true},          {"cleanupList", ExplorerSection::cleanup, true},
        {"oldFiles", ExplorerSection::oldFiles, true},    {"duplicates", ExplorerSection::duplicates, true},
        {"apps", ExplorerSection::apps, false},           {"startupItems", ExplorerSection::startup, false},
        {"activity", ExplorerSection::monitor, false},    {"systemData", ExplorerSection::system, false},
        {"developer", ExplorerSection::developer, false}, {"maintenance", ExplorerSection::maintenance, false},
        {"compress", ExplorerSection::compress, true},
    };
    int checked = 0;
    const auto check = [&](const char* name, QWidget& page, bool needsBar) {
        Checks checks{name, {}};
        checkPage(*view, page, needsBar, mayScroll, checks);
        if (!pictures.isEmpty()) view->grab().save(QDir(pictures).filePath(QString::fromLatin1(name) + ".png"));
        checkScrolling(*view, page, mayScroll, checks);
        for (const std::string& problem : checks.problems) std::printf("problem: %s\n", problem.c_str());
        ++checked;
    };
    for (const PageCase& one : pages) {
        model.setSection(one.section);
        settle();
        QWidget* page = view->page();
        ASSERT_NE(page, nullptr);
        // Pages that read the system in the background lay themselves out again once it
        // answers: the reads run on the shared pool, which settle() waits for.
        settle();
        check(one.name, *page, one.needsBar);
    }

    // The Compress page with nothing queued: the drop zone beside the options.
    model.compress().clearJobs();
    model.setSection(ExplorerSection::compress);
    settle();
    check("compressEmpty", *view->page(), true);

    // The Activity page over the pictures' made-up readings (long drive names, a battery),
    // not this machine's, in place of the window's own.
    model.setSection(ExplorerSection::monitor);
    settle();
    QWidget* madeUp = shots::activityPage(90);
    hosting(view, madeUp);
    settle();
    check("activityMadeUp", *madeUp, false);
    delete view;
    settle();

    // The pages as they open before anything was searched for or listed: the forms that
    // start a search, and the empty list.
    ExplorerModel& fresh = FixtureExplorer::model();
    fresh.setSection(ExplorerSection::overview);
    view = new ExplorerView(fresh, FixtureExplorer::settings());
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view, patience));
    view->resize(view->minimumSize());
    settle();
    const std::vector<PageCase> starts = {
        {"duplicatesStart", ExplorerSection::duplicates, false},
        {"findStart", ExplorerSection::search, false},
        {"cleanupListEmpty", ExplorerSection::cleanup, false},
    };
    for (const PageCase& one : starts) {
        fresh.setSection(one.section);
        settle();
        ASSERT_NE(view->page(), nullptr);
        check(one.name, *view->page(), one.needsBar);
    }
    std::printf("pages checked %d\n", checked);
    std::fflush(stdout);
    delete view;
    settle();
}

// ---- Ticking rows at a fixed width -------------------------------------------------------

// Where a page's bar stands and how tall it is: what moves when it changes its lines.
struct BarPlace {
    int height = 0;
    QRect trash;  // "Move to Trash…" in the window
    bool operator==(const BarPlace&) const = default;
};

BarPlace barPlace(const QWidget& window, const QWidget& page) {
    BarPlace place;
    for (const BottomBar* bar : page.findChildren<BottomBar*>()) {
        if (bar->isVisibleTo(&window)) place.height = bar->height();
    }
    for (const QWidget* button : page.findChildren<QWidget*>(QStringLiteral("trashButton"))) {
        if (button->isVisibleTo(&window)) place.trash = QRect(button->mapTo(&window, QPoint(0, 0)), button->size());
    }
    return place;
}

// Clicks the tick box of a list's row, as a user would.
void tick(FileListView& list, int row) {
    const QModelIndex index = list.model()->index(row, 0);
    list.scrollTo(index);
    settle();
    const QRect box = FileRowDelegate::checkRect(list.visualRect(index));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, box.center());
    settle();
}

// The window's width from which the page's bar stands on one line, as the page is now:
// the bar's height only falls as the window widens.
int oneLineFrom(QWidget& window, const QWidget& page, int narrowest, int widest) {
    const auto heightAt = [&](int width) {
        window.resize(width, window.height());
        settle();
        return barPlace(window, page).height;
    };
    const int oneLine = heightAt(widest);
    while (narrowest < widest) {
        const int middle = narrowest + (widest - narrowest) / 2;
        if (heightAt(middle) == oneLine) {
            widest = middle;
        } else {
            narrowest = middle + 1;
        }
    }
    return widest;
}

struct TickingCase {
    const char* name;
    ExplorerSection section;
    // The rows ticked and unticked in turn, by their place in the list.
    std::function<std::vector<int>(const FileListModel&)> clicks;
};

// Run by the test below in a child process on a roomy screen, with the desktop's font at
// KORVANE_PAGE_FIT_FONT points. For each page with ticked rows, the window widths where
// its bar changes between two lines and one, in every state the clicks go through; at
// each of those widths the same clicks must leave the bar where it stood. Prints
// "problem: …" for each bar that moved and "pages ticked N".
TEST(PageFit, DISABLED_TickingOnThisScreen) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(qEnvironmentVariable("KORVANE_PAGE_FIT_FONT").toDouble());
    QApplication::setFont(font);

    ExplorerModel& model = FixtureExplorer::model();
    model.setDuplicateMinSize(100'000);
    bool duplicates = false;
    model.findDuplicates([&] { duplicates = true; });
    ASSERT_TRUE(FixtureExplorer::waitFor([&] { return duplicates; }, patience));
    model.setSection(ExplorerSection::overview);
    auto* view = new ExplorerView(model, FixtureExplorer::settings());
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view, patience));
    settle();

    // Every ticked copy unticked in turn, then ticked again (one copy of each group is
    // always kept, so those are the rows a user can flip).
    const auto tickedCopies = [](const FileListModel& rows) {
        std::vector<int> ticked;
        for (int row = 0; row < rows.rowCount(); ++row) {
            if (rows.rowAt(row).checked) ticked.push_back(row);
        }
        std::vector<int> clicks = ticked;
        clicks.insert(clicks.end(), ticked.begin(), ticked.end());
        return clicks;
    };
    // Up to three rows ticked one after another, then unticked.
    const auto firstRows = [](const FileListModel& rows) {
        std::vector<int> picked;
        for (int row = 0; row < rows.rowCount() && picked.size() < 3; ++row) {
            if (rows.rowAt(row).checkable) picked.push_back(row);
        }
        std::vector<int> clicks = picked;
        clicks.insert(clicks.end(), picked.rbegin(), picked.rend());
        return clicks;
    };
    const std::vector<TickingCase> pages = {
        {"duplicates", ExplorerSection::duplicates, tickedCopies},
        {"oldFiles", ExplorerSection::oldFiles, firstRows},
    };
    int ticked = 0;
    for (const TickingCase& one : pages) {
        model.setSection(one.section);
        settle();
        QWidget* page = view->page();
        ASSERT_NE(page, nullptr);
        FileListView* list = nullptr;
        for (FileListView* found : page->findChildren<FileListView*>()) {
            if (found->isVisibleTo(view)) list = found;
        }
        ASSERT_NE(list, nullptr) << one.name;
        const std::vector<int> clicks = one.clicks(*list->listModel());
        ASSERT_GE(clicks.size(), 2u) << one.name;

        // Where the bar changes its lines in each state the clicks pass through.
        const int narrowest = view->minimumWidth();
        const int widest = narrowest + 900;
        std::vector<int> widths = {narrowest};
        for (std::size_t at = 0; at <= clicks.size(); ++at) {
            const int from = oneLineFrom(*view, *page, narrowest, widest);
            if (from > narrowest) widths.insert(widths.end(), {from - 1, from});
            if (at < clicks.size()) tick(*list, clicks[at]);
        }
        std::sort(widths.begin(), widths.end());
        widths.erase(std::unique(widths.begin(), widths.end()), widths.end());
        std::printf("%s: %zu clicks at the widths", one.name, clicks.size());
        for (const int width : widths) std::printf(" %d", width);
        std::printf("\n");

        for (const int width : widths) {
            view->resize(width, view->height());
            settle();
            const BarPlace before = barPlace(*view, *page);
            // All the clicks, whatever happens, so the next width starts from the same rows.
            bool moved = false;
            for (const int row : clicks) {
                tick(*list, row);
                const BarPlace now = barPlace(*view, *page);
                if (moved || now == before) continue;
                moved = true;
                std::printf(
                    "problem: %s in a %d px window: ticking row %d moved the bar from %d px high to %d, "
                    "\"Move to Trash…\" from %d,%d to %d,%d (\"%s\")\n",
                    one.name, width, row, before.height, now.height, before.trash.x(), before.trash.y(), now.trash.x(),
                    now.trash.y(), qPrintable(page->findChild<TrashBar*>()->summary()));
            }
        }
        ++ticked;
    }
    std::printf("pages ticked %d\n", ticked);
    std::fflush(stdout);
    delete view;
    settle();
}

// ---- The parent's side ------------------------------------------------------------------

struct ScreenCase {
    const char* name;
    QSize screen;
    double points;
    bool mayScroll;  // the screen too small for the pages at that font
};

void PrintTo(const ScreenCase& one, std::ostream* out) {
    *out << one.name;
}

std::string layoutFile(const TempTree& tree, const QSize& size) {
    const QJsonArray screens{QJsonObject{{QStringLiteral("name"), QStringLiteral("screen")},
                                         {QStringLiteral("x"), 0},
                                         {QStringLiteral("y"), 0},
                                         {QStringLiteral("width"), size.width()},
                                         {QStringLiteral("height"), size.height()},
                                         {QStringLiteral("logicalDpi"), 96},
                                         {QStringLiteral("logicalBaseDpi"), 96},
                                         {QStringLiteral("dpr"), 1}}};
    const std::string path = tree / "screens.json";
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("screens"), screens}}).toJson());
    return path;
}

struct ChildRun {
    int status;
    std::string output;
};

// Runs one of the child tests above on `screen` at `points`, in a home of its own.
ChildRun runChild(const char* test, const char* name, QSize screen, double points, bool mayScroll) {
    TempTree tree;
    tree.mkdir("home");
    tree.mkdir("tmp");
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> environment = {
        "QT_QPA_PLATFORM=offscreen:configfile=" + layoutFile(tree, screen),
        "QT_SCALE_FACTOR=",
        "QT_SCREEN_SCALE_FACTORS=",
        "QT_FONT_DPI=",
        "HOME=" + tree / "home",
        "TMPDIR=" + tree / "tmp",
        "XDG_CONFIG_HOME=" + tree / "home/.config",
        "XDG_DATA_HOME=" + tree / "home/.local/share",
        "XDG_CACHE_HOME=" + tree / "home/.cache",
        "KORVANE_DATA_DIR=" + tree / "data",
        "KORVANE_PAGE_FIT_FONT=" + std::to_string(points),
        std::string("KORVANE_PAGE_FIT_MAY_SCROLL=") + (mayScroll ? "1" : "0"),
    };
    if (const char* pictures = std::getenv("KORVANE_PAGE_FIT_PICTURES")) {
        const std::string folder = std::string(pictures) + "/" + name;
        std::filesystem::create_directories(folder);
        environment.push_back("KORVANE_PAGE_FIT_PICTURES=" + folder);
    }
    const auto child = test::run(
        {"timeout", "240", self, "--gtest_also_run_disabled_tests", std::string("--gtest_filter=PageFit.") + test},
        environment);
    return {child.status, child.output};
}

void reportProblems(const std::string& output) {
    static const QRegularExpression problem(QStringLiteral("^problem: (.*)$"), QRegularExpression::MultilineOption);
    auto matches = problem.globalMatch(QString::fromStdString(output));
    while (matches.hasNext()) ADD_FAILURE() << matches.next().captured(1).toStdString();
}

class PageFitTest : public testing::TestWithParam<ScreenCase> {};

TEST_P(PageFitTest, EveryPageKeepsItsBarWholeAndEveryControlWithinReach) {
    const ScreenCase& one = GetParam();
    const ChildRun child = runChild("DISABLED_PagesOnThisScreen", one.name, one.screen, one.points, one.mayScroll);
    EXPECT_EQ(child.status, 0) << child.output;
    EXPECT_NE(child.output.find("pages checked 18"), std::string::npos) << child.output;
    reportProblems(child.output);
    static const QRegularExpression window(QStringLiteral("^window (.*)$"), QRegularExpression::MultilineOption);
    std::printf("%s: window %s\n", one.name,
                qPrintable(window.match(QString::fromStdString(child.output)).captured(1)));
}

// The window's least size on a screen with room for it, and the small screens it is
// bounded by.
const QSize roomy(2560, 1600);
INSTANTIATE_TEST_SUITE_P(Screens, PageFitTest,
                         testing::Values(ScreenCase{"Smallest9pt", roomy, 9, false},
                                         ScreenCase{"Smallest10pt", roomy, 10, false},
                                         ScreenCase{"Smallest12pt", roomy, 12, false},
                                         ScreenCase{"Smallest14pt", roomy, 14, false},
                                         ScreenCase{"Screen1024x600At10pt", {1024, 600}, 10, false},
                                         ScreenCase{"Screen1024x600At12pt", {1024, 600}, 12, false},
                                         ScreenCase{"Screen1024x600At14pt", {1024, 600}, 14, true},
                                         ScreenCase{"Screen1366x768At14pt", {1366, 768}, 14, false}),
                         [](const testing::TestParamInfo<ScreenCase>& screen) { return screen.param.name; });

// However many rows are ticked, a page's bar keeps the lines the window's width gives it,
// so nothing above or in it moves as the user ticks.
class TickingTest : public testing::TestWithParam<ScreenCase> {};

TEST_P(TickingTest, TickingRowsNeverMovesABarBetweenOneLineAndTwo) {
    const ScreenCase& one = GetParam();
    const ChildRun child = runChild("DISABLED_TickingOnThisScreen", one.name, one.screen, one.points, one.mayScroll);
    EXPECT_EQ(child.status, 0) << child.output;
    EXPECT_NE(child.output.find("pages ticked 2"), std::string::npos) << child.output;
    reportProblems(child.output);
}

// The smallest window at the smallest font, and a small screen at the largest, where the
// bars of Duplicates and Old Files come near the width that breaks them.
INSTANTIATE_TEST_SUITE_P(Screens, TickingTest,
                         testing::Values(ScreenCase{"Smallest9pt", roomy, 9, false},
                                         ScreenCase{"Screen1024x600At14pt", {1024, 600}, 14, true}),
                         [](const testing::TestParamInfo<ScreenCase>& screen) { return screen.param.name; });

}  // namespace
}  // namespace korvane
