// The tray's popover window is built once and keeps its view: each opening shows the tab
// it was left on, as a popup at the icon and as the window that stands in without a tray,
// also once that window has become the popup of a tray that came later.

#include "app/popover_host.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <string>

#include "app/app_model_fixture.h"
#include "popover/popover_view.h"
#include "popover/tab_bar.h"
#include "support/scoped_environment.h"
#include "ui/window_fit.h"

namespace korvane::test {
namespace {

class PopoverHostTest : public AppModelFixture {};

TEST_F(PopoverHostTest, EachOpeningShowsTheTabItWasLeftOn) {
    AppModel& model = makeModel();
    for (const bool asPopup : {true, false}) {
        SCOPED_TRACE(asPopup ? "popup" : "window");
        PopoverHost host(model, asPopup);
        host.open(QRect(100, 0, 24, 24));
        QCoreApplication::processEvents();
        EXPECT_EQ(host.view()->tab(), PopoverTab::clean);
        QTest::mouseClick(host.view()->tabBar()->button(PopoverTab::settings), Qt::LeftButton);
        EXPECT_EQ(host.view()->tab(), PopoverTab::settings);
        host.close();
        QCoreApplication::processEvents();
        host.open(QRect(100, 0, 24, 24));
        QCoreApplication::processEvents();
        EXPECT_TRUE(host.isVisible());
        EXPECT_EQ(host.view()->tab(), PopoverTab::settings);
        // Opened again while on screen, it stays where the user is too.
        QTest::mouseClick(host.view()->tabBar()->button(PopoverTab::history), Qt::LeftButton);
        host.open(QRect(100, 0, 24, 24));
        EXPECT_EQ(host.view()->tab(), PopoverTab::history);
        host.close();
    }
}

// A tray that comes after the app takes over the window that stood in for it, minimised
// or not: the popup opens at the icon, on the tab the window was left on.
TEST_F(PopoverHostTest, TheStandInBecomesThePopupOnTheTabItWasLeftOn) {
    AppModel& model = makeModel();
    for (const bool minimised : {false, true}) {
        SCOPED_TRACE(minimised ? "minimised" : "open");
        PopoverHost host(model, false);
        host.open(QRect());
        QCoreApplication::processEvents();
        QTest::mouseClick(host.view()->tabBar()->button(PopoverTab::history), Qt::LeftButton);
        if (minimised) host.showMinimized();
        QCoreApplication::processEvents();
        ASSERT_FALSE(host.isPopup());

        host.becomePopup();
        EXPECT_TRUE(host.isPopup());
        EXPECT_FALSE(host.isVisible());
        host.open(QRect(1000, 0, 24, 24));
        QCoreApplication::processEvents();
        EXPECT_TRUE(host.isVisible());
        EXPECT_FALSE(host.isMinimized());
        EXPECT_EQ(host.pos(), PopoverHost::placement(QRect(1000, 0, 24, 24), QPoint(), host.size(),
                                                     host.screen()->availableGeometry()));
        EXPECT_EQ(host.view()->tab(), PopoverTab::history);
        host.close();
    }
}

// Without a tray the popover is a window the window manager frames: with its title bar it
// stays inside the screen, where the popup at the icon takes the popover's whole height.
TEST_F(PopoverHostTest, TheStandInWindowLeavesRoomOnTheScreenForItsTitleBar) {
    AppModel& model = makeModel();
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect room = WindowFit::room(*screen);
    // A popover taller than the screen's room, as on a 1024 by 600 screen.
    ScopedEnvironment tall;
    tall.set("KORVANE_POPOVER_HEIGHT", std::to_string(room.height() + 40));
    ASSERT_GT(PopoverView::windowHeight(), room.height());
    PopoverHost standIn(model, false);
    standIn.open(QRect());
    QCoreApplication::processEvents();
    EXPECT_EQ(standIn.width(), PopoverView::pixelWidth());
    EXPECT_LE(standIn.height(), room.height());
    EXPECT_LE(standIn.maximumHeight(), room.height()) << "opened again, it keeps to the room";
    standIn.close();

    PopoverHost popup(model, true);
    popup.open(QRect(100, 0, 24, 24));
    QCoreApplication::processEvents();
    EXPECT_EQ(popup.height(), PopoverView::windowHeight());
    popup.close();
}

}  // namespace
}  // namespace korvane::test
