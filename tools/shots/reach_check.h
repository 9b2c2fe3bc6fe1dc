#pragma once

// What a window's pictures cannot show by themselves: whether everything the window lays
// out can be seen. Run on a shown window at the size it is drawn with, it names
//   - a page's bar of commands (a BottomBar, a TrashBar, the space map's path bar) that
//     is not whole inside the window: cut by the window's edge, or by anything around it,
//     a scrolling area included, since a bar that scrolls away is out of reach;
//   - a visible widget cut by something around it that cannot scroll it into view: a
//     plain widget, a scrolling area whose bar that way is turned off, or one whose range
//     ends before the widget does;
//   - a wrapped text given less height than its lines take, so its last lines are cut;
//   - a widget a layout gives less height than it needs at its width (its least size
//     or size hint, a text's lines at that width), so what it holds overlaps or is cut
//     however whole it stands, a largest height below that need included: only the
//     innermost of those squeezed is named, where the overlap shows. Not named: what its
//     owner places by hand (a field's buttons, a viewport), a scrolling area and its own
//     parts (a list's header), a widget that lets itself be squeezed (an Ignored
//     policy), one whose hint is not about what it shows (a progress bar without its
//     text), a text's lines past its line limit, a stack's pages not shown;
//   - a scrolling area holding a page's content that scrolls sideways, unless the caller
//     allows it (a screen too small for the pages at its font, where what scrolls
//     sideways must still be within reach).
// Each problem is one line naming the widget, what cuts it and by how many pixels. A
// widget cut inside another one already named is not named again.

#include <QStringList>

class QWidget;

namespace korvane::shots {

enum class Sideways { forbidden, allowed };

QStringList reachProblems(const QWidget& window, Sideways sideways = Sideways::forbidden);

// The squeezed widgets alone, among `within` and what it holds (a page of a window).
QStringList squeezeProblems(const QWidget& within);

}  // namespace korvane::shots
