#pragma once

// Where a widget, or a part of one (a row of a list in its viewport), stands for the user:
// whole in sight or not, and how to bring it there through every scrolling area around it.
//
// A shape is whole in sight when every widget around it up to its window holds it, and
// nothing drawn over it (a toast floating over a page, for as long as it is drawn: also
// as it slides away, letting the pointer through) hides any of it. A shape cut at a
// scrolling area's edge is out of sight, however much of it shows. A shape longer than
// the most its surroundings can show in a direction is in sight when it fills all of
// that; one wider than that (a row wider than its list), from its leading edge: its left,
// or its right in a right-to-left layout, where a row starts with what it is.
//
// Bringing a shape into sight keeps it clear of what is drawn over it: a scrolling area
// whose foot a cover hides scrolls on past its end while the cover is there
// (scroll_room.h), so nothing at the end of its content stays under it.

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
// brings `shape` and `margin` around it whole into sight, clear of what is drawn over it,
// past an area's end where a cover over its foot asks it; what is longer than the room
// shows from its leading edge, without the margin. Whether anything moved. Done again, it
// moves nothing.
bool bringIntoSight(QWidget* widget, const QRect& shape, int margin);

// The same for the whole widget.
bool showWhole(QWidget* widget, int margin);

// Where `shape` would move to clear what is drawn over it inside `viewport`: how far the
// content must scroll down (negative: up) for it to stand clear, 0 when it is clear or
// cannot be; and the cover over the viewport's foot it goes up to clear, if one is.
struct CoverShift {
    int shift = 0;
    QWidget* foot = nullptr;
};
CoverShift shiftClearOfCovers(const QWidget* viewport, const QRect& shape);

}  // namespace korvane
