#pragma once

// Keys as an X server sends them through Qt's xcb plugin: each with the server's time
// stamp, spontaneous, offered first as a shortcut, the menu key's press just after the
// desktop's request for a menu. A key held down repeats as a release and a press at one
// time stamp; the plugin marks the two as repeated only when it reads the press together
// with the release, and else marks neither (a loaded machine, a slow client), so a test
// holds a key both ways.

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

#include <functional>

#include "support/focus_marks.h"
#include "support/in_sight.h"
#include "support/open_popup.h"

namespace korvane::test {

// The server's clock in milliseconds, a little later at each call.
inline quint64 xTime() {
    static quint64 now = 5'000'000;
    return now += 33;
}

inline QString xText(const Key& key) {
    const char ascii = QTest::keyToAscii(key.key);
    return ascii ? QString(QChar(ascii)) : QString();
}

// Where Qt delivers a key and the desktop's request for a menu: to the control that grabs
// the keyboard, else to an open menu, else to the focused control; none while no window of
// the application has the keyboard.
inline QWidget* keyTarget() {
    if (QWidget* grabber = QWidget::keyboardGrabber()) return grabber;
    if (QWidget* popup = QApplication::activePopupWidget()) return popup->focusWidget() ? popup->focusWidget() : popup;
    return QApplication::focusWidget();
}

// One press or release of the key at `at`, marked as repeated or not.
inline void xKey(QEvent::Type type, const Key& key, quint64 at, bool markedRepeat) {
    QWidget* target = keyTarget();
    if (!target) return;
    const QString text = xText(key);
    if (type == QEvent::KeyPress &&
        qt_sendShortcutOverrideEvent(target, at, key.key, key.modifiers, text, markedRepeat)) {
        return;
    }
    QKeyEvent event(type, key.key, key.modifiers, text, markedRepeat);
    event.setTimestamp(at);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(target, &event);
}

// The desktop's request for a menu that comes before each press of the menu key (the
// press itself and every repeat), at the cursor of the control that gets it.
inline void xMenuRequest(const Key& key) {
    QWidget* target = keyTarget();
    if (key.key != Qt::Key_Menu || !target) return;
    const QPoint at = target->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent request(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at), key.modifiers);
    QSpontaneKeyEvent::setSpontaneous(&request);
    QApplication::instance()->notify(target, &request);
}

// How the repeats of a key held down come.
enum class Repeats { markedByQt, asXSendsThem };

inline const char* repeatsName(Repeats repeats) {
    return repeats == Repeats::markedByQt ? "repeats marked" : "repeats as X sends them, unmarked";
}

// Presses the key on the focused control, holds it down for `count` repeats, then lets it
// go; the events of each repeat are delivered before the next comes, and `between` (what
// the app does in the time a repeat takes, as finishing work it started) runs after each
// press.
inline void holdDown(const Key& key, int count, Repeats repeats, const std::function<void()>& between = {}) {
    ASSERT_TRUE(QApplication::focusWidget());
    const bool marked = repeats == Repeats::markedByQt;
    xMenuRequest(key);
    xKey(QEvent::KeyPress, key, xTime(), false);
    settleFocus();
    if (between) between();
    for (int repeat = 0; repeat < count; ++repeat) {
        const quint64 at = xTime();
        xKey(QEvent::KeyRelease, key, at, marked);
        xMenuRequest(key);
        xKey(QEvent::KeyPress, key, at, marked);
        settleFocus();
        if (between) between();
    }
    xKey(QEvent::KeyRelease, key, xTime(), false);
    settleFocus();
}

// A press and release of the key, as X sends a key pressed once.
inline void pressOnce(const Key& key) {
    holdDown(key, 0, Repeats::asXSendsThem);
}

// A press of a key that opens a menu, as a user makes it and X sends it: the desktop's
// request for a menu and the press in one go; then, while the menu it opened runs its own
// loop, the key let go and Escape pressed and let go, which close the menu. Each menu that
// opens meanwhile is closed the same way, and counted by `menus`.
inline void pressAndCloseItsMenu(const Key& key, MenuCloser& menus) {
    const Key escape = {"Escape", Qt::Key_Escape};
    bool letGo = false;
    menus.closing = [&] {
        if (!letGo) xKey(QEvent::KeyRelease, key, xTime(), false);
        letGo = true;
        xKey(QEvent::KeyPress, escape, xTime(), false);
        xKey(QEvent::KeyRelease, escape, xTime(), false);
    };
    xMenuRequest(key);
    xKey(QEvent::KeyPress, key, xTime(), false);
    if (!letGo) xKey(QEvent::KeyRelease, key, xTime(), false);
    menus.closing = nullptr;
    settleFocus();
}

}  // namespace korvane::test
