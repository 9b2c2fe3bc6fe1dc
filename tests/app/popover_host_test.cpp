// The tray's popover window is built once and keeps its view: each opening shows the tab
// it was left on, as a popup at the icon and as the window that stands in without a tray,
// also once that window has become the popup of a tray that came later.

#include "app/popover_host.h"

#include <QAbstractButton>
#include <QScreen>
#include <QTest>

#include "app/app_model_fixture.h"
#include "popover/popover_view.h"
#include "popover/tab_bar.h"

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

}  // namespace
}  // namespace korvane::test
