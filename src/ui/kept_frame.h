#pragma once

// The windows whose frame the app keeps: saved as the user moves and sizes them, so that
// they open there again (the Explorer under "KorvaneExplorer", the pinned panel under
// "KorvanePinned"). Each is marked as its frame starts being kept, by the code that keeps
// it, so that what the app does for a frame about to be saved (a quit first taking in
// what the window manager last did) is done for these windows alone. The app's other
// windows are no concern of it: least of all the tray icon's, which the tray holds at a
// place the toolkit never hears of.

class QWidget;

namespace korvane::KeptFrame {

void mark(QWidget& window);
bool isKept(const QWidget& window);

// Whether every window whose frame is kept, shown and not minimised, stands as the window
// server has it now: maximised or not as the server says and, when not, at the server's
// place and size. Where the server cannot be asked (no X11), a window counts as it is.
bool asOnTheScreen();

}  // namespace korvane::KeptFrame
