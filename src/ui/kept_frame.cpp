#include "ui/kept_frame.h"

#include <QVariant>
#include <QWidget>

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

}  // namespace korvane::KeptFrame
