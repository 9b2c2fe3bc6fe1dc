// A window opened whole inside its screen: before it is shown, with an allowance for the
// frame the window manager will draw; once shown, a window that still sticks out of the
// screen with its real frame is brought inside, and a move of the user's after that stays.

#include "ui/window_fit.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "ui/run_until.h"

namespace korvane {
namespace {

TEST(WindowFit, AWindowStillStickingOutOnceFramedIsBroughtInsideAndTheUsersMovesAfterThatStay) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    QMainWindow window;
    WindowFit::open(window, available.size() * 2, available.size(), {});
    const QRect room = WindowFit::room(*screen);
    EXPECT_TRUE(room.contains(window.geometry())) << "placed before it is shown";
    EXPECT_EQ(window.minimumSize(), room.size());
    EXPECT_GT(window.geometry().top() - available.top(), 20) << "room for a title bar";

    // A window manager that placed the window itself, flush with the screen's edge: its
    // frame sticks out.
    window.setGeometry(available);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(runUntil([&] { return available.contains(window.frameGeometry()); }, 10'000))
        << "frame " << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
        << window.frameGeometry().width() << "x" << window.frameGeometry().height();
    EXPECT_NE(window.frameGeometry(), window.geometry()) << "the frame is known";
    EXPECT_LE(window.minimumHeight(), window.height());

    // The user drags it partly off the screen: it stays there.
    const QRect dragged = window.geometry().translated(200, 150);
    window.setGeometry(dragged);
    ASSERT_TRUE(runUntil([&] { return window.geometry() == dragged; }, 10'000));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.geometry(), dragged);
}

TEST(WindowFit, AFrameSavedPartlyOffTheScreenComesBackInsideAtItsSize) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect room = WindowFit::room(*screen);
    const QSize size = room.size() / 2;
    QMainWindow saved;
    saved.setGeometry(QRect(room.topLeft() + QPoint(room.width() * 3 / 4, room.height() * 3 / 4), size));
    QMainWindow window;
    WindowFit::open(window, room.size(), QSize(0, 0), saved.saveGeometry());
    EXPECT_EQ(window.size(), size);
    EXPECT_TRUE(room.contains(window.geometry()));
}

}  // namespace
}  // namespace korvane
