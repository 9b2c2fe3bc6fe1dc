#pragma once

#include <functional>

class QLayout;

namespace korvane {

// Removes every item of the layout, nested layouts included. The widgets are hidden at
// once and deleted at the next turn of the event loop, so a widget whose own signal led
// here is still alive when that signal's handler returns.
void clearLayout(QLayout* layout);

// Clears the layout and lets `fill` add the new contents, which are shown at once. While
// that goes on, Qt lays the widget out each time one of its parts is hidden or shown;
// the widget keeps at least the height it had through all of it, and only afterwards takes
// the height of what it now holds, in one step. A widget that shrank for one of those
// moments would make a scrolling area around it, scrolled to its end, scroll back.
void refillLayout(QLayout* layout, const std::function<void()>& fill);

}  // namespace korvane
