// The Explorer window opens whole inside the screen it comes up on, at every size, scale
// and font of the desktop: a new window, a frame saved on a larger screen or on a screen
// that is gone, and the smallest size the user may make it, each with room for the title
// bar; where the screen has room, the window keeps its size and a saved frame comes back
// as it was. Both hosts are tried: the Explorer's own window, and the plain window a host
// without one puts the Explorer's view in.
//
// The offscreen platform fixes its screens when the application starts, so each case runs
// this executable again with the screens of the case.

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/explorer_model_access.h"
#include "app/explorer_window.h"
#include "app/saved_index_explorer.h"
#include "app/settings.h"
#include "explorer/explorer_model.h"
#include "support/background.h"
#include "support/patience.h"
#include "support/process.h"
#include "support/quick_explorer_environment.h"
#include "support/temp_tree.h"
#include "ui/run_until.h"

namespace korvane {
namespace {

using test::patience;
using test::TempTree;

const QString frameName = QStringLiteral("KorvaneExplorer");

// ---- The child's side -------------------------------------------------------------------

QString rectText(const QRect& rect) {
    return QStringLiteral("%1 %2 %3 %4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// Opens the Explorer through `explorer`, prints where it opened, and closes it again.
void report(const char* host, ExplorerAccess& explorer, Settings& settings) {
    ExplorerWindow::show(explorer, settings);
    QMainWindow* window = ExplorerWindow::window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, patience));
    // The frame around the window is known once it is shown; a correction lands at once.
    ASSERT_TRUE(runUntil([&] { return window->frameGeometry() != window->geometry(); }, patience));
    ASSERT_TRUE(test::settleBackground());
    const QScreen* screen = window->screen();
    std::printf("opened %s %s | %s | %s | %s | %d %d\n", host, qPrintable(screen->name()),
                qPrintable(rectText(screen->availableGeometry())), qPrintable(rectText(window->frameGeometry())),
                qPrintable(rectText(window->geometry())), window->minimumWidth(), window->minimumHeight());
    std::fflush(stdout);
    window->close();
    ASSERT_TRUE(runUntil(
        [] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return ExplorerWindow::window() == nullptr;
        },
        patience));
    ASSERT_TRUE(test::settleBackground());
}

// Each host reads the settings of the case from a copy of its own: closing a window saves
// its frame, which the other host must not find.
std::unique_ptr<Settings> settingsCopy(const QString& file, const std::string& copy) {
    QFile::copy(file, QString::fromStdString(copy));
    return std::make_unique<Settings>(QString::fromStdString(copy));
}

// Run by the tests below in a child process on the screens they chose, with the desktop's
// font at KORVANE_FIT_FONT points and the settings file KORVANE_FIT_SETTINGS. With
// KORVANE_FIT_SAVE ("x y width height") it only leaves a window there and saves its frame
// into that file as the Explorer keeps its own; else it opens the Explorer in both hosts
// and prints where each opened.
TEST(ExplorerWindowFit, DISABLED_OpenOnTheseScreens) {
    const QString settingsFile = qEnvironmentVariable("KORVANE_FIT_SETTINGS");
    ASSERT_FALSE(settingsFile.isEmpty());
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(qEnvironmentVariable("KORVANE_FIT_FONT").toDouble());
    QApplication::setFont(font);

    const QStringList save = qEnvironmentVariable("KORVANE_FIT_SAVE").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!save.isEmpty()) {
        ASSERT_EQ(save.size(), 4);
        Settings settings(settingsFile);
        QMainWindow window;
        window.setGeometry(save[0].toInt(), save[1].toInt(), save[2].toInt(), save[3].toInt());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, patience));
        settings.setFrame(frameName, window.saveGeometry());
        return;
    }

    TempTree tree;
    const std::string home = tree.mkdir("home");
    tree.write("home/notes.txt", "a few words");
    {
        auto settings = settingsCopy(settingsFile, tree / "view.conf");
        settings->setValue(QStringLiteral("backgroundUpdateInterval"), 0);
        ExplorerModel::Environment env = test::quickExplorerEnvironment(home, settings.get());
        env.dataFolder = tree.mkdir("data");
        ExplorerModelAccess access(std::make_unique<ExplorerModel>(env));
        report("view", access, *settings);
    }
    {
        auto settings = settingsCopy(settingsFile, tree / "plain.conf");
        SavedIndexExplorer placeholder(home, tree.mkdir("plain-data"));
        report("plain", placeholder, *settings);
    }
}

// ---- The parent's side ------------------------------------------------------------------

struct Screen {
    const char* name;
    QRect geometry;  // in the screen's own pixels
    int logicalDpi = 96;
    double devicePixelRatio = 1;
};

using Layout = std::vector<Screen>;

struct Opened {
    std::string screen;
    QRect available;
    QRect frame;
    QRect geometry;
    QSize minimum;
};

// The screens as the offscreen platform reads them.
std::string layoutFile(const TempTree& tree, const Layout& layout, const std::string& name) {
    QJsonArray screens;
    for (const Screen& screen : layout) {
        screens.append(QJsonObject{{QStringLiteral("name"), QString::fromLatin1(screen.name)},
                                   {QStringLiteral("x"), screen.geometry.x()},
                                   {QStringLiteral("y"), screen.geometry.y()},
                                   {QStringLiteral("width"), screen.geometry.width()},
                                   {QStringLiteral("height"), screen.geometry.height()},
                                   {QStringLiteral("logicalDpi"), screen.logicalDpi},
                                   {QStringLiteral("logicalBaseDpi"), 96},
                                   {QStringLiteral("dpr"), screen.devicePixelRatio}});
    }
    const std::string path = tree / (name + ".json");
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("screens"), screens}}).toJson());
    return path;
}

test::ProcessResult runChild(const TempTree& tree, const Layout& layout, double points, const std::string& save) {
    static int runs = 0;
    const std::string layoutPath = layoutFile(tree, layout, "screens" + std::to_string(++runs));
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    return test::run({"timeout", "120", self, "--gtest_also_run_disabled_tests",
                      "--gtest_filter=ExplorerWindowFit.DISABLED_OpenOnTheseScreens"},
                     {"QT_QPA_PLATFORM=offscreen:configfile=" + layoutPath,
                      "QT_SCALE_FACTOR=", "QT_SCREEN_SCALE_FACTORS=", "QT_FONT_DPI=", "HOME=" + tree / "home",
                      "KORVANE_DATA_DIR=" + tree / "data", "KORVANE_FIT_SETTINGS=" + tree / "Korvane.conf",
                      "KORVANE_FIT_FONT=" + std::to_string(points), "KORVANE_FIT_SAVE=" + save});
}

// Leaves a window at `frame` on `layout` and keeps its frame, as a session ended there would.
void saveFrame(const TempTree& tree, const Layout& layout, const QRect& frame) {
    const auto child = runChild(tree, layout, 10,
                                std::to_string(frame.x()) + " " + std::to_string(frame.y()) + " " +
                                    std::to_string(frame.width()) + " " + std::to_string(frame.height()));
    ASSERT_EQ(child.status, 0) << child.output;
}

// Where the Explorer opened on `layout` with the desktop's font at `points`, by host.
std::map<std::string, Opened> openOn(const TempTree& tree, const Layout& layout, double points) {
    const auto child = runChild(tree, layout, points, {});
    EXPECT_EQ(child.status, 0) << child.output;
    EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
    static const QRegularExpression line(
        QStringLiteral(
            R"(^opened (\w+) (\S*) \| (-?\d+ -?\d+ \d+ \d+) \| (-?\d+ -?\d+ \d+ \d+) \| (-?\d+ -?\d+ \d+ \d+) \| (\d+) (\d+)$)"),
        QRegularExpression::MultilineOption);
    const auto rect = [](const QString& text) {
        const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        return QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
    };
    std::map<std::string, Opened> opened;
    auto matches = line.globalMatch(QString::fromStdString(child.output));
    while (matches.hasNext()) {
        const auto match = matches.next();
        opened[match.captured(1).toStdString()] =
            Opened{match.captured(2).toStdString(), rect(match.captured(3)), rect(match.captured(4)),
                   rect(match.captured(5)), QSize(match.captured(6).toInt(), match.captured(7).toInt())};
    }
    EXPECT_EQ(opened.size(), 2u) << child.output;
    return opened;
}

std::string describe(const QRect& rect) {
    return std::to_string(rect.width()) + "x" + std::to_string(rect.height()) + " at " + std::to_string(rect.x()) +
           "," + std::to_string(rect.y());
}

// The least a title bar takes above the window.
constexpr int titleBar = 24;

// Whole inside the free area with room above for a title bar, and a smallest size the
// area holds as well.
void expectWhole(const Opened& opened, const std::string& what) {
    SCOPED_TRACE(what + ": window " + describe(opened.geometry) + ", frame " + describe(opened.frame) + " on " +
                 opened.screen + " of " + describe(opened.available));
    EXPECT_TRUE(opened.available.contains(opened.frame));
    EXPECT_GE(opened.geometry.top() - opened.available.top(), titleBar);
    EXPECT_LE(opened.minimum.width(), opened.available.width());
    EXPECT_LE(opened.minimum.height(), opened.available.height() - titleBar);
    EXPECT_LE(opened.minimum.width(), opened.geometry.width());
    EXPECT_LE(opened.minimum.height(), opened.geometry.height());
}

const Screen fullHd{"hd", {0, 0, 1920, 1080}};
const Screen laptop{"laptop", {0, 0, 1280, 720}};
const Screen netbook{"netbook", {0, 0, 1024, 600}};
const Screen common{"common", {0, 0, 1366, 768}};
// 1920 by 1080 pixels at 144 dpi (Xft.dpi 144, as KDE and Xfce set 150 %): 1280 by 720 of the window's pixels.
const Screen fullHdAt144{"hd144", {0, 0, 1920, 1080}, 144};
// A screen that draws each of the window's pixels with 1.5 of its own.
const Screen scaled{"scaled", {0, 0, 1280, 720}, 96, 1.5};
const Screen large{"large", {1920, 0, 2560, 1440}};

struct NewWindowCase {
    const char* name;
    Layout layout;
    double points;
    std::optional<QSize> keeps;  // the size it keeps where the screen has room
    const char* screen;          // the screen it opens on
};

// A case's name as a test's: letters and digits, the rest as underscores.
std::string caseName(const char* name) {
    std::string out;
    for (const char* at = name; *at; ++at) out += std::isalnum(static_cast<unsigned char>(*at)) ? *at : '_';
    return out;
}

// Each case a test of its own: every one starts the app on a few screens, and all of them
// in one test would run for minutes on a busy machine.
void PrintTo(const NewWindowCase& one, std::ostream* out) {
    *out << one.name;
}

class ExplorerWindowFitNew : public testing::TestWithParam<NewWindowCase> {};

TEST_P(ExplorerWindowFitNew, ANewWindowOpensWholeInsideTheScreenAndKeepsItsSizeWhereThereIsRoom) {
    const NewWindowCase& one = GetParam();
    TempTree tree;
    for (const auto& [host, opened] : openOn(tree, one.layout, one.points)) {
        expectWhole(opened, host);
        EXPECT_EQ(opened.screen, one.screen) << host;
        if (one.keeps) {
            EXPECT_EQ(opened.geometry.size(), *one.keeps) << host;
            // Centred, give or take the frame.
            EXPECT_LE((opened.frame.center() - opened.available.center()).manhattanLength(), titleBar) << host;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    ExplorerWindowFit, ExplorerWindowFitNew,
    testing::Values(NewWindowCase{"1920x1080", {fullHd}, 10, QSize(1180, 740), "hd"},
                    NewWindowCase{"1920x1080 at 9 pt", {fullHd}, 9, QSize(1180, 740), "hd"},
                    NewWindowCase{"1280x720", {laptop}, 10, std::nullopt, "laptop"},
                    NewWindowCase{"1024x600", {netbook}, 10, std::nullopt, "netbook"},
                    NewWindowCase{"1366x768 at 14 pt", {common}, 14, std::nullopt, "common"},
                    NewWindowCase{"1366x768 at 12 pt", {common}, 12, std::nullopt, "common"},
                    NewWindowCase{"1920x1080 at 144 dpi", {fullHdAt144}, 10, std::nullopt, "hd144"},
                    NewWindowCase{"1280x720 at 1.5 device pixels", {scaled}, 10, std::nullopt, "scaled"},
                    NewWindowCase{"1280x720 beside 2560x1440", {laptop, large}, 10, std::nullopt, "laptop"}),
    [](const testing::TestParamInfo<NewWindowCase>& one) { return caseName(one.param.name); });

struct SavedFrameCase {
    const char* name;
    Layout savedOn;
    QRect frame;  // where the window was left
    Layout openedOn;
    double points;
    bool asSaved;        // whether it comes back exactly as it was left
    const char* screen;  // the screen it opens on
};

void PrintTo(const SavedFrameCase& one, std::ostream* out) {
    *out << one.name;
}

class ExplorerWindowFitSaved : public testing::TestWithParam<SavedFrameCase> {};

TEST_P(ExplorerWindowFitSaved, ASavedFrameComesBackAsItWasWhereThereIsRoomAndElseWholeInsideTheScreen) {
    const SavedFrameCase& one = GetParam();
    TempTree tree;
    saveFrame(tree, one.savedOn, one.frame);
    for (const auto& [host, opened] : openOn(tree, one.openedOn, one.points)) {
        expectWhole(opened, host);
        EXPECT_EQ(opened.screen, one.screen) << host;
        if (one.asSaved) {
            EXPECT_EQ(opened.geometry, one.frame) << host;
        }
    }
}

const QRect big(160, 40, 1600, 1000);
const QRect onLarge(2200, 200, 1600, 1000);
INSTANTIATE_TEST_SUITE_P(
    ExplorerWindowFit, ExplorerWindowFitSaved,
    testing::Values(
        SavedFrameCase{"1600x1000 again on 1920x1080", {fullHd}, big, {fullHd}, 10, true, "hd"},
        SavedFrameCase{"1600x1000 on 1280x720", {fullHd}, big, {laptop}, 10, false, "laptop"},
        SavedFrameCase{"1600x1000 on 1024x600", {fullHd}, big, {netbook}, 10, false, "netbook"},
        SavedFrameCase{"1600x1000 on 1366x768 at 14 pt", {fullHd}, big, {common}, 14, false, "common"},
        SavedFrameCase{"1600x1000 on 1920x1080 at 144 dpi", {fullHd}, big, {fullHdAt144}, 10, false, "hd144"},
        SavedFrameCase{"1600x1000 on 1280x720 at 1.5 device pixels", {fullHd}, big, {scaled}, 10, false, "scaled"},
        // The same width of screen, so the toolkit itself takes the frame back as it was.
        SavedFrameCase{"1600x1000 from 1280x1024 on 1280x720",
                       {{"laptop", {0, 0, 1280, 1024}}},
                       big,
                       {laptop},
                       10,
                       false,
                       "laptop"},
        SavedFrameCase{
            "on the second of two screens, again", {laptop, large}, onLarge, {laptop, large}, 10, true, "large"},
        SavedFrameCase{"on a screen that is gone", {laptop, large}, onLarge, {laptop}, 10, false, "laptop"},
        SavedFrameCase{"on a second screen now less tall",
                       {laptop, large},
                       onLarge,
                       {laptop, {"large", {1920, 0, 2560, 900}}},
                       10,
                       false,
                       "large"}),
    [](const testing::TestParamInfo<SavedFrameCase>& one) { return caseName(one.param.name); });

}  // namespace
}  // namespace korvane
