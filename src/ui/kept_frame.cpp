#include "ui/kept_frame.h"

#include <QApplication>
#include <QRect>
#include <QVariant>
#include <QWidget>

#include <cstdlib>
#include <optional>

#include "ui/window_manager.h"

namespace korvane::KeptFrame {

namespace {

// Starts with "_": a mark of the app's own, which says nothing of what the window stands
// for (see ViewPlace).
constexpr char keptMark[] = "_korvaneKeptFrame";

}  // namespace

void mark(QWidget& window) {
    window.setProperty(keptMark, true);
}

bool isKept(const QWidget& window) {
    return window.property(keptMark).toBool();
}

bool asOnTheScreen() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!isKept(*window) || !window->isVisible() || window->isMinimized()) continue;
        const bool normal = !(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
        const std::optional<bool> normalNow = WindowManager::framedNormally(*window);
        if (normalNow && *normalNow != normal) return false;
        // The server's place is counted in device pixels; a scaled desktop rounds it.
        const std::optional<QRect> placeNow = WindowManager::placeNow(*window);
        const QRect place = window->geometry();
        const auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
        if (normal && normalNow == true && placeNow &&
            !(near(placeNow->x(), place.x()) && near(placeNow->y(), place.y()) &&
              near(placeNow->width(), place.width()) && near(placeNow->height(), place.height())))
            return false;
    }
    return true;
}

}  // namespace korvane::KeptFrame
