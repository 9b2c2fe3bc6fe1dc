// Keys from a real X server, on an Xvfb display of the test's own, pressed and held down
// through the server's own test keyboard (xdotool), so the server repeats a held key as it
// does for a user and Qt's X plugin marks the repeats as it will. A key that acts acts once
// for each press, however long it is held: Space on a switch, Return on a list's row,
// Space on its tick. The menu key on a switch in a row opens the row's menu once: let go
// while the menu is up and Escape pressed there, the press passed on from the switch to the
// row once the menu has closed opens no second one.

#include <QAbstractItemView>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "support/open_popup.h"
#include "support/own_display.h"
#include "support/patience.h"
#include "support/process.h"
#include "support/temp_tree.h"
#include "support/ticked_rows.h"
#include "ui/keyboard_focus.h"
#include "ui/run_until.h"
#include "ui/toggle_switch.h"

namespace korvane {
namespace {

using test::patience;

// ---- The child's side: a window on the display given, its keys from the server ---------

// Counts each key's presses and releases as the server sends them, before anything in the
// app acts on them, and how many presses Qt marked as repeated.
class KeyCount : public QObject {
public:
    KeyCount() { QApplication::instance()->installEventFilter(this); }

    std::map<int, int> presses;
    std::map<int, int> releases;
    int marked = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Each key once, as it reaches the window the server sent it to, before the window
        // hands it to a widget.
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && watched->isWindowType()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (event->type() == QEvent::KeyPress) {
                ++presses[key->key()];
                marked += key->isAutoRepeat();
            } else {
                ++releases[key->key()];
            }
        }
        return false;
    }
};

bool xdotool(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// A key that changes nothing, pressed and let go: once its release has come, every key
// the server sent before it has been handled.
void allKeysHandled(KeyCount& keys) {
    const int before = keys.releases[Qt::Key_Shift];
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("shift")}));
    ASSERT_TRUE(runUntil([&] { return keys.releases[Qt::Key_Shift] > before; }, patience));
}

// Holds the key down until the server has repeated it `repeats` times, then lets it go.
void holdDown(KeyCount& keys, const QString& name, int key, int repeats) {
    const int before = keys.presses[key];
    ASSERT_TRUE(xdotool({QStringLiteral("keydown"), name}));
    const bool repeated = runUntil([&] { return keys.presses[key] - before > repeats; }, patience);
    ASSERT_TRUE(xdotool({QStringLiteral("keyup"), name}));
    ASSERT_TRUE(repeated) << "the server repeated the key";
    allKeysHandled(keys);
}

// A row with a menu of its own and a switch, and a list of ticked rows that open.
struct Window {
    QWidget window;
    QWidget* row = nullptr;
    ToggleSwitch* toggle = nullptr;
    QListView* list = nullptr;
    QStandardItemModel* rows = nullptr;
    int menus = 0;
    int flips = 0;
    int opened = 0;
    int ticks = 0;

    Window() {
        KeyboardFocus::start();
        auto* column = new QVBoxLayout(&window);
        row = new QWidget;
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(row, &QWidget::customContextMenuRequested, row, [this](const QPoint& at) {
            ++menus;
            QMenu menu;
            menu.addAction(QStringLiteral("Show in Files"));
            menu.addAction(QStringLiteral("Remove"));
            menu.exec(row->mapToGlobal(at));
        });
        auto* line = new QHBoxLayout(row);
        line->addWidget(new QLabel(QStringLiteral("Backup at login")), 1);
        toggle = new ToggleSwitch;
        QObject::connect(toggle, &QAbstractButton::clicked, toggle, [this] { ++flips; });
        line->addWidget(toggle);
        column->addWidget(row);
        list = new QListView;
        rows = test::tickedRows(list, 2);
        QObject::connect(list, &QAbstractItemView::activated, list, [this] { ++opened; });
        QObject::connect(rows, &QAbstractItemModel::dataChanged, list, [this] { ++ticks; });
        column->addWidget(list);
        window.resize(420, 360);
        window.show();
        window.activateWindow();
    }
};

// Run by the test below in a child process on an Xvfb display.
TEST(KeysOnX, DISABLED_OnTheServer) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Window w;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window, patience));
    KeyCount keys;

    // The menu key on the switch, let go while the row's menu is up, and Escape there. A
    // menu runs its own loop: each that opens is closed from there, once it has mapped
    // (X gives a popup no focus of its own; it grabs the keyboard as it maps).
    // An Escape that reached the server before the menu's grab went to the window below:
    // the menu still up a while later is sent another.
    QPointer<QWidget> escaped;
    int ticksSinceEscape = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup || !popup->windowHandle() || !popup->windowHandle()->isExposed()) return;
        if (popup == escaped && ++ticksSinceEscape < 50) return;
        escaped = popup;
        ticksSinceEscape = 0;
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    });
    closer.start(10);
    for (int press = 1; press <= 3; ++press) {
        SCOPED_TRACE("menu key, press " + std::to_string(press));
        w.toggle->setFocus(Qt::TabFocusReason);
        const int before = w.menus;
        const int escapes = keys.releases[Qt::Key_Escape];
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Menu")}));
        ASSERT_TRUE(runUntil([&] { return keys.releases[Qt::Key_Escape] > escapes; }, patience)) << "a menu, closed";
        allKeysHandled(keys);
        EXPECT_EQ(w.menus - before, 1) << "one menu for the press";
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), w.toggle);
    }
    closer.stop();
    EXPECT_EQ(w.flips, 0) << "the menu key flipped nothing";

    // Held down, each key that acts acts once.
    struct Held {
        const char* name;
        QString key;
        int qtKey;
        QWidget* on;
        int* acted;
    };
    const Held held[] = {
        {"Space on a switch", QStringLiteral("space"), Qt::Key_Space, w.toggle, &w.flips},
        {"Return on a list's row", QStringLiteral("Return"), Qt::Key_Return, w.list, &w.opened},
        {"Space on a list's tick", QStringLiteral("space"), Qt::Key_Space, w.list, &w.ticks},
    };
    for (const Held& one : held) {
        SCOPED_TRACE(one.name);
        one.on->setFocus(Qt::TabFocusReason);
        const int before = *one.acted;
        const int marked = keys.marked;
        holdDown(keys, one.key, one.qtKey, 8);
        std::printf("%s: %d of the repeats marked by Qt\n", one.name, keys.marked - marked);
        EXPECT_EQ(*one.acted - before, 1) << "once for the press, however long it was held";
        ASSERT_TRUE(xdotool({QStringLiteral("key"), one.key}));
        allKeysHandled(keys);
        EXPECT_EQ(*one.acted - before, 2) << "and once for the next";
    }
}

// ---- The parent's side ------------------------------------------------------------------

TEST(KeysOnX, HeldAndMenuKeysFromTheServerActOnceAPress) {
    for (const char* program : {"Xvfb", "xdotool"}) {
        if (!test::hasProgram(program))
            GTEST_SKIP() << program << " is not installed (scripts/setup --test installs it)";
    }
    test::TempTree tree;
    const auto child = test::runOnADisplayOfItsOwn("KeysOnX.DISABLED_OnTheServer", tree.path(), {}, 240);
    EXPECT_EQ(child.status, 0) << child.output;
    EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
    std::fputs(child.output.c_str(), stdout);
}

}  // namespace
}  // namespace korvane
