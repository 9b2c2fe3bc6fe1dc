#pragma once

// The Explorer window: made on first use around the Explorer's view, brought to the front
// on every request, and released when the user closes it (the Explorer's model lives on
// in the main model, so the next window shows the same state). Its frame is kept under
// "KorvaneExplorer".

#include <QMainWindow>
#include <QPointer>

namespace korvane {

class ExplorerAccess;
class Settings;

class ExplorerWindow {
public:
    static void show(ExplorerAccess& explorer, Settings& settings);
    // The window exists, is shown, not minimised, and the window system draws it.
    static bool isOnScreen();
    static QMainWindow* window() { return window_.data(); }

private:
    static QPointer<QMainWindow> window_;
};

}  // namespace korvane
