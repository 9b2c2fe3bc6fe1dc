// The pinned panel over a real main model: where it first appears beside a tray icon, how
// it steps aside for a prompt and back, and what closing it from outside stores.

#include "popover/pinned_panel.h"

#include <QWidget>
#include <QWindow>

#include "app/app_model_fixture.h"
#include "support/background.h"
#include "ui/kept_frame.h"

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

// The window that stands in for a missing tray is the only one the user has.
TEST_F(PinnedPanelTest, TheStandInWindowComesBackWhenTheLastPromptEnds) {
    makeModel();
    QWidget standIn;
    standIn.setObjectName(QStringLiteral("popover"));
    standIn.show();
    QWidget other;
    other.show();

    PinnedPanel::stepAside();
    EXPECT_FALSE(standIn.isVisible());
    EXPECT_TRUE(other.isVisible());
    PinnedPanel::stepBack();
    EXPECT_TRUE(standIn.isVisible());

    // Two prompts at once: the window waits for the second to end too.
    PinnedPanel::stepAside();
    PinnedPanel::stepAside();
    PinnedPanel::stepBack();
    EXPECT_FALSE(standIn.isVisible());
    PinnedPanel::stepBack();
    EXPECT_TRUE(standIn.isVisible());

    // A window that was not shown before the prompt stays hidden after it.
    standIn.hide();
    PinnedPanel::stepAside();
    PinnedPanel::stepBack();
    EXPECT_FALSE(standIn.isVisible());
}

// With a tray the popover is a popup: it closes for the prompt, and the icon opens it again
// when the user wants it.
TEST_F(PinnedPanelTest, TheTraysPopupStaysClosedAfterThePrompt) {
    makeModel();
    QWidget popup(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    popup.setObjectName(QStringLiteral("popover"));
    popup.show();
    ASSERT_TRUE(popup.isVisible());
    PinnedPanel::stepAside();
    EXPECT_FALSE(popup.isVisible());
    PinnedPanel::stepBack();
    EXPECT_FALSE(popup.isVisible());

    // A stand-in that became the popup of a tray that came during the prompt waits too.
    QWidget standIn;
    standIn.setObjectName(QStringLiteral("popover"));
    standIn.show();
    PinnedPanel::stepAside();
    standIn.setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    PinnedPanel::stepBack();
    EXPECT_FALSE(standIn.isVisible());
}

TEST_F(PinnedPanelTest, ThePanelStepsBehindThePromptAndBackOnTop) {
    AppModel& model = makeModel();
    PinnedPanel::show(model);
    PinnedPanel::stepAside();
    EXPECT_TRUE(PinnedPanel::isPinned());
    EXPECT_FALSE(PinnedPanel::isFloating());
    PinnedPanel::stepBack();
    EXPECT_TRUE(PinnedPanel::isPinned());
    EXPECT_TRUE(PinnedPanel::isFloating());

    // Unpinned during the prompt: it stays closed.
    PinnedPanel::stepAside();
    PinnedPanel::close();
    PinnedPanel::stepBack();
    EXPECT_FALSE(PinnedPanel::isPinned());
    EXPECT_FALSE(pinnedSetting());
}

// A password prompt is a dialog of the system's; emptying the Trash brings up none, even
// when the Trash was never measured.
TEST_F(PinnedPanelTest, OnlyAPasswordPromptStepsAside) {
    AppModel& model = makeModel();
    ASSERT_FALSE(model.trashBytes().has_value());
    await([&](auto done) { model.emptyTrash(done); });
    EXPECT_EQ(stepsAside, 0);
    EXPECT_EQ(stepsBack, 0);

    // No pkexec to find: the answer comes at once, and the step back with it.
    tree.mkdir("no-tools");
    environment.set("PATH", tree / "no-tools");
    await([&](auto done) { model.installCommandLineTool([done](const QString&) { done(); }); });
    EXPECT_EQ(stepsAside, 1);
    EXPECT_EQ(stepsBack, 1);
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

// Unpinned right after a drag, before the frame's save was due: the frame is kept, and
// nothing of the gone panel is saved later.
TEST_F(PinnedPanelTest, AMoveJustBeforeUnpinningIsKept) {
    AppModel& model = makeModel();
    PinnedPanel::show(model);
    ASSERT_TRUE(settleBackground());  // the panel has taken in its first place
    PinnedPanel::panel()->move(120, 90);
    PinnedPanel::close();
    const QByteArray kept = settings->frame(QString::fromLatin1(PinnedPanel::frameName));
    ASSERT_FALSE(kept.isEmpty());
    PinnedPanel::show(model);
    EXPECT_EQ(PinnedPanel::panel()->pos(), QPoint(120, 90));
}

// The window manager's close (which unpins) is tried on a real X display by
// pinned_panel_end_to_end.sh.
TEST_F(PinnedPanelTest, ClosingTheWindowsAtQuitLeavesThePanelPinned) {
    AppModel& model = makeModel();
    PinnedPanel::show(model);
    ASSERT_TRUE(PinnedPanel::isPinned());
    ASSERT_TRUE(pinnedSetting());
    // Its frame is kept: the quit takes in what the window manager last did to it first.
    EXPECT_TRUE(KeptFrame::isKept(*PinnedPanel::panel()));

    PinnedPanel::panel()->close();
    // An unpin the close had queued has run by now.
    ASSERT_TRUE(settleBackground());
    EXPECT_TRUE(pinnedSetting());
    EXPECT_NE(PinnedPanel::panel(), nullptr);
}

}  // namespace
}  // namespace korvane::test
