#pragma once

// Where a widget, or a part of one (a row of a list in its viewport), stands for the user:
// whole in sight or not, and how to bring it there through every scrolling area around it.
//
// A shape is whole in sight when every widget around it up to its window holds it, and
// nothing drawn over it (a toast floating over a page) hides any of it. A shape longer
// than the most its surroundings can show in a direction is in sight when it fills all of
// that; one wider than that (a row wider than its list), from its leading edge: its left,
// or its right in a right-to-left layout, where a row starts with what it is.

#include <QRect>

class QWidget;

namespace korvane {

// Scrolls the scrolling area that holds the widget, once the layouts have taken in what was
// just added, so the whole widget is in view: a panel the user opens below the visible part
// shows without a search for it. A widget taller than the view shows its top.
void revealWhenLaidOut(QWidget* widget);

// Whether `shape` (in `widget`'s coordinates) stands whole in sight; a hidden widget has
// nothing to show and counts as in sight.
bool inSight(const QWidget* widget, const QRect& shape);

// Whether `shape` is no longer in a direction than the most its surroundings can show.
bool fitsInSight(const QWidget* widget, const QRect& shape);

// Scrolls every scrolling area around the widget, the innermost first, the least that
// brings `shape` and `margin` around it whole into sight, clear of what is drawn over it;
// what is longer than the room shows from its leading edge, without the margin. Whether
// anything moved. Done again, it moves nothing.
bool bringIntoSight(QWidget* widget, const QRect& shape, int margin);

// The same for the whole widget.
bool showWhole(QWidget* widget, int margin);

// Where `shape` would move to clear what is drawn over it inside `viewport`: how far the
// content must scroll down (negative: up) for it to stand clear, 0 when it is clear or
// cannot be.
int shiftClearOfCovers(const QWidget* viewport, const QRect& shape);

}  // namespace korvane
