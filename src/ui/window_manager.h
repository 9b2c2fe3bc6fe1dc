#pragma once

// What the app asks of and reads from an X11 window manager through the freedesktop
// window-manager hints. Where there is no X11 window manager to ask (Wayland, the
// offscreen platform, a bare X server) nothing is asked and nothing is known.

#include <QMargins>
#include <QRect>

#include <optional>

class QWidget;

namespace korvane::WindowManager {

// Puts `window` on every workspace. Called as the window is about to be mapped, it asks
// the way a manager reads while taking a window on (the desktop 0xFFFFFFFF and the sticky
// state on the window); once the window is mapped it asks the running manager again with
// the messages a pager sends, which every manager that follows the hints obeys.
void showOnEveryWorkspace(QWidget& window);

// Whether a window manager runs now: one that died may have left its hints behind. None
// where it cannot be asked.
std::optional<bool> managerRunning();

// The title bar and border the window manager will draw around `window`, asked of it
// before the window is mapped (the window gets its native window for that); a window it
// has framed, or answered for, before is not asked again. None when no manager runs, when
// it cannot say, or when it does not answer within a moment: a manager that once did not
// answer is not asked again while it runs, so no window waits on it twice.
std::optional<QMargins> frameExtents(QWidget& window);

// The title bar and border the window manager says it drew around `window` this moment,
// read without asking it anything. None where it has not said or cannot be asked.
std::optional<QMargins> frameNow(const QWidget& window);

// Whether the window manager has put `window` inside a window of its own this moment, as
// a manager that draws a frame around it does before it maps it. None where it cannot be
// asked.
std::optional<bool> inManagersWindow(const QWidget& window);

// Whether the window manager shows `window` in its normal frame now, as its state on the
// window says this moment: not maximised either way, not full screen, not minimised.
// None where it cannot be asked.
std::optional<bool> framedNormally(const QWidget& window);

// Where `window`'s own area is on the screen this moment, as the X server has it (the
// toolkit hears of a change a moment later). None where it cannot be asked.
std::optional<QRect> placeNow(const QWidget& window);

// Whether the pointer's first button is held down this moment, as the X server has it: a
// window manager may take a release for itself, leaving the toolkit to think the button
// still held. None where it cannot be asked.
std::optional<bool> primaryButtonHeld();

}  // namespace korvane::WindowManager
