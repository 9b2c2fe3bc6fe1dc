#pragma once

class QWidget;

namespace korvane {

// Scrolls the scrolling area that holds the widget, once the layouts have taken in what was
// just added, so the whole widget is in view: a panel the user opens below the visible part
// shows without a search for it. A widget taller than the view shows its top.
void revealWhenLaidOut(QWidget* widget);

// Scrolls every scrolling area around the widget, the innermost first, the least that
// brings the widget and `margin` around it whole into view, now; what is taller or wider
// than a view shows from its top and leading edge.
void showWhole(QWidget* widget, int margin);

}  // namespace korvane
