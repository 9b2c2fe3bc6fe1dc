// The Startup Items page over a temporary home, in a window too small for its rows: after
// the wheel (with or without a bare Shift, Ctrl or Alt after it) or the program scrolled
// a switch out of sight, the first key that would flip it (Space, with any modifiers,
// Select, Return) flips nothing, leaves its autostart entry as it was and brings the
// switch whole into sight, ringed; the next one flips it. The menu key, and Shift+F10 on
// a keyboard without one, show its row before its menu, and held down, open none, whether
// the repeats come marked or as X sends them.

#include "apps/startup_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fake_desktop.h"
#include "support/background.h"
#include "support/in_sight.h"
#include "support/open_popup.h"
#include "support/patience.h"
#include "support/x_keys.h"
#include "ui/keyboard_focus.h"
#include "ui/kit_style.h"
#include "ui/run_until.h"

namespace korvane::test {
namespace {

void settle() {
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

QWidget* rowOf(StartupView& view, const QString& label) {
    for (auto* row : view.findChildren<QWidget*>(QStringLiteral("startupRow")))
        if (row->accessibleName() == label) return row;
    return nullptr;
}

QCheckBox* switchOf(StartupView& view, const QString& label) {
    QWidget* row = rowOf(view, label);
    return row ? row->findChild<QCheckBox*>(QStringLiteral("switch")) : nullptr;
}

void wheelDown(QScrollArea* area) {
    const QPointF at = QRectF(area->viewport()->rect()).center();
    QWheelEvent event(at, area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120 * 40), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area->viewport(), &event);
    settle();
}

class StartupKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        KeyboardFocus::start();
        for (int at = 0; at < 30; ++at) {
            const std::string name = "app" + std::to_string(10 + at);
            desktop.tree.write("home/.config/autostart/" + name + ".desktop",
                               "[Desktop Entry]\nExec=/usr/bin/" + name + "\n");
        }
        entry = desktop.home() + "/.config/autostart/app10.desktop";
        original = readFile(entry);
        view = std::make_unique<StartupView>(desktop.home());
        QSignalSpy loaded(view.get(), &StartupView::loaded);
        view->resize(520, 360);
        view->show();
        QApplication::setActiveWindow(view.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), patience));
        ASSERT_TRUE(loaded.wait(patience));
        settle();
        area = view->findChild<QScrollArea*>();
        ASSERT_TRUE(area);
        ASSERT_GT(area->verticalScrollBar()->maximum(), 0) << "the rows need more room than the window has";
        ASSERT_TRUE(switchOf(*view, QStringLiteral("app10")));
    }

    FakeDesktop desktop;
    std::string entry;
    std::string original;
    std::unique_ptr<StartupView> view;
    QScrollArea* area = nullptr;
};

TEST_F(StartupKeysTest, AKeyOnASwitchOutOfSightFlipsNothingAndShowsItFirst) {
    struct Case {
        const char* name;
        std::function<void(QScrollArea*)> away;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const auto bare = [](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        return [key, modifiers](QScrollArea* rows) {
            wheelDown(rows);
            QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        };
    };
    const std::vector<Case> cases = {
        {"wheel, Shift+Space", wheelDown, Qt::Key_Space, Qt::ShiftModifier},
        {"wheel, Ctrl+Space", wheelDown, Qt::Key_Space, Qt::ControlModifier},
        {"wheel, a bare Shift, Space", bare(Qt::Key_Shift, Qt::ShiftModifier), Qt::Key_Space, Qt::NoModifier},
        {"wheel, a bare Ctrl, Return", bare(Qt::Key_Control, Qt::ControlModifier), Qt::Key_Return, Qt::NoModifier},
        {"wheel, a bare Alt, Space", bare(Qt::Key_Alt, Qt::AltModifier), Qt::Key_Space, Qt::NoModifier},
        {"wheel, Alt+Space", wheelDown, Qt::Key_Space, Qt::AltModifier},
        {"wheel, Meta+Space", wheelDown, Qt::Key_Space, Qt::MetaModifier},
        {"wheel, Ctrl+Alt+Space", wheelDown, Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier},
        {"wheel, Shift+Alt+Space", wheelDown, Qt::Key_Space, Qt::ShiftModifier | Qt::AltModifier},
        {"wheel, Shift+Meta+Space", wheelDown, Qt::Key_Space, Qt::ShiftModifier | Qt::MetaModifier},
        {"wheel, Select", wheelDown, Qt::Key_Select, Qt::NoModifier},
        {"the program's scroll, Space",
         [](QScrollArea* rows) {
             rows->verticalScrollBar()->setValue(rows->verticalScrollBar()->maximum());
             settle();
         },
         Qt::Key_Space, Qt::NoModifier},
    };
    QSignalSpy toggled(view.get(), &StartupView::toggled);
    bool off = false;
    for (const Case& step : cases) {
        SCOPED_TRACE(step.name);
        const std::string before = readFile(entry);
        area->verticalScrollBar()->setValue(0);
        settle();
        QCheckBox* toggle = switchOf(*view, QStringLiteral("app10"));
        toggle->setFocus(Qt::TabFocusReason);
        settle();
        ASSERT_TRUE(wholeInSight(toggle));
        step.away(area);
        ASSERT_FALSE(wholeInSight(switchOf(*view, QStringLiteral("app10")))) << "scrolled out of sight";

        QTest::keyClick(QApplication::focusWidget(), step.key, step.modifiers);
        settle();
        EXPECT_TRUE(view->pending().empty()) << "the first key asked for no switch";
        EXPECT_EQ(toggled.size(), 0);
        EXPECT_EQ(readFile(entry), before);
        toggle = switchOf(*view, QStringLiteral("app10"));
        ASSERT_EQ(QApplication::focusWidget(), toggle);
        EXPECT_TRUE(wholeInSight(toggle)) << "and brought the switch into sight";
        EXPECT_TRUE(KitStyle::showsFocusRing(toggle));

        QTest::keyClick(toggle, step.key, step.modifiers);
        ASSERT_TRUE(runUntil([&] { return toggled.size() == 1; })) << "the next key flips it";
        off = !off;
        EXPECT_EQ(readFile(entry).find("Hidden=true") != std::string::npos, off);
        toggled.clear();
        settle();
    }
    EXPECT_NE(original, std::string()) << "the entry was read";
}

// The menu key on a switch whose row the program scrolled out of sight shows the row and
// opens no menu; the next press opens the row's menu.
TEST_F(StartupKeysTest, TheMenuKeyShowsTheRowBeforeItsMenu) {
    QCheckBox* toggle = switchOf(*view, QStringLiteral("app10"));
    toggle->setFocus(Qt::TabFocusReason);
    settle();
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    settle();
    QWidget* row = rowOf(*view, QStringLiteral("app10"));
    ASSERT_FALSE(wholeInSight(row));
    MenuCloser menus;
    // The key as the desktop sends it: a request for a menu before each press; held down,
    // its repeats (a release and a press marked as repeated) before it is let go.
    const auto pressMenuKey = [&](int repeats) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        const auto request = [focus] {
            const QPoint at = focus->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
            QContextMenuEvent asked(QContextMenuEvent::Keyboard, at, focus->mapToGlobal(at));
            QApplication::sendEvent(focus, &asked);
        };
        request();
        QTest::simulateEvent(focus, true, Qt::Key_Menu, Qt::NoModifier, QString(), false);
        for (int repeat = 0; repeat < repeats; ++repeat) {
            QTest::simulateEvent(focus, false, Qt::Key_Menu, Qt::NoModifier, QString(), true);
            request();
            QTest::simulateEvent(focus, true, Qt::Key_Menu, Qt::NoModifier, QString(), true);
            settle();
        }
        QTest::simulateEvent(focus, false, Qt::Key_Menu, Qt::NoModifier, QString(), false);
        settle();
    };
    pressMenuKey(0);
    EXPECT_EQ(menus.count, 0);
    EXPECT_TRUE(wholeInSight(rowOf(*view, QStringLiteral("app10")))) << "the row is brought whole into sight";
    pressMenuKey(0);
    EXPECT_EQ(menus.count, 1);

    // Held down, the key only shows the row; pressed again, it opens the menu.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    settle();
    ASSERT_FALSE(wholeInSight(rowOf(*view, QStringLiteral("app10"))));
    pressMenuKey(3);
    EXPECT_EQ(menus.count, 1) << "no menu while the key was held";
    EXPECT_TRUE(wholeInSight(rowOf(*view, QStringLiteral("app10"))));
    pressMenuKey(0);
    EXPECT_EQ(menus.count, 2);
}

// Shift+F10 does what the menu key does: on a switch whose row the program scrolled out of
// sight, the first press shows the row and opens no menu, nor do its repeats while it is
// held down, marked or as X sends them; the next press opens the row's menu.
TEST_F(StartupKeysTest, ShiftF10AndTheMenuKeyShowTheRowBeforeItsMenu) {
    QCheckBox* toggle = switchOf(*view, QStringLiteral("app10"));
    toggle->setFocus(Qt::TabFocusReason);
    settle();
    MenuCloser menus;
    for (const Key& key : {Key{"Shift+F10", Qt::Key_F10, Qt::ShiftModifier}, Key{"Menu", Qt::Key_Menu}}) {
        for (const Repeats repeats : {Repeats::markedByQt, Repeats::asXSendsThem}) {
            SCOPED_TRACE(std::string(key.name) + ", " + repeatsName(repeats));
            toggle->setFocus(Qt::TabFocusReason);
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            settle();
            ASSERT_FALSE(wholeInSight(rowOf(*view, QStringLiteral("app10"))));
            ASSERT_EQ(QApplication::focusWidget(), toggle);
            const int before = menus.count;
            holdDown(key, 3, repeats);
            EXPECT_EQ(menus.count, before) << "no menu while the key was held";
            EXPECT_TRUE(wholeInSight(rowOf(*view, QStringLiteral("app10")))) << "the row is brought whole into sight";
            pressOnce(key);
            EXPECT_TRUE(runUntil([&] { return menus.count == before + 1 && !QApplication::activePopupWidget(); }))
                << "the next press opens the row's menu";
            // A flip the keys started would have written the entry by then.
            ASSERT_TRUE(test::settleBackground());
            EXPECT_EQ(readFile(entry), original) << "the switch was not flipped";
        }
    }
}

// The menu key (the desktop's request and the key in one go, as X sends them) and
// Shift+F10 on a switch in sight open its row's menu once at each press. The key let go
// and Escape pressed while the menu is up close it; the press, passed on from the switch to
// its row once the menu has closed, opens no second one.
TEST_F(StartupKeysTest, TheMenuKeyOnASwitchInSightOpensOneMenuAtEachPress) {
    QCheckBox* toggle = switchOf(*view, QStringLiteral("app10"));
    toggle->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_TRUE(wholeInSight(rowOf(*view, QStringLiteral("app10"))));
    MenuCloser menus;
    for (const Key& key : {Key{"Menu", Qt::Key_Menu}, Key{"Shift+F10", Qt::Key_F10, Qt::ShiftModifier}}) {
        for (int press = 1; press <= 3; ++press) {
            SCOPED_TRACE(std::string(key.name) + ", press " + std::to_string(press));
            const int before = menus.count;
            pressAndCloseItsMenu(key, menus);
            EXPECT_EQ(menus.count, before + 1) << "one menu for the press";
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "and none open once it closed";
            EXPECT_EQ(QApplication::focusWidget(), switchOf(*view, QStringLiteral("app10")));
        }
    }
    EXPECT_EQ(readFile(entry), original) << "the switch was not flipped";
}

// Space and Select held down on a switch in sight flip it once, its entry written once,
// whether Qt marks the repeats or X sends them unmarked, however long each flip takes to be
// read back; Return with the ring on the switch too. The next press flips it again.
TEST_F(StartupKeysTest, AKeyHeldOnASwitchInSightFlipsItOnce) {
    QSignalSpy toggled(view.get(), &StartupView::toggled);
    const auto settled = [&] { ASSERT_TRUE(runUntil([&] { return view->pending().empty(); })); };
    bool off = false;
    for (const Key& key : {Key{"Space", Qt::Key_Space}, Key{"Select", Qt::Key_Select}, Key{"Return", Qt::Key_Return}}) {
        for (const Repeats repeats : {Repeats::markedByQt, Repeats::asXSendsThem}) {
            SCOPED_TRACE(std::string(key.name) + ", " + repeatsName(repeats));
            area->verticalScrollBar()->setValue(0);
            switchOf(*view, QStringLiteral("app10"))->setFocus(Qt::TabFocusReason);
            settle();
            ASSERT_TRUE(wholeInSight(switchOf(*view, QStringLiteral("app10"))));
            holdDown(key, 6, repeats, settled);
            ASSERT_TRUE(runUntil([&] { return toggled.size() > 0 && view->pending().empty(); }));
            settle();
            EXPECT_EQ(toggled.size(), 1) << "flipped once";
            off = !off;
            EXPECT_EQ(readFile(entry).find("Hidden=true") != std::string::npos, off);
            EXPECT_EQ(QApplication::focusWidget(), switchOf(*view, QStringLiteral("app10")));
            toggled.clear();
        }
    }
}

}  // namespace
}  // namespace korvane::test
