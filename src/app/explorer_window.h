#pragma once

// The Explorer window: made on first use around the Explorer's view, brought to the front
// on every request, and released when the user closes it (the Explorer's model lives on
// in the main model, so the next window shows the same state). Its frame is kept under
// "KorvaneExplorer" as the user changes it.

#include <QMainWindow>
#include <QPointer>

#include <functional>

namespace korvane {

class ExplorerAccess;
class Settings;

class ExplorerWindow {
public:
    static void show(ExplorerAccess& explorer, Settings& settings);
    // The window exists, is shown and is not minimised.
    static bool isOnScreen();
    static QMainWindow* window() { return window_.data(); }

    // Whether a window counts as on screen for live updates: shown and not minimised. A
    // window beside or partly behind another is still one the user reads, so being the
    // active window does not enter into it; X11 and Wayland do not say whether a window
    // is covered whole.
    static bool countsAsOnScreen(const QWidget& window);
    // Keeps the window's frame saved under `name` a moment after it last moved, resized,
    // or changed its state, so a logout or a crash keeps it as well as closing does (only
    // once the frame is the user's, not while the app and the window manager are still
    // opening it: see WindowFit::settled); and
    // calls `activated` (when given) each time the window becomes the active one.
    static void keepFrameSaved(QWidget& window, Settings& settings, const QString& name,
                               std::function<void()> activated = {});
    static constexpr int frameSaveDelayMs = 500;

private:
    static QPointer<QMainWindow> window_;
};

}  // namespace korvane
