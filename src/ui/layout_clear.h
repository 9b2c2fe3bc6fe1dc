#pragma once

#include <functional>

class QLayout;

namespace korvane {

// Removes every item of the layout, nested layouts included. The widgets leave the view at
// once and are deleted at the next turn of the event loop, so a widget whose own signal
// led here is still alive when that signal's handler returns.
void clearLayout(QLayout* layout);

// Clears the layout and lets `fill` add the new contents, which are shown at once, keeping
// the user's place in them (ViewPlace: the focused control, inner scroll positions, the Tab
// order). Every view that builds its controls anew on a change goes through here. While
// that goes on, Qt lays the widget out each time one of its parts is hidden or shown;
// the widget keeps at least the height it had through all of it, and only afterwards takes
// the height of what it now holds, in one step. A widget that shrank for one of those
// moments would make a scrolling area around it, scrolled to its end, scroll back.
// `release`, when given, runs first: it takes out of the old contents the widgets that
// `fill` puts back, which clearing would delete.
void refillLayout(QLayout* layout, const std::function<void()>& fill, const std::function<void()>& release = nullptr);

}  // namespace korvane
