#pragma once

// Whether the user sees a control, or a part of one, whole: cut by no scrolling area or
// other widget around it, and not under a cover (a toast) while that is drawn. Measured
// from the widgets' places alone, so a key test judges the app by what is on the screen.

#include <QPoint>
#include <QRect>
#include <QWidget>
#include <Qt>

#include <vector>

namespace korvane::test {

// What of `shape` (in `widget`'s coordinates) the widgets around it let show.
inline QRect shownPart(const QWidget* widget, QRect shape) {
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
        shape &= QRect(widget->mapFrom(at, QPoint(0, 0)), at->size());
        if (at->isWindow()) break;
    }
    return shape;
}

inline QRect inWindow(const QWidget* widget, const QRect& shape) {
    return {widget->mapTo(widget->window(), shape.topLeft()), shape.size()};
}

// Whole inside every widget around it, and clear of the cover when one is shown.
inline bool wholeInSight(const QWidget* widget, const QRect& shape, const QWidget* cover = nullptr) {
    if (shownPart(widget, shape) != shape) return false;
    return !cover || !cover->isVisible() || !inWindow(widget, shape).intersects(inWindow(cover, cover->rect()));
}

inline bool wholeInSight(const QWidget* widget) {
    return wholeInSight(widget, widget->rect());
}

// A key as the user presses it, named for the trace of the case that fails.
struct Key {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// The keys a button presses on: Space whatever the modifiers, and Select.
inline const std::vector<Key>& pressingKeys() {
    static const std::vector<Key> keys = {
        {"Space", Qt::Key_Space},
        {"Shift+Space", Qt::Key_Space, Qt::ShiftModifier},
        {"Ctrl+Space", Qt::Key_Space, Qt::ControlModifier},
        {"Alt+Space", Qt::Key_Space, Qt::AltModifier},
        {"Meta+Space", Qt::Key_Space, Qt::MetaModifier},
        {"Ctrl+Alt+Space", Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier},
        {"Shift+Alt+Space", Qt::Key_Space, Qt::ShiftModifier | Qt::AltModifier},
        {"Shift+Meta+Space", Qt::Key_Space, Qt::ShiftModifier | Qt::MetaModifier},
        {"Select", Qt::Key_Select},
    };
    return keys;
}

}  // namespace korvane::test
