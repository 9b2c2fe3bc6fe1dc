#pragma once

// The menu or list that is open now, once the platform has given it the keyboard. The
// offscreen platform activates a shown popup through a queued event; a popup closed
// before that event comes has the activation handed to its closed window, and the app's
// own window is left with no focus at all, as no user's desktop would leave it. A test
// that closes a popup waits for it to hold the keyboard first.

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>

#include "ui/run_until.h"

namespace korvane::test {

// The open popup once it holds the keyboard; none while there is none, or while it is
// still waiting for its activation.
inline QWidget* popupHoldingTheKeyboard() {
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup || !popup->windowHandle() || QGuiApplication::focusWindow() != popup->windowHandle()) return nullptr;
    return popup;
}

// Closes every open popup, the innermost first, each once it holds the keyboard.
inline void closeOpenPopups() {
    while (QPointer<QWidget> popup = QApplication::activePopupWidget()) {
        runUntil([&] { return !popup || QApplication::activePopupWidget() != popup || popupHoldingTheKeyboard(); });
        if (popup && QApplication::activePopupWidget() == popup) popup->close();
    }
}

// A menu runs its own loop until it is closed: while one of these lives, each menu that
// opens is counted and closed from there, once it has the keyboard: at once, or the way
// `closing` closes it (with keys, as a user does).
class MenuCloser {
public:
    MenuCloser() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* menu = qobject_cast<QMenu*>(popupHoldingTheKeyboard())) {
                ++count;
                lastShape = menu->geometry();
                if (closing) {
                    const QPointer<QMenu> open = menu;
                    closing();
                    if (open && open->isVisible()) open->close();
                } else {
                    menu->close();
                }
            }
        });
        timer_.start(10);
    }

    int count = 0;
    QRect lastShape;  // where the last menu closed stood
    std::function<void()> closing;

private:
    QTimer timer_;
};

}  // namespace korvane::test
