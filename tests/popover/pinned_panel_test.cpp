// The pinned panel over a real main model: where it first appears beside a tray icon, how
// it steps aside for a prompt and back, and what closing it from outside stores.

#include "popover/pinned_panel.h"

#include <QWidget>
#include <QWindow>

#include "app/app_model_fixture.h"

namespace korvane::test {
namespace {

TEST(PinnedPanelPlaceTest, TheFirstPlaceLeavesTheTrayIconInView) {
    const QSize size(400, 660);
    const QRect screen(0, 0, 1280, 800);
    struct Case {
        const char* name;
        QRect available;
        QRect icon;
        QRect expected;
    };
    const Case cases[] = {
        {"no icon: top right", screen, QRect(), QRect(864, 8, 400, 660)},
        {"icon elsewhere: top right", screen, QRect(10, 776, 22, 22), QRect(864, 8, 400, 660)},
        {"icon in a top panel under it: below the icon", screen, QRect(1257, 1, 22, 22), QRect(864, 31, 400, 660)},
        {"icon in a right-hand panel: to its left", screen, QRect(1256, 300, 24, 24), QRect(848, 8, 400, 660)},
        {"a free area that starts lower", QRect(0, 30, 1280, 770), QRect(1000, 40, 24, 24), QRect(864, 72, 400, 660)},
        // Too tall to go below and no room beside: where it was.
        {"nothing else fits", QRect(0, 0, 500, 700), QRect(300, 20, 24, 24), QRect(84, 8, 400, 660)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PinnedPanel::firstFrame(size, c.available, c.icon), c.expected) << c.name;
    }
}

class PinnedPanelTest : public AppModelFixture {
protected:
    ~PinnedPanelTest() override { PinnedPanel::close(); }
    bool pinnedSetting() const { return settings->boolValue(QString::fromLatin1(PinnedPanel::pinnedKey), false); }
};

TEST_F(PinnedPanelTest, PopoverWindowsComeBackWhenTheLastPromptEnds) {
    makeModel();
    QWidget popover;
    popover.setObjectName(QStringLiteral("popover"));
    popover.show();
    QWidget other;
    other.show();

    PinnedPanel::stepAside();
    EXPECT_FALSE(popover.isVisible());
    EXPECT_TRUE(other.isVisible());
    PinnedPanel::stepBack();
    EXPECT_TRUE(popover.isVisible());

    // Two prompts at once: the window waits for the second to end too.
    PinnedPanel::stepAside();
    PinnedPanel::stepAside();
    PinnedPanel::stepBack();
    EXPECT_FALSE(popover.isVisible());
    PinnedPanel::stepBack();
    EXPECT_TRUE(popover.isVisible());

    // A window that was not shown before the prompt stays hidden after it.
    popover.hide();
    PinnedPanel::stepAside();
    PinnedPanel::stepBack();
    EXPECT_FALSE(popover.isVisible());
}

TEST_F(PinnedPanelTest, APopoverWindowStaysAwayWhenThePanelWasPinnedDuringThePrompt) {
    AppModel& model = makeModel();
    QWidget popover;
    popover.setObjectName(QStringLiteral("popover"));
    popover.show();
    PinnedPanel::stepAside();
    PinnedPanel::show(model);
    PinnedPanel::stepBack();
    EXPECT_TRUE(PinnedPanel::isPinned());
    EXPECT_TRUE(PinnedPanel::isFloating());
    EXPECT_FALSE(popover.isVisible());
}

// The window manager's close (which unpins) is tried on a real X display by
// pinned_panel_end_to_end.sh.
TEST_F(PinnedPanelTest, ClosingTheWindowsAtQuitLeavesThePanelPinned) {
    AppModel& model = makeModel();
    PinnedPanel::show(model);
    ASSERT_TRUE(PinnedPanel::isPinned());
    ASSERT_TRUE(pinnedSetting());

    PinnedPanel::panel()->close();
    spin(50);
    EXPECT_TRUE(pinnedSetting());
    EXPECT_NE(PinnedPanel::panel(), nullptr);
}

}  // namespace
}  // namespace korvane::test
