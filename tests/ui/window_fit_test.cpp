// A window opened whole inside its screen: before it is shown, with an allowance for the
// frame the window manager will draw; once shown, a window that still sticks out of the
// screen with its real frame is brought inside, and a move of the user's after that stays.
// What the window manager does after (maximise, restore, in whichever order it tells the
// state and the place) is never taken for a new frame to fit. A window the manager
// maximised by itself as it mapped it keeps the frame the manager restores it to, as far as
// the manager will map it there again in its normal frame.

#include "ui/window_fit.h"

#include <QDialog>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTest>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/patience.h"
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
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test::patience));
    ASSERT_TRUE(runUntil([&] { return available.contains(window.frameGeometry()); }, test::patience))
        << "frame " << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
        << window.frameGeometry().width() << "x" << window.frameGeometry().height();
    EXPECT_NE(window.frameGeometry(), window.geometry()) << "the frame is known";
    EXPECT_LE(window.minimumHeight(), window.height());

    // The user drags it partly off the screen: it stays there.
    const QRect dragged = window.geometry().translated(200, 150);
    window.setGeometry(dragged);
    ASSERT_TRUE(runUntil([&] { return window.geometry() == dragged; }, test::patience));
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

TEST(WindowFit, TheRoomFallsAPixelShortOfTheFreeAreaEitherWay) {
    // A window whose frame is exactly as wide or as high as the free area is taken by some
    // window managers for one to maximise that way.
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect available = screen->availableGeometry();
    const QRect room = WindowFit::room(*screen, QMargins());
    EXPECT_EQ(room.topLeft(), available.topLeft());
    EXPECT_EQ(room.width(), available.width() - 1);
    EXPECT_EQ(room.height(), available.height() - 1);
}

struct GrowCase {
    const char* name;
    QRect geometry;
    QSize wanted;
    QRect grown;
};

TEST(WindowFit, AWindowGrowsBackTowardsTheSizeItAskedForAsFarAsTheRoomAllows) {
    const QRect room(0, 41, 1365, 726);
    const std::vector<GrowCase> cases = {
        {"opened under a frame guessed too tall", {93, 72, 1180, 687}, {1180, 740}, {93, 41, 1180, 726}},
        {"cut in height only, at the room's top", {93, 41, 1180, 517}, {1180, 740}, {93, 41, 1180, 726}},
        {"room for all it asked", {93, 100, 1180, 500}, {1180, 600}, {93, 100, 1180, 600}},
        {"grown past the screen's foot, moved up", {93, 300, 1180, 500}, {1180, 740}, {93, 41, 1180, 726}},
        {"wider than the screen", {8, 72, 1000, 519}, {1600, 740}, {0, 41, 1365, 726}},
        {"larger than it asked already: only cut", {0, 41, 1400, 800}, {1180, 740}, {0, 41, 1365, 726}},
        {"as large as it asked", {93, 60, 1180, 700}, {1180, 700}, {93, 60, 1180, 700}},
    };
    for (const GrowCase& one : cases) {
        SCOPED_TRACE(one.name);
        const QRect grown = WindowFit::grownInside(one.geometry, one.wanted, room);
        EXPECT_EQ(grown, one.grown) << grown.x() << "," << grown.y() << " " << grown.width() << "x" << grown.height();
    }
}

// A window seen in its normal frame for the first time, and where it is put then.
struct FirstFitCase {
    const char* name;
    QRect available;  // the screen's free area
    WindowFit::Opening opening;
    bool restoredFromItsOwnMaximise;
    QRect geometry;
    QSize least;
    QRect placed;
};

TEST(WindowFit, OnlyAFrameCutByAGuessGrowsBackAndAManagersOwnRestoreIsKeptAsItOpensAgainNormally) {
    // GNOME's manager at 1366x768 and 1024x600: a 37-pixel title bar, no border; it
    // maximises a window whose frame covers more than four fifths of the free area as it
    // maps it.
    const QRect wide(0, 0, 1366, 768);
    const QRect small(0, 0, 1024, 600);
    const QMargins frame(0, 37, 0, 0);
    const QSize asked(1180, 740);
    const QSize least(900, 560);
    using Opening = WindowFit::Opening;
    const Opening cutByAGuess{asked, least, std::nullopt, true, true};
    const Opening answered{asked, least, std::nullopt, false, true};
    const std::vector<FirstFitCase> cases = {
        {"framed at last after a guess that cut it: grown back",
         wide,
         cutByAGuess,
         false,
         {93, 104, 1180, 663},
         least,
         {93, 37, 1180, 730}},
        {"a saved frame the guess moved: back at its place",
         wide,
         Opening{{1000, 600}, least, QPoint(50, 40), true, true},
         false,
         {50, 104, 1000, 600},
         least,
         {50, 40, 1000, 600}},
        {"framed as the manager said: where it is",
         wide,
         Opening{asked, least, std::nullopt, false, false},
         false,
         {93, 60, 1180, 700},
         least,
         {93, 60, 1180, 700}},
        {"sticking out below the screen's foot: moved up",
         wide,
         answered,
         false,
         {93, 200, 1180, 700},
         least,
         {93, 67, 1180, 700}},
        {"the manager's own restore within four fifths: as the manager gave it",
         wide,
         answered,
         true,
         {200, 100, 1000, 600},
         least,
         {200, 100, 1000, 600}},
        {"the manager's own restore after a guess that cut it: as the manager gave it, not grown",
         wide,
         cutByAGuess,
         true,
         {200, 100, 1000, 600},
         least,
         {200, 100, 1000, 600}},
        {"the manager's own restore below the least size: made that size",
         wide,
         answered,
         true,
         {200, 100, 700, 400},
         least,
         {200, 100, 900, 560}},
        {"the manager's own restore partly off the screen's foot: moved inside",
         wide,
         answered,
         true,
         {100, 400, 1000, 600},
         least,
         {100, 167, 1000, 600}},
        {"mutter's restore at 1366x768, 89% of the free area: four fifths at most, its proportions kept",
         wide,
         answered,
         true,
         {93, 37, 1221, 730},
         least,
         {93, 37, 1154, 688}},
        {"mutter's restore at 1024x600, 83%: the least height kept, the width gives way",
         small,
         answered,
         true,
         {0, 37, 915, 517},
         {831, 517},
         {0, 37, 886, 517}},
        {"a least size larger than four fifths: the least size",
         small,
         answered,
         true,
         {0, 37, 1010, 550},
         {1000, 540},
         {0, 37, 1000, 540}},
    };
    for (const FirstFitCase& one : cases) {
        SCOPED_TRACE(one.name);
        const QRect placed = WindowFit::firstFit(one.geometry, one.opening, one.restoredFromItsOwnMaximise, one.least,
                                                 one.available, frame);
        EXPECT_EQ(placed, one.placed) << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                      << placed.height();
        EXPECT_TRUE(WindowFit::room(one.available, frame).contains(placed));
        // Fifths of the free area a frame around a window of `size` covers.
        const auto fifths = [&](const QSize& size) {
            const QSize framed = size.grownBy(frame);
            return double(framed.width()) * framed.height() * 5 /
                   (double(one.available.width()) * one.available.height());
        };
        if (one.restoredFromItsOwnMaximise && fifths(one.least) <= WindowFit::mappedNormallyFifths) {
            EXPECT_LE(fifths(placed.size()), WindowFit::mappedNormallyFifths) << "opens again in its normal frame";
        }
    }
}

// One thing the toolkit tells of a shown window: where it is, the frame around it, and
// whether the window manager has it in its normal frame; and whether it is to be fitted now,
// and whether that fit is the first after the window was seen out of its normal frame (a
// manager that maximised it by itself and has now restored it).
struct Step {
    QRect geometry;
    QMargins frame;
    std::optional<bool> normal;  // none: the toolkit's place is not the window system's yet
    bool fits;
    bool afterItsOwnMaximise = false;
};

struct FitCase {
    const char* name;
    std::vector<Step> steps;
};

TEST(WindowFit, AWindowIsFittedWhenFirstFramedNormallyAndNeverForAMaximiseOrItsRestore) {
    const QRect placed(93, 60, 1180, 680);
    const QRect maximised(0, 37, 1366, 731);
    const QRect moved(300, 100, 1180, 680);
    const QMargins frame(1, 37, 1, 1);
    const QMargins bare(0, 37, 0, 0);  // many managers drop the border of a maximised window
    const QMargins taller(1, 41, 1, 1);
    const QMargins none;
    const std::vector<FitCase> cases = {
        {"framed at last", {{placed, none, true, false}, {placed, frame, true, true}, {placed, frame, true, false}}},
        {"maximised and restored, the state told first",
         {{placed, frame, true, true},
          {placed, frame, false, false},
          {maximised, bare, false, false},
          {maximised, bare, true, false},
          {placed, frame, true, false}}},
        {"maximised and restored, the place told first",
         {{placed, frame, true, true},
          {maximised, bare, true, false},
          {maximised, bare, false, false},
          {placed, bare, false, false},
          {placed, frame, true, false}}},
        {"ten maximises and restores",
         {{placed, frame, true, true},    {maximised, bare, true, false}, {placed, frame, true, false},
          {maximised, bare, true, false}, {placed, frame, true, false},   {maximised, bare, true, false},
          {placed, frame, true, false},   {maximised, bare, true, false}, {placed, frame, true, false},
          {maximised, bare, true, false}, {placed, frame, true, false},   {maximised, bare, true, false},
          {placed, frame, true, false},   {maximised, bare, true, false}, {placed, frame, true, false},
          {maximised, bare, true, false}, {placed, frame, true, false},   {maximised, bare, true, false},
          {placed, frame, true, false},   {maximised, bare, true, false}, {placed, frame, true, false}}},
        {"opened maximised, restored with the state told first",
         {{maximised, bare, false, false},
          {maximised, frame, true, false},
          {placed, frame, true, true, true},
          {placed, frame, true, false}}},
        {"opened maximised, restored with the place told first",
         {{placed, frame, false, false}, {maximised, bare, false, false}, {placed, frame, true, true, true}}},
        {"moved by the user, then a new frame",
         {{placed, frame, true, true}, {moved, frame, true, false}, {moved, taller, true, false}}},
        {"a place the toolkit has not caught up with yet",
         {{placed, none, std::nullopt, false}, {placed, frame, std::nullopt, false}, {placed, frame, true, true}}},
        {"maximised before the toolkit caught up with the first frame",
         {{placed, frame, std::nullopt, false},
          {maximised, bare, false, false},
          {maximised, frame, std::nullopt, false},
          {placed, frame, true, true, true}}},
        {"a new frame where the window was left",
         {{placed, frame, true, true}, {placed, taller, true, true}, {placed, taller, true, false}}},
    };
    for (const FitCase& one : cases) {
        SCOPED_TRACE(one.name);
        WindowFit::FitMoment moment;
        for (std::size_t at = 0; at < one.steps.size(); ++at) {
            const Step& step = one.steps[at];
            const bool due = moment.due(step.geometry, step.frame, [&] { return step.normal; });

            EXPECT_EQ(due, step.fits) << "step " << at;
            if (!due) continue;
            EXPECT_EQ(moment.first() && moment.seenOutOfNormalFrame(), step.afterItsOwnMaximise) << "step " << at;
            moment.fitted(step.geometry, step.frame);
        }
    }
}

TEST(WindowFit, MovingAFittedWindowNeverAsksTheWindowManagersState) {
    WindowFit::FitMoment moment;
    const QMargins frame(1, 24, 1, 1);
    int asked = 0;
    const auto normal = [&] {
        ++asked;
        return std::optional<bool>(true);
    };
    ASSERT_TRUE(moment.due(QRect(10, 30, 800, 500), frame, normal));
    moment.fitted(QRect(10, 30, 800, 500), frame);
    asked = 0;
    for (int x = 11; x < 200; ++x) EXPECT_FALSE(moment.due(QRect(x, 30, 800, 500), frame, normal));
    EXPECT_EQ(asked, 0);
}

TEST(WindowFit, EveryOrdinaryWindowAndDialogIsShownWithinTheRoomOnItsScreen) {
    WindowFit::keepWindowsInside();
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect room = WindowFit::room(*screen);
    // Wider and taller than the screen, and at least that large: a long label, a big font.
    QDialog dialog;
    dialog.setMinimumSize(room.size() + QSize(200, 150));
    dialog.resize(dialog.minimumSize());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, test::patience));
    EXPECT_LE(dialog.width(), room.width());
    EXPECT_LE(dialog.height(), room.height());

    // Placed by the app partly off the screen: moved back in.
    QMainWindow window;
    window.setGeometry(QRect(room.topLeft() + QPoint(room.width() / 2, room.height() / 2), room.size()));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test::patience));
    EXPECT_TRUE(room.contains(window.geometry())) << window.geometry().x() << "," << window.geometry().y();
}

}  // namespace
}  // namespace korvane
