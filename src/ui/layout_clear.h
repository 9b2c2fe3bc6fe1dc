#pragma once

class QLayout;

namespace korvane {

// Removes every item of the layout, nested layouts included. The widgets are hidden at
// once and deleted at the next turn of the event loop, so a widget whose own signal led
// here is still alive when that signal's handler returns.
void clearLayout(QLayout* layout);

}  // namespace korvane
