// Every page of the Explorer, filled as a user has it (files queued to compress, results
// found, a cleanup list), fits the window at the least size the window takes on a screen:
// the page's bar of commands stands whole in the window, the page does not scroll
// sideways, and every control cut off by the room it is in sits in a scrolling area that
// brings it into view. Where a screen is too small for a page at its font, the page may
// scroll, but its bar stays whole.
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
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "explorer/explorer_model.h"
#include "explorer_window/explorer_view.h"
#include "fixture_explorer.h"
#include "fixture_home.h"
#include "spacemap/path_bar_view.h"
#include "support/process.h"
#include "support/temp_tree.h"
#include "ui/bottom_bar.h"
#include "ui/trash_bar.h"

namespace korvane {
namespace {

using shots::FixtureExplorer;
using shots::FixtureHome;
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
           (!upright || covers(area->verticalScrollBar(), area->verticalScrollBarPolicy(),
                               content->height() - viewport->height()));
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
    ASSERT_TRUE(FixtureExplorer::waitFor([&] { return found; }));
    model.setDuplicateMinSize(100'000);
    bool duplicates = false;
    model.findDuplicates([&] { duplicates = true; });
    ASSERT_TRUE(FixtureExplorer::waitFor([&] { return duplicates; }));
    model.stage(fixturePath("Downloads/ubuntu-24.04-desktop-amd64.iso"), 5'780'000'000, QStringLiteral("Old files"));
    model.stage(fixturePath("Projects/webshop/node_modules"), 912'000'000, QStringLiteral("Space map"));
    model.stage(fixturePath("Downloads/Family reunion.mp4"), 4'200'000'000, QStringLiteral("Duplicates"));
    model.toggleOldFile(fixturePath("Downloads/ubuntu-24.04-desktop-amd64.iso"));
    model.sendToCompress({fixturePath("Pictures/Holiday 2023/IMG_2041.jpg"),
                          fixturePath("Pictures/Holiday 2023/IMG_2042.png")});
    model.setSection(ExplorerSection::overview);

    auto* view = new ExplorerView(model, FixtureExplorer::settings());
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    view->resize(view->minimumSize());
    settle();
    std::printf("window %dx%d\n", view->width(), view->height());

    const std::vector<PageCase> pages = {
        {"overview", ExplorerSection::overview, false},     {"spaceMap", ExplorerSection::map, true},
        {"find", ExplorerSection::search, true},            {"cleanupList", ExplorerSection::cleanup, true},
        {"oldFiles", ExplorerSection::oldFiles, true},      {"duplicates", ExplorerSection::duplicates, true},
        {"apps", ExplorerSection::apps, false},             {"startupItems", ExplorerSection::startup, false},
        {"activity", ExplorerSection::monitor, false},      {"systemData", ExplorerSection::system, false},
        {"developer", ExplorerSection::developer, false},   {"maintenance", ExplorerSection::maintenance, false},
        {"compress", ExplorerSection::compress, true},
    };
    int checked = 0;
    for (const PageCase& one : pages) {
        model.setSection(one.section);
        settle();
        QWidget* page = view->page();
        ASSERT_NE(page, nullptr);
        // Pages that read the system in the background lay themselves out again once it
        // answers: the reads run on the shared pool, which settle() waits for.
        settle();
        Checks checks{one.name, {}};
        checkPage(*view, *page, one.needsBar, mayScroll, checks);
        for (const std::string& problem : checks.problems) std::printf("problem: %s\n", problem.c_str());
        if (!pictures.isEmpty()) view->grab().save(QDir(pictures).filePath(QString::fromLatin1(one.name) + ".png"));
        ++checked;
    }
    std::printf("pages checked %d\n", checked);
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

class PageFitTest : public testing::TestWithParam<ScreenCase> {};

TEST_P(PageFitTest, EveryPageKeepsItsBarWholeAndEveryControlWithinReach) {
    const ScreenCase& one = GetParam();
    TempTree tree;
    tree.mkdir("home");
    tree.mkdir("tmp");
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> environment = {
        "QT_QPA_PLATFORM=offscreen:configfile=" + layoutFile(tree, one.screen),
        "QT_SCALE_FACTOR=",
        "QT_SCREEN_SCALE_FACTORS=",
        "QT_FONT_DPI=",
        "HOME=" + tree / "home",
        "TMPDIR=" + tree / "tmp",
        "XDG_CONFIG_HOME=" + tree / "home/.config",
        "XDG_DATA_HOME=" + tree / "home/.local/share",
        "XDG_CACHE_HOME=" + tree / "home/.cache",
        "KORVANE_DATA_DIR=" + tree / "data",
        "KORVANE_PAGE_FIT_FONT=" + std::to_string(one.points),
        std::string("KORVANE_PAGE_FIT_MAY_SCROLL=") + (one.mayScroll ? "1" : "0"),
    };
    if (const char* pictures = std::getenv("KORVANE_PAGE_FIT_PICTURES")) {
        const std::string folder = std::string(pictures) + "/" + one.name;
        std::filesystem::create_directories(folder);
        environment.push_back("KORVANE_PAGE_FIT_PICTURES=" + folder);
    }
    const auto child = test::run({"timeout", "240", self, "--gtest_also_run_disabled_tests",
                                  "--gtest_filter=PageFit.DISABLED_PagesOnThisScreen"},
                                 environment);
    EXPECT_EQ(child.status, 0) << child.output;
    EXPECT_NE(child.output.find("pages checked 13"), std::string::npos) << child.output;
    static const QRegularExpression problem(QStringLiteral("^problem: (.*)$"), QRegularExpression::MultilineOption);
    auto matches = problem.globalMatch(QString::fromStdString(child.output));
    while (matches.hasNext()) ADD_FAILURE() << matches.next().captured(1).toStdString();
    static const QRegularExpression window(QStringLiteral("^window (.*)$"), QRegularExpression::MultilineOption);
    std::printf("%s: window %s\n", one.name, qPrintable(window.match(QString::fromStdString(child.output)).captured(1)));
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

}  // namespace
}  // namespace korvane
