// Without a system tray the popover is an ordinary window, shown at start. A start with the
// panel pinned shows the panel alone: the window is not shown at all while the panel is
// pinned, whatever asks for the popover, and comes back once the panel is unpinned.

#include "app/tray_icon.h"

#include <QApplication>
#include <QEvent>
#include <QSystemTrayIcon>
#include <QWidget>

#include <functional>

#include "app/app_model_fixture.h"
#include "app/popover_host.h"
#include "popover/pinned_panel.h"

namespace korvane::test {
namespace {

// Counts the times the popover window is shown, from before it is made: a window shown and
// hidden again in one turn counts too, since a window manager may keep it on the screen.
class PopoverShows : public QObject {
public:
    PopoverShows() { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow() &&
            watched->objectName() == QLatin1String("popover"))
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

// The tray looks at the windows left a turn after one hides; a few turns take in all of it.
void takeTurns() {
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
}

class TrayIconTest : public AppModelFixture {
protected:
    ~TrayIconTest() override { PinnedPanel::close(); }
    void SetUp() override {
        if (QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "this display has a system tray";
    }
};

TEST_F(TrayIconTest, WithoutATrayThePopoverWindowShowsAtStart) {
    AppModel& model = makeModel();
    PopoverShows shows;
    TrayIcon tray(model);
    tray.start();
    takeTurns();
    ASSERT_FALSE(tray.hasTray());
    EXPECT_TRUE(tray.popover()->isVisible());
    EXPECT_EQ(shows.count, 1);
}

TEST_F(TrayIconTest, ThePopoverWindowStaysAwayWhileThePanelIsPinnedAndComesBackAfter) {
    AppModel& model = makeModel();
    settings->setValue(QString::fromLatin1(PinnedPanel::pinnedKey), true);
    PopoverShows shows;
    TrayIcon tray(model);
    struct Step {
        const char* name;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"the start, which restores the panel",
         [&] {
             tray.start();
             PinnedPanel::restore(model);
         }},
        {"a later launch asking for the popover", [&] { tray.popover()->open(QRect()); }},
        {"a prompt",
         [&] {
             PinnedPanel::stepAside();
             takeTurns();
             PinnedPanel::stepBack();
         }},
        {"another window closing (the Explorer)",
         [&] {
             QWidget other;
             other.show();
             takeTurns();
             other.close();
         }},
    };
    for (const Step& step : steps) {
        step.act();
        takeTurns();
        ASSERT_FALSE(tray.hasTray());
        EXPECT_TRUE(PinnedPanel::isPinned()) << step.name;
        EXPECT_FALSE(tray.popover()->isVisible()) << step.name;
        EXPECT_EQ(shows.count, 0) << step.name;
    }

    PinnedPanel::close();
    takeTurns();
    EXPECT_TRUE(tray.popover()->isVisible()) << "unpinned, with no other window shown";
    EXPECT_EQ(shows.count, 1);
}

}  // namespace
}  // namespace korvane::test
