#pragma once

class QWidget;

namespace korvane {

// Scrolls the scrolling area that holds the widget, once the layouts have taken in what was
// just added, so the whole widget is in view: a panel the user opens below the visible part
// shows without a search for it. A widget taller than the view shows its top.
void revealWhenLaidOut(QWidget* widget);

}  // namespace korvane
