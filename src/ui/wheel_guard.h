#pragma once

// Combo boxes and spin boxes change by the mouse wheel only once the user has given them
// focus (a click or Tab); until then the wheel scrolls whatever holds them, so scrolling
// a page past a control never changes a setting. The kit style applies this to every
// such control of the application when it is polished.

class QWidget;

namespace korvane::WheelGuard {

// Puts `widget` under the rule when it is a combo box or a spin box; any other widget is
// left as it is. Calling it again changes nothing.
void guard(QWidget* widget);

}  // namespace korvane::WheelGuard
