#pragma once

// Opens a top-level window whole inside the screen it comes up on. A new window takes the
// size it asks for, centred on the primary screen; a frame saved earlier comes back where
// it was, on the screen that holds it (the primary one when no screen does any more).
// Either way the window, its smallest size included, is made smaller and moved only as
// far as the screen's free area (less its panels) asks, with room left for the title bar
// and border the window manager puts around it.
//
// Before the window is shown that frame is not known, so an allowance stands in for it.
// Once the window manager has framed the window, a window that still sticks out of the
// screen is brought inside; after that the window is where the user puts it.

#include <QByteArray>
#include <QMargins>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

namespace korvane::WindowFit {

// The title bar and border a window manager is taken to add while it has not said yet:
// a title bar as high as a comfortable line of the desktop's font, a thin border.
QMargins frameAllowance();

// Where a window's own area (without its frame) may lie on `screen`: the free area less `frame`.
QRect room(const QScreen& screen, const QMargins& frame = frameAllowance());

// `geometry` made no larger than `room` and moved only as far as it must to lie inside it.
QRect inside(const QRect& geometry, const QRect& room);

// Sizes and places `window` before it is first shown: `size`, or the `savedFrame` when one
// is given, and a smallest size of `smallest`, each bounded by the room on its screen; and
// keeps the window inside once the window manager's real frame is known.
void open(QWidget& window, const QSize& size, const QSize& smallest, const QByteArray& savedFrame);

}  // namespace korvane::WindowFit
