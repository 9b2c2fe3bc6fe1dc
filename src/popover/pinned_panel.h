#pragma once

// The pinned popover: a floating tool window that stays on top of other windows, on
// every desktop, until the user unpins it, presses Esc or closes it through the window
// manager. It holds its own PopoverView (built anew after each close), remembers under
// "popoverPinned" whether it is pinned so the next start brings it back, keeps its place
// and size under "KorvanePinned", and steps behind a password or confirmation prompt that
// the app brings up. The panel and the tray's popup never show at once.

#include <QRect>
#include <QSize>

#include <functional>

class QWidget;

namespace korvane {

class AppModel;
class PopoverView;

class PinnedPanel {
public:
    static constexpr const char* pinnedKey = "popoverPinned";
    static constexpr const char* frameName = "KorvanePinned";

    // The panel exists and is on screen.
    static bool isPinned();
    static void show(AppModel& model);
    // Closes and drops the panel (its view state with it); "popoverPinned" becomes false
    // whether or not a panel was open.
    static void close();
    // At start: shows the panel when "popoverPinned" is true.
    static void restore(AppModel& model);
    // Whether restore brings the panel back, known before any window is shown.
    static bool restores(const AppModel& model);
    // Around a prompt the app brings up: the popover closes and the panel drops to the
    // normal level behind the prompt, then comes back on top, unless it was closed in
    // between. The tray's popup stays closed; the window that stands in for a missing
    // tray comes back as it was, showing the outcome. While prompts overlap, everything
    // comes back when the last one ends.
    static void stepAside();
    static void stepBack();
    // Closes the popover: the tray's popup, or the window standing in for a missing tray.
    static void closeMenuBarWindow();

    static QWidget* panel();
    static PopoverView* view();
    // Whether the panel is on the floating level now.
    static bool isFloating();
    // The first place of a panel of `size` on a screen whose free area is `available`:
    // 16 points from the right edge and 8 below the top. When that would cover the tray
    // icon at `icon`, the panel goes 8 points below the icon, else 8 points to its left,
    // whichever stays on the screen first.
    static QRect firstFrame(QSize size, QRect available, QRect icon = {});
    // Where the tray icon is now (an empty rectangle when there is none or the tray does
    // not say), for the panel's first place.
    static void setTrayIconPlace(std::function<QRect()> place);
};

}  // namespace korvane
