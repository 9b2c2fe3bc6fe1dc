/*
 * Checks that a BlockColumn lays out, shows and tab-orders its widgets exactly as a plain vector
 * of the same pointers orders them, across many inserts, removals and moves. The Fixture applies
 * each change to the column and to its `expected` vector side by side, and expectShown compares
 * the two after forcing a layout. The other tests reach the blocks through each widget's parent:
 * focus surviving a split, blocks hidden and woken over event-loop turns, and dismantle deleting
 * everything later.
 */
#include "ui/block_column.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/patience.h"
#include "ui/run_until.h"
#include "ui/view_place.h"

namespace korvane::test {
namespace {

// Gap in pixels the column is asked to keep between neighbours; expectShown uses the same value to
// predict each widget's top.
constexpr int spacing = 3;

// A column of numbered tick boxes in a window of its own, with the order it should show.
struct Fixture {
    Fixture() {
        auto* layout = new QVBoxLayout(&window);
        column = new BlockColumn;
        column->setSpacing(spacing);
        layout->addWidget(column);
        layout->addStretch(1);
        window.resize(400, 300);
        window.show();
    }

    // The running number in each label lets a failing trace name the box; strong focus makes every
    // box a Tab stop for the order check.
    QCheckBox* make() {
        auto* box = new QCheckBox(QString::number(made++));
        box->setFocusPolicy(Qt::StrongFocus);
        return box;
    }
    // `at` may run from 0 to count(); the column and the vector receive the same box at the same
    // index, so they stay in step.
    void insert(int at) {
        QCheckBox* box = make();
        column->insertWidget(at, box);
        expected.insert(expected.begin() + at, box);
    }
    // The column must hand back exactly the widget the vector holds at that index, already hidden;
    // the test then owns and deletes it.
    void take(int at) {
        QWidget* taken = column->takeWidget(at);
        EXPECT_EQ(taken, expected[static_cast<std::size_t>(at)]);
        EXPECT_TRUE(taken->isHidden());
        delete taken;
        expected.erase(expected.begin() + at);
    }
    // The pointer is read before the column moves it, and the vector mimics a remove-then-insert,
    // so `to` is the index in the final order: moving 0 to 239 among 240 widgets makes the first
    // one last.
    void move(int from, int to) {
        QWidget* moved = expected[static_cast<std::size_t>(from)];
        column->moveWidget(from, to);
        expected.erase(expected.begin() + from);
        expected.insert(expected.begin() + to, moved);
    }
    int count() const { return static_cast<int>(expected.size()); }

    // The widgets in the order given, one under another with the spacing between them,
    // all shown, and Tab going through them in that order once it follows the children.
    void expectShown() {
        // Forces the layout now, so the geometry read below is current without waiting for the
        // event loop.
        column->layOut();
        ASSERT_EQ(column->count(), count());
        int top = 0;
        for (int i = 0; i < count(); ++i) {
            SCOPED_TRACE(i);
            QWidget* widget = expected[static_cast<std::size_t>(i)];
            ASSERT_EQ(column->widgetAt(i), widget);
            EXPECT_TRUE(widget->isVisibleTo(&window));
            const QRect at(widget->mapTo(column, QPoint(0, 0)), widget->size());
            EXPECT_EQ(at.top(), top);
            EXPECT_EQ(at.height(), widget->sizeHint().height());
            EXPECT_EQ(at.width(), column->width());
            // With a spacing of 3, a widget at 0 with height 20 ends at 19, so the next one must
            // start at 23.
            top = at.bottom() + 1 + spacing;
        }
        // The last widget adds no trailing spacing, hence the subtraction.
        EXPECT_EQ(column->sizeHint().height(), top - spacing);
        std::vector<QWidget*> stops;
        // Only stops visible in the window are compared, so hidden widgets cannot take part in the
        // order check.
        for (QWidget* stop : ViewPlace::tabStops(column)) {
            if (stop->isVisibleTo(&window)) stops.push_back(stop);
        }
        EXPECT_EQ(stops, expected);
    }

    QWidget window;
    BlockColumn* column;
    std::vector<QWidget*> expected;
    int made = 0;
};

}  // namespace

TEST(BlockColumn, ShowsItsWidgetsInTheOrderGivenThroughInsertionsRemovalsAndMoves) {
    Fixture f;
    struct Step {
        const char* name;
        std::function<void(Fixture&)> run;
    };
    // The steps run in order on one fixture, each starting from the state the previous one left,
    // and the whole column is checked after each.
    const std::vector<Step> steps = {
        {"300 appended",
         [](Fixture& c) {
             for (int i = 0; i < 300; ++i) c.insert(c.count());
         }},
        {"put in the middle of full blocks and at their ends",
         [](Fixture& c) {
             for (const int at : {10, 10, 64, 65, 128, 150, 200, 0, 1}) c.insert(at);
         }},
        {"a hundred put in at one place",
         [](Fixture& c) {
             for (int i = 0; i < 100; ++i) c.insert(120);
         }},
        {"taken from the front, the middle and the end",
         [](Fixture& c) {
             for (int i = 0; i < 40; ++i) c.take(0);
             for (int i = 0; i < 90; ++i) c.take(100);
             for (int i = 0; i < 30; ++i) c.take(c.count() - 1);
         }},
        {"moved up and down",
         [](Fixture& c) {
             for (const auto& [from, to] : std::vector<std::pair<int, int>>{{200, 3}, {5, 180}, {0, 239}, {239, 0}})
                 c.move(from, to);
         }},
        {"all but three taken, then more appended",
         [](Fixture& c) {
             while (c.count() > 3) c.take(1);
             for (int i = 0; i < 70; ++i) c.insert(2);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.run(f);
        f.expectShown();
    }
}

// A widget whose block is split in two keeps the keyboard focus.
TEST(BlockColumn, AWidgetMovedToAnotherBlockKeepsTheFocus) {
    Fixture f;
    // Sixty-four appended widgets are taken to fill one block, so inserting one more near the
    // front must split it, as the later assertion checks.
    for (int i = 0; i < 64; ++i) f.insert(f.count());
    f.expectShown();
    QApplication::setActiveWindow(&f.window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window, patience));
    QWidget* last = f.expected.back();
    last->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), last);
    // A widget's parent is its block, so a different parent afterwards shows the widget was moved
    // into another block.
    QWidget* blockBefore = last->parentWidget();
    f.insert(1);
    f.expectShown();
    EXPECT_NE(last->parentWidget(), blockBefore) << "the full block was not split";
    EXPECT_EQ(QApplication::focusWidget(), last);
}

// Hidden, the column hides its blocks over the next turns, but the one with the focus;
// shown again, it shows them all over the next turns and says so.
TEST(BlockColumn, HiddenItRestsItsBlocksAndShownItWakesThemAll) {
    Fixture f;
    for (int i = 0; i < 400; ++i) f.insert(f.count());
    f.expectShown();
    QApplication::setActiveWindow(&f.window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window, patience));
    QWidget* focused = f.expected[300];
    focused->setFocus(Qt::TabFocusReason);
    // Counts widgets, not blocks, whose parent block is hidden, so the target below is also in
    // widgets.
    const auto hiddenBlocks = [&] {
        int hidden = 0;
        for (QWidget* widget : f.expected) hidden += widget->parentWidget()->isHidden() ? 1 : 0;
        return hidden;
    };
    // The boxes sharing the focused widget's block must stay shown while every other widget's
    // block is hidden.
    const int besideTheFocus = static_cast<int>(focused->parentWidget()->findChildren<QCheckBox*>().size());
    f.window.hide();
    // Hiding happens over later event-loop turns, so it is polled for rather than checked at once.
    ASSERT_TRUE(runUntil([&] { return hiddenBlocks() == f.count() - besideTheFocus; }));
    EXPECT_FALSE(focused->parentWidget()->isHidden());
    EXPECT_EQ(f.window.focusWidget(), focused);

    QSignalSpy woken(f.column, &BlockColumn::woken);
    f.window.show();
    EXPECT_TRUE(f.column->isWaking());
    // Some blocks still hidden right after show prove that waking is spread over turns.
    EXPECT_GT(hiddenBlocks(), 0) << "everything was shown at once";
    ASSERT_TRUE(runUntil([&] { return !woken.isEmpty(); }));
    EXPECT_FALSE(f.column->isWaking());
    EXPECT_EQ(hiddenBlocks(), 0);
    f.expectShown();
    EXPECT_EQ(f.window.focusWidget(), focused);
}

// Going away, the column leaves its window at once and is deleted over the next turns,
// with all it holds.
TEST(BlockColumn, DismantledItLeavesTheWindowAtOnceAndGoesWithAllItHolds) {
    Fixture f;
    for (int i = 0; i < 300; ++i) f.insert(f.count());
    // QPointer clears itself when its object is deleted, so these observe deletion without
    // touching freed memory; even the widget taken out first is expected to go.
    QPointer<QWidget> taken = f.column->takeWidget(5);
    std::vector<QPointer<QWidget>> held(f.expected.begin(), f.expected.end());
    QPointer<BlockColumn> column = f.column;
    column->dismantle();
    // Checked before any event-loop turn: the column has already left its parent and is not
    // visible.
    EXPECT_EQ(column->parentWidget(), nullptr);
    EXPECT_FALSE(column->isVisible());
    ASSERT_TRUE(runUntil([&] { return column.isNull(); }));
    EXPECT_TRUE(taken.isNull());
    for (const auto& widget : held) EXPECT_TRUE(widget.isNull());
}

}  // namespace korvane::test
