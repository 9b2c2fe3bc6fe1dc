// The tray's popover window is built once and keeps its view: each opening shows the tab
// it was left on, as a popup at the icon and as the window that stands in without a tray.

#include "app/popover_host.h"

#include <QAbstractButton>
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

}  // namespace
}  // namespace korvane::test
