// The ring that shows which control holds the keyboard focus: on every control of the kit,
// on the window and on a card, light and dark; only while the keyboard moved the focus
// there; following the control as it scrolls, and never outliving it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "support/focus_marks.h"
#include "support/patience.h"
#include "ui/appearance.h"
#include "ui/card.h"
#include "ui/check_row.h"
#include "ui/colors.h"
#include "ui/keyboard_focus.h"
#include "ui/kit_style.h"
#include "ui/prominent_button.h"
#include "ui/segmented_control.h"
#include "ui/symbol_button.h"
#include "ui/toggle_switch.h"
#include "ui/wrapping_check_box.h"

namespace korvane::test {
namespace {

// One of each control the kit draws, in a row.
QWidget* everyControl() {
    auto* controls = new QWidget;
    auto* grid = new QVBoxLayout(controls);
    grid->setSpacing(10);
    const auto line = [grid](std::initializer_list<QWidget*> widgets) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        for (QWidget* widget : widgets) row->addWidget(widget);
        row->addStretch(1);
        grid->addLayout(row);
    };
    auto* menuButton = new QPushButton(QStringLiteral("Next to Originals"));
    menuButton->setMenu(new QMenu(menuButton));
    auto* ticked = new QCheckBox(QStringLiteral("Memory"));
    ticked->setChecked(true);
    auto* on = new ToggleSwitch;
    on->setChecked(true);
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("Every minute"), QStringLiteral("Every hour")});
    auto* spin = new QSpinBox;
    spin->setValue(15);
    line({new QPushButton(QStringLiteral("Cancel")), menuButton, new ProminentButton(QStringLiteral("Open Explorer")),
          new SymbolButton(QStringLiteral("pin"), 14)});
    line({new QCheckBox(QStringLiteral("CPU")), ticked, new QCheckBox, new QRadioButton(QStringLiteral("Home")),
          new ToggleSwitch, on});
    line({new SegmentedControl(QStringList{QStringLiteral("Auto"), QStringLiteral("Light"), QStringLiteral("Dark")}),
          combo, new QLineEdit(QStringLiteral("invoice")), spin});
    auto* list = new QListWidget;
    list->addItems({QStringLiteral("Downloads"), QStringLiteral("Videos"), QStringLiteral("Music")});
    list->setFixedHeight(90);
    grid->addWidget(list);
    grid->addWidget(new CheckRow(
        false, [] {}, new QLabel(QStringLiteral("zoom_amd64.deb"))));
    return controls;
}

// Shown and active, the focus nowhere: the window's activation puts it on the first control.
void show(QWidget& window) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, patience));
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    settleFocus();
}

// A picture of the window around a widget.
QImage around(QWidget& window, QWidget* widget, int margin = 6) {
    return window
        .grab(QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size()).adjusted(-margin, -margin, margin, margin))
        .toImage();
}

class FocusRingTest : public ::testing::Test {
protected:
    // The application's style, as at start.
    void SetUp() override { Appearance::apply(QStringLiteral("light")); }
    void TearDown() override { Appearance::apply(QStringLiteral("light")); }
};

TEST_F(FocusRingTest, EveryControlOfTheKitShowsItOnTheWindowAndOnACardLightAndDark) {
    for (const char* appearance : {"light", "dark"}) {
        Appearance::apply(QString::fromLatin1(appearance));
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        column->addWidget(everyControl());
        column->addWidget(new Card(everyControl(), 12));
        window.resize(720, 700);
        show(window);
        expectFocusMarks(&window, appearance);
    }
}

// A click, on another control or on the window's ground, takes the ring away and leaves
// none on what it clicked; the next Tab brings the ring back.
TEST_F(FocusRingTest, AClickTakesTheRingAwayAndTabBringsItBack) {
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* first = new QCheckBox(QStringLiteral("CPU"));
    auto* clicked = new QPushButton(QStringLiteral("Cancel"));
    auto* toggle = new ToggleSwitch;
    row->addWidget(first);
    row->addWidget(clicked);
    row->addWidget(toggle);
    window.resize(400, 80);
    show(window);
    const QImage firstAtRest = around(window, first);
    const QImage clickedAtRest = around(window, clicked);
    const QImage toggleAtRest = around(window, toggle);

    QTest::keyClick(&window, Qt::Key_Tab);
    settleFocus();
    ASSERT_TRUE(first->hasFocus());
    EXPECT_GE(markBetween(around(window, first), firstAtRest, {}).outline, 0.9);

    QTest::mouseClick(clicked, Qt::LeftButton);
    settleFocus();
    ASSERT_TRUE(clicked->hasFocus());
    EXPECT_EQ(markBetween(around(window, first), firstAtRest, {}).strongPixels, 0);
    EXPECT_EQ(markBetween(around(window, clicked), clickedAtRest, {}).strongPixels, 0);

    QTest::keyClick(clicked, Qt::Key_Tab);
    settleFocus();
    ASSERT_TRUE(toggle->hasFocus());
    EXPECT_GE(markBetween(around(window, toggle), toggleAtRest, {}).outline, 0.9);
    // The switch draws its own ring; a click on it leaves none either.
    QTest::mouseClick(toggle, Qt::LeftButton);
    settleFocus();
    ASSERT_TRUE(toggle->hasFocus());
    ASSERT_TRUE(toggle->isChecked());
    toggle->setChecked(false);
    settleFocus();
    EXPECT_EQ(markBetween(around(window, toggle), toggleAtRest, {}).strongPixels, 0);
}

// A window shown again starts without the ring: the popover opened by a click on the tray
// after the keyboard was last used in it.
TEST_F(FocusRingTest, AWindowShownAgainStartsWithoutTheRing) {
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("Open"));
    row->addWidget(button);
    window.resize(200, 60);
    show(window);
    const QImage atRest = around(window, button);
    QTest::keyClick(&window, Qt::Key_Tab);
    settleFocus();
    ASSERT_TRUE(button->hasFocus());
    ASSERT_GE(markBetween(around(window, button), atRest, {}).outline, 0.9);
    window.hide();
    settleFocus();
    // Shown again, it waits for the keyboard: the focus it hands out as it opens (or the
    // window system's, a click) brings no ring.
    EXPECT_FALSE(window.testAttribute(Qt::WA_KeyboardFocusChange));
}

// A window minimized and shown again is the same window the keyboard was in use in: its
// ring comes back where it was, and Return presses the ringed control, not the default action.
TEST_F(FocusRingTest, AWindowMinimizedAndShownAgainKeepsTheRing) {
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    auto* clean = new QPushButton(QStringLiteral("Clean"));
    row->addWidget(cancel);
    row->addWidget(clean);
    KeyboardFocus::setDefaultAction(clean);
    int cancelled = 0;
    int cleaned = 0;
    QObject::connect(cancel, &QPushButton::clicked, [&] { ++cancelled; });
    QObject::connect(clean, &QPushButton::clicked, [&] { ++cleaned; });
    window.resize(240, 60);
    show(window);
    QTest::keyClick(&window, Qt::Key_Tab);
    settleFocus();
    ASSERT_TRUE(cancel->hasFocus());
    window.showMinimized();
    settleFocus();
    window.showNormal();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, patience));
    settleFocus();
    ASSERT_TRUE(cancel->hasFocus());
    EXPECT_TRUE(KitStyle::showsFocusRing(cancel));
    QTest::keyClick(cancel, Qt::Key_Return);
    settleFocus();
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(cleaned, 0);
}

// A check box whose words wrap onto two lines (a narrow window's filter bar) is ringed
// round both lines, not through them.
TEST_F(FocusRingTest, ACheckBoxOnTwoLinesIsRingedRoundBothLines) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(20, 20, 20, 20);
    auto* box = new WrappingCheckBox(QStringLiteral("Include developer and app files"));
    column->addWidget(box);
    column->addStretch(1);
    window.resize(box->minimumSizeHint().width() + 40, 160);
    show(window);
    ASSERT_TRUE(box->shownText().contains(QLatin1Char('\n'))) << box->shownText().toStdString();
    const QImage atRest = window.grab().toImage();
    QTest::keyClick(&window, Qt::Key_Tab);
    settleFocus();
    ASSERT_TRUE(box->hasFocus());
    const FocusMark mark = markBetween(window.grab().toImage(), atRest, {});
    EXPECT_GE(mark.outline, 0.9);
    const QRect text(box->mapTo(&window, QPoint(0, 0)), box->size());
    EXPECT_LE(mark.bounds.top(), text.top()) << "above the first line";
    EXPECT_GE(mark.bounds.bottom(), text.bottom()) << "below the second line";
}

// The ring goes along with a control that scrolls, is cut where the control is cut by the
// edge of its scrolling area, and goes with the control when it is deleted.
TEST_F(FocusRingTest, TheRingFollowsAScrolledControlAndGoesWithIt) {
    QWidget window;
    auto* outer = new QVBoxLayout(&window);
    outer->setContentsMargins(20, 40, 20, 40);
    auto* scroll = new QScrollArea;
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(10, 10, 10, 10);
    std::vector<QPushButton*> buttons;
    for (int i = 0; i < 12; ++i) {
        buttons.push_back(new QPushButton(QStringLiteral("Button %1").arg(i)));
        column->addWidget(buttons.back());
    }
    scroll->setWidget(content);
    outer->addWidget(scroll);
    window.resize(300, 260);
    show(window);
    const QImage wholeAtRest = window.grab().toImage();

    QTest::keyClick(&window, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settleFocus();
    QPushButton* second = buttons[1];
    ASSERT_TRUE(second->hasFocus());
    const auto ringAround = [&](QWidget* control) {
        const FocusMark mark = markBetween(window.grab().toImage(), wholeAtRest, {});
        const QRect shape(control->mapTo(&window, QPoint(0, 0)), control->size());
        EXPECT_GE(mark.outline, 0.9);
        // Round the control, a gap away: within its margin, never on the control.
        EXPECT_TRUE(mark.bounds.contains(shape)) << "the ring lies round the control";
        EXPECT_TRUE(shape.adjusted(-4, -4, 4, 4).contains(mark.bounds)) << "the ring keeps close";
        return mark;
    };
    ringAround(second);

    // Scrolled a little, the picture at rest no longer fits: compare with the focus gone.
    scroll->verticalScrollBar()->setValue(8);
    settleFocus();
    ASSERT_TRUE(second->hasFocus());
    const QImage scrolledWithRing = window.grab().toImage();
    second->clearFocus();
    settleFocus();
    const QImage scrolledAtRest = window.grab().toImage();
    const FocusMark moved = markBetween(scrolledWithRing, scrolledAtRest, {});
    const QRect shape(second->mapTo(&window, QPoint(0, 0)), second->size());
    EXPECT_TRUE(moved.bounds.contains(shape));
    EXPECT_TRUE(shape.adjusted(-4, -4, 4, 4).contains(moved.bounds));

    // Half the control above the scrolling area's top: the ring stops at that edge too.
    second->setFocus(Qt::OtherFocusReason);
    settleFocus();
    const int viewportTop = scroll->viewport()->mapTo(&window, QPoint(0, 0)).y();
    scroll->verticalScrollBar()->setValue(second->y() + second->height() / 2);
    settleFocus();
    ASSERT_TRUE(second->hasFocus());
    const QImage cutWithRing = window.grab().toImage();
    second->clearFocus();
    settleFocus();
    const FocusMark cut = markBetween(cutWithRing, window.grab().toImage(), {});
    EXPECT_GT(cut.strongPixels, 0);
    EXPECT_GE(cut.bounds.top(), viewportTop) << "nothing drawn outside the scrolling area";

    // The focused control goes: so does its ring. Wherever the focus went, taking it away
    // changes nothing but a ring round that control.
    second->setFocus(Qt::OtherFocusReason);
    settleFocus();
    delete second;
    settleFocus();
    const QImage afterwards = window.grab().toImage();
    QWidget* next = QApplication::focusWidget();
    if (next) next->clearFocus();
    settleFocus();
    const FocusMark left = markBetween(afterwards, window.grab().toImage(), {});
    if (next && next != &window) {
        EXPECT_TRUE(
            QRect(next->mapTo(&window, QPoint(0, 0)), next->size()).adjusted(-4, -4, 4, 4).contains(left.bounds));
    } else {
        EXPECT_EQ(left.strongPixels, 0) << "a ring stayed where the deleted control was";
    }
}

}  // namespace
}  // namespace korvane::test
