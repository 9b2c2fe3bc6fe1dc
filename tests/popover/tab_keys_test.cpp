// The popover's tabs from the keyboard, over a real main model on a temporary home, with
// real key presses on the focused control: Tab stops once at the tab bar, the arrows
// select the tab beside with the ring on its cell, and Ctrl+Tab, Ctrl+Shift+Tab,
// Ctrl+PageDown and Ctrl+PageUp go round the tabs from wherever the focus is, in the
// menu-bar window and in the pinned panel.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/app_model_fixture.h"
#include "open_folds.h"
#include "popover/category_row_view.h"
#include "popover/clean_list.h"
#include "popover/clean_tab.h"
#include "popover/pinned_panel.h"
#include "popover/popover_state.h"
#include "popover/popover_view.h"
#include "popover/settings_view.h"
#include "popover/space_tab.h"
#include "popover/tab_bar.h"
#include "support/focus_marks.h"
#include "support/patience.h"
#include "ui/appearance.h"
#include "ui/kit_style.h"
#include "ui/run_until.h"
#include "ui/view_place.h"

namespace korvane::test {
namespace {

struct Keys {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int steps;  // how far round the tabs it goes
};

// Shift+Tab comes from a keyboard as Backtab.
const Keys cycleKeys[] = {
    {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, 1},
    {"Ctrl+PageDown", Qt::Key_PageDown, Qt::ControlModifier, 1},
    {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, -1},
    {"Ctrl+PageUp", Qt::Key_PageUp, Qt::ControlModifier, -1},
};

// The tab `steps` places on in the bar's order, round at the ends.
PopoverTab roundFrom(PopoverTab tab, int steps) {
    const int count = static_cast<int>(allPopoverTabs.size());
    return allPopoverTabs[static_cast<std::size_t>(((static_cast<int>(tab) + steps) % count + count) % count)];
}

class TabKeysTest : public AppModelFixture {
protected:
    // The application's own style, which follows the focus and the mouse.
    void SetUp() override { Appearance::apply(QStringLiteral("light")); }

    void TearDown() override {
        view.reset();
        PinnedPanel::close();
        settleFocus();
    }

    PopoverView& open() {
        tree.writeSize("home/.npm/_cacache/index-v5/a", 2'000'000);
        tree.writeSize("home/.cache/pip/http/c", 1'500'000);
        AppModel& model = makeModel();
        await([&](auto done) { model.rescan(done); });
        view = std::make_unique<PopoverView>(model);
        view->setFixedHeight(900);
        show(view.get());
        return *view;
    }

    static void show(QWidget* window) {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, patience));
        settleFocus();
    }

    // A key pressed where the focus is, as the keyboard sends it.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused) << "no control has the focus";
        QTest::keyClick(focused, key, modifiers);
        settleFocus();
    }

    // Tab from the pin button, the control above the bar.
    static void tabToBar(PopoverView& popover) {
        auto* pin = popover.findChild<QWidget*>(QStringLiteral("pinButton"));
        ASSERT_TRUE(pin);
        pin->setFocus(Qt::TabFocusReason);
        settleFocus();
        press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), popover.tabBar());
    }

    // The tab the popover shows: its own, the bar's checked cells and the page on screen.
    static void expectShows(PopoverView& popover, PopoverTab tab, const std::string& where) {
        EXPECT_EQ(popover.tab(), tab) << where;
        for (const PopoverTab each : allPopoverTabs) {
            EXPECT_EQ(popover.tabBar()->button(each)->isChecked(), each == tab)
                << where << ": cell " << PopoverTabs::title(each).toStdString();
        }
        const auto* pages = popover.findChild<QStackedWidget*>(QStringLiteral("pages"));
        ASSERT_TRUE(pages);
        EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("scroller") + PopoverTabs::title(tab)) << where;
    }

    // What the focus adds to the bar's picture, in the bar: drawn with the focus on the bar
    // and again with the focus away.
    static FocusMark ringOnBar(TabBar* bar) {
        const QImage focused = bar->grab().toImage();
        bar->clearFocus();
        settleFocus();
        const QImage rest = bar->grab().toImage();
        bar->setFocus(Qt::TabFocusReason);
        settleFocus();
        return markBetween(focused, rest, QPoint(0, 0));
    }

    // Waits for the ring to go round the tab's cell and nothing else (the highlight glides
    // there), then checks it is whole.
    static void expectRingAround(TabBar* bar, PopoverTab tab, const std::string& where) {
        const QRect cell = bar->button(tab)->geometry();
        const int margin = KitStyle::focusRingMargin();
        FocusMark mark;
        const bool around = runUntil(
            [&] {
                mark = ringOnBar(bar);
                return mark.bounds.contains(cell) &&
                       cell.adjusted(-margin, -margin, margin, margin).contains(mark.bounds);
            },
            patience);
        EXPECT_TRUE(around) << where << ": the ring is at " << mark.bounds.x() << "," << mark.bounds.y() << " "
                            << mark.bounds.width() << "x" << mark.bounds.height() << ", the cell at " << cell.x() << ","
                            << cell.y() << " " << cell.width() << "x" << cell.height();
        EXPECT_GE(mark.outline, 0.9) << where;
    }

    std::unique_ptr<PopoverView> view;
};

// Tab goes from the bar through the tab shown, the footer and the header back to the bar,
// in the order they are shown, also through a tab made after the footer; Shift+Tab goes
// back the same way.
TEST_F(TabKeysTest, TabStopsOnceAtTheTabBarInTheOrderShown) {
    open();
    TabBar* bar = view->tabBar();
    EXPECT_FALSE(bar->accessibleName().isEmpty());
    for (const PopoverTab tab : allPopoverTabs) {
        const std::string where = PopoverTabs::title(tab).toStdString();
        QTest::mouseClick(bar->button(tab), Qt::LeftButton);
        settleFocus();
        std::vector<QWidget*> shown;
        for (QWidget* stop : ViewPlace::tabStops(view.get())) {
            if (stop->isVisible() && stop->isEnabled()) shown.push_back(stop);
        }
        const auto at = std::find(shown.begin(), shown.end(), bar);
        ASSERT_NE(at, shown.end()) << where;
        std::rotate(shown.begin(), at, shown.end());
        tabToBar(*view);
        EXPECT_TRUE(KitStyle::showsFocusRing(bar)) << where;

        std::vector<QWidget*> forward = {bar};
        for (std::size_t i = 1; i < shown.size(); ++i) {
            press(Qt::Key_Tab);
            forward.push_back(QApplication::focusWidget());
        }
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), bar) << where;
        std::vector<QWidget*> back = {bar};
        for (std::size_t i = 1; i < shown.size(); ++i) {
            press(Qt::Key_Backtab, Qt::ShiftModifier);
            back.insert(back.begin() + 1, QApplication::focusWidget());
        }
        const auto names = [](const std::vector<QWidget*>& widgets) {
            std::vector<std::string> described;
            for (const QWidget* widget : widgets) described.push_back(widget ? describe(widget) : "nothing");
            return described;
        };
        EXPECT_EQ(names(forward), names(shown)) << where;
        EXPECT_EQ(names(back), names(shown)) << where;
    }
}

// The arrows select the tab beside, Home and End the first and the last, without going
// round; the focus stays on the bar with the ring on the selected cell. Space and Return
// there change nothing.
TEST_F(TabKeysTest, ArrowsSelectTheTabBesideWithTheRingOnItsCell) {
    open();
    TabBar* bar = view->tabBar();
    tabToBar(*view);
    expectRingAround(bar, PopoverTab::clean, "at first");
    struct Step {
        Qt::Key key;
        PopoverTab shown;
    };
    const Step steps[] = {
        {Qt::Key_Right, PopoverTab::space},    {Qt::Key_Right, PopoverTab::history},
        {Qt::Key_Right, PopoverTab::settings}, {Qt::Key_Right, PopoverTab::settings},
        {Qt::Key_Space, PopoverTab::settings}, {Qt::Key_Left, PopoverTab::history},
        {Qt::Key_Return, PopoverTab::history}, {Qt::Key_Enter, PopoverTab::history},
        {Qt::Key_Home, PopoverTab::clean},     {Qt::Key_Left, PopoverTab::clean},
        {Qt::Key_End, PopoverTab::settings},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const std::string where = "step " + std::to_string(i + 1);
        press(steps[i].key);
        expectShows(*view, steps[i].shown, where);
        EXPECT_EQ(QApplication::focusWidget(), bar) << where;
        EXPECT_TRUE(KitStyle::showsFocusRing(bar)) << where;
        expectRingAround(bar, steps[i].shown, where);
    }
}

// Each key goes one tab on or back from a tick box in the clean list, the selection bar's
// button, the Settings tab's number field, a footer button and the bar itself, and changes
// nothing there. Focus in what leaves the screen goes to the bar, ringed; elsewhere it
// stays. From the bar, four presses go round all four tabs, either way.
TEST_F(TabKeysTest, ControlTabAndControlPageGoRoundTheTabsFromAnywhere) {
    open();
    openEveryFold(*view, [] { settleFocus(); });
    TabBar* bar = view->tabBar();
    // The list makes its rows anew as they change: each control is looked up when used.
    const auto tickBox = [this] {
        CategoryRowView* row = view->cleanTab()->cleanList()->rowView("npm");
        return row ? row->findChild<QCheckBox*>(QStringLiteral("selectBox")) : nullptr;
    };
    const auto named = [this](const char* name) { return view->findChild<QWidget*>(QString::fromLatin1(name)); };
    ASSERT_TRUE(tickBox());
    QTest::mouseClick(tickBox(), Qt::LeftButton);
    settleFocus();
    view->setTab(PopoverTab::settings);
    const std::int64_t threshold = owned->thresholdGB();

    struct Place {
        const char* name;
        PopoverTab tab;
        std::function<QWidget*()> control;
        bool leaves;  // goes off screen with the tab
    };
    const Place places[] = {
        {"a tick box", PopoverTab::clean, tickBox, true},
        {"the selection bar", PopoverTab::clean, [&] { return named("cleanSelection"); }, true},
        {"a number field", PopoverTab::settings, [&] { return named("threshold"); }, true},
        {"a footer button", PopoverTab::history, [&] { return named("openExplorer"); }, false},
        {"the tab bar", PopoverTab::space, [&] { return bar; }, false},
    };
    for (const Place& place : places) {
        for (const Keys& keys : cycleKeys) {
            const std::string where = std::string(place.name) + ", " + keys.name;
            view->setTab(place.tab);
            settleFocus();
            QWidget* control = place.control();
            ASSERT_TRUE(control && control->isVisible()) << where;
            control->setFocus(Qt::TabFocusReason);
            settleFocus();
            ASSERT_EQ(QApplication::focusWidget(), control) << where;
            press(keys.key, keys.modifiers);
            expectShows(*view, roundFrom(place.tab, keys.steps), where);
            QWidget* focused = QApplication::focusWidget();
            EXPECT_EQ(focused, place.leaves ? bar : control) << where;
            if (place.leaves) {
                EXPECT_TRUE(KitStyle::showsFocusRing(bar)) << where;
            }
            EXPECT_EQ(view->state().selection(), std::set<std::string>{"npm"}) << where;
            EXPECT_EQ(owned->thresholdGB(), threshold) << where;
        }
    }

    for (const Keys& keys : cycleKeys) {
        view->setTab(PopoverTab::clean);
        tabToBar(*view);
        std::vector<PopoverTab> seen;
        for (int round = 0; round < 4; ++round) {
            press(keys.key, keys.modifiers);
            seen.push_back(view->tab());
        }
        const std::vector<PopoverTab> forward = {PopoverTab::space, PopoverTab::history, PopoverTab::settings,
                                                 PopoverTab::clean};
        const std::vector<PopoverTab> back = {PopoverTab::settings, PopoverTab::history, PopoverTab::space,
                                              PopoverTab::clean};
        EXPECT_EQ(seen, keys.steps > 0 ? forward : back) << keys.name;
        expectRingAround(bar, PopoverTab::clean, keys.name);
    }
}

// Ctrl+, from the clean list goes to Settings the same way; a click on a cell leaves the
// focus on the bar too, without a ring, as the mouse took over.
TEST_F(TabKeysTest, TheSettingsKeyAndAClickLeaveTheFocusOnTheBar) {
    open();
    TabBar* bar = view->tabBar();
    tabToBar(*view);
    press(Qt::Key_Tab);
    const auto* pages = view->findChild<QStackedWidget*>(QStringLiteral("pages"));
    ASSERT_TRUE(pages->currentWidget()->isAncestorOf(QApplication::focusWidget()))
        << describe(QApplication::focusWidget());
    press(Qt::Key_Comma, Qt::ControlModifier);
    expectShows(*view, PopoverTab::settings, "Ctrl+,");
    EXPECT_EQ(QApplication::focusWidget(), bar);
    expectRingAround(bar, PopoverTab::settings, "Ctrl+,");

    auto* threshold = view->settingsView()->findChild<QSpinBox*>(QStringLiteral("threshold"));
    ASSERT_TRUE(threshold);
    QTest::mouseClick(threshold, Qt::LeftButton);
    settleFocus();
    ASSERT_TRUE(threshold->hasFocus());
    QTest::mouseClick(bar->button(PopoverTab::clean), Qt::LeftButton);
    settleFocus();
    expectShows(*view, PopoverTab::clean, "click");
    EXPECT_EQ(QApplication::focusWidget(), bar);
    EXPECT_FALSE(KitStyle::showsFocusRing(bar));
}

// The pinned panel holds its own popover, with the same keys.
TEST_F(TabKeysTest, ThePinnedPanelTakesTheSameKeys) {
    tree.writeSize("home/.npm/_cacache/index-v5/a", 2'000'000);
    AppModel& model = makeModel();
    await([&](auto done) { model.rescan(done); });
    PinnedPanel::show(model);
    ASSERT_TRUE(PinnedPanel::panel() && PinnedPanel::view());
    show(PinnedPanel::panel());
    PopoverView& pinned = *PinnedPanel::view();
    tabToBar(pinned);
    press(Qt::Key_Right);
    expectShows(pinned, PopoverTab::space, "Right");
    expectRingAround(pinned.tabBar(), PopoverTab::space, "Right");
    press(Qt::Key_Tab);
    const auto* pages = pinned.findChild<QStackedWidget*>(QStringLiteral("pages"));
    ASSERT_TRUE(pages->currentWidget()->isAncestorOf(QApplication::focusWidget()))
        << describe(QApplication::focusWidget());
    for (const Keys& keys : cycleKeys) {
        pinned.setTab(PopoverTab::space);
        press(keys.key, keys.modifiers);
        expectShows(pinned, roundFrom(PopoverTab::space, keys.steps), keys.name);
    }
}

}  // namespace
}  // namespace korvane::test
