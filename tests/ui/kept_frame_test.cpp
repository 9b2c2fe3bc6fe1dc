// What a quit waits for before the windows save their frames, on an Xvfb display of the
// test's own with a real tray (trayer): the windows whose frames are kept, as the window
// server has them. The tray holds the icon's window at a place the toolkit never hears
// of; a quit that looked at that window too found it never where the toolkit had it, and
// sat out its whole patience beside every tray.

#include "ui/kept_frame.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWidget>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/own_display.h"
#include "support/patience.h"
#include "support/process.h"
#include "support/temp_tree.h"
#include "ui/run_until.h"
#include "ui/window_manager.h"

namespace korvane {
namespace {

using test::patience;

// The window Qt made for the tray icon, once shown.
QWidget* iconWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && QByteArray(window->metaObject()->className()) == "QSystemTrayIconSys") return window;
    }
    return nullptr;
}

// Run by the test below in a child process on an Xvfb display.
TEST(KeptFrameBesideATray, DISABLED_OnTheServer) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QProcess tray;
    tray.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                          QStringLiteral("right"), QStringLiteral("--widthtype"),
                                          QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("24")});
    ASSERT_TRUE(tray.waitForStarted(patience));
    ASSERT_TRUE(runUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, patience)) << "a tray";
    QPixmap picture(22, 22);
    picture.fill(Qt::darkGreen);
    QSystemTrayIcon icon{QIcon(picture)};
    icon.show();
    // Taken in by the tray: the server has the icon's window inside the tray, where the
    // toolkit does not.
    ASSERT_TRUE(runUntil(
        [] {
            QWidget* window = iconWindow();
            const std::optional<QRect> place = window ? WindowManager::placeNow(*window) : std::nullopt;
            return place && place->topLeft() != window->geometry().topLeft();
        },
        patience))
        << "the icon in the tray";

    QWidget kept;
    kept.resize(400, 300);
    KeptFrame::mark(kept);
    kept.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&kept, patience));
    QGuiApplication::sync();
    QCoreApplication::processEvents();
    ASSERT_TRUE(KeptFrame::asOnTheScreen()) << "the icon's window is no concern of a quit";

    // A kept window the server has elsewhere than the toolkit (a move not yet taken in)
    // is waited for.
    const QPoint before = kept.pos();
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), QString::number(kept.winId()),
                                                  QStringLiteral("300"), QStringLiteral("200")});
    EXPECT_FALSE(KeptFrame::asOnTheScreen()) << "moved by the server, the toolkit not told yet";
    EXPECT_EQ(kept.pos(), before);
    EXPECT_TRUE(runUntil([] { return KeptFrame::asOnTheScreen(); }, patience)) << "until it hears";
    tray.kill();
    tray.waitForFinished(patience);
}

TEST(KeptFrameBesideATray, OnlyKeptWindowsAreWaitedFor) {
    for (const char* program : {"Xvfb", "trayer", "xdotool"}) {
        if (!test::hasProgram(program))
            GTEST_SKIP() << program << " is not installed (scripts/setup --test installs it)";
    }
    test::TempTree tree;
    const auto child = test::runOnADisplayOfItsOwn("KeptFrameBesideATray.DISABLED_OnTheServer", tree.path(), {});
    EXPECT_EQ(child.status, 0) << child.output;
    EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
}

}  // namespace
}  // namespace korvane
