#include "app/popover_host.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#include "app/app_model.h"
#include "popover/pinned_panel.h"
#include "popover/popover_view.h"
#include "ui/window_fit.h"

namespace korvane {

PopoverHost::PopoverHost(AppModel& model, bool asPopup, QWidget* parent)
    : QWidget(parent, asPopup ? popupFlags : Qt::Window), model_(model) {
    setObjectName(QStringLiteral("popover"));
    setWindowTitle(QStringLiteral("Korvane"));
    // `standInSize` reads the screen, so the framed window may come out smaller than the popup's
    // fixed size.
    setFixedSize(asPopup ? QSize(PopoverView::pixelWidth(), PopoverView::windowHeight()) : standInSize());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("popoverContent"));
    layout->addWidget(content_);
    auto* contentLayout = new QVBoxLayout(content_);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    view_ = new PopoverView(model_, PopoverTab::clean, false, content_);
    contentLayout->addWidget(view_);
}

QPoint PopoverHost::placement(const QRect& anchor, const QPoint& cursor, const QSize& size, const QRect& available) {
    QPoint origin;
    if (anchor.isValid() && !anchor.isEmpty()) {
        origin = QPoint(anchor.center().x() - size.width() / 2, anchor.bottom() + 1);
        // For example, with an anchor whose bottom is 30, a height of 500 and a free area ending
        // at 1050, the origin stays at 31. If the popup would run past the bottom, it flips to end
        // just above the anchor.
        if (origin.y() + size.height() > available.bottom()) origin.setY(anchor.top() - size.height());
    } else {
        origin = QPoint(cursor.x() - size.width() / 2, cursor.y());
        // With no anchor the popup hangs from the cursor, or ends at it when there is no room
        // below.
        if (origin.y() + size.height() > available.bottom()) origin.setY(cursor.y() - size.height());
    }
    // The `std::max` keeps the range valid when the popup is wider than the free area, so the left
    // edge wins. For a free area of 0 to 1919 and a width of 400, x is held within 0 to 1520.
    origin.setX(
        std::clamp(origin.x(), available.left(), std::max(available.left(), available.right() - size.width() + 1)));
    origin.setY(
        std::clamp(origin.y(), available.top(), std::max(available.top(), available.bottom() - size.height() + 1)));
    return origin;
}

QSize PopoverHost::standInSize() {
    const QSize size(PopoverView::pixelWidth(), PopoverView::windowHeight());
    // A hidden window has no screen of its own yet, so the primary screen sizes it.
    QScreen* screen = isVisible() ? this->screen() : QGuiApplication::primaryScreen();
    return screen ? WindowFit::sizeInRoom(*this, *screen, size) : size;
}

void PopoverHost::becomePopup() {
    if (isPopup()) return;
    hide();
    setWindowState(Qt::WindowNoState);
    // Dropping the native window makes `setWindowFlags` create a fresh one, free of the window
    // manager's frame and state.
    destroy();
    setWindowFlags(popupFlags);
}

void PopoverHost::open(const QRect& anchor) {
    if (PinnedPanel::isPinned()) {
        QWidget* panel = PinnedPanel::panel();
        panel->raise();
        panel->activateWindow();
        return;
    }
    if (!isPopup()) {
        setFixedSize(standInSize());
        if (isMinimized()) showNormal();
        show();
        raise();
        activateWindow();
        return;
    }
    const QPoint cursor = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(anchor.isValid() ? anchor.center() : cursor);
    if (!screen) screen = QGuiApplication::primaryScreen();
    // When no screen is known, a fixed area is used instead, so the clamping still has bounds.
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    // The height rule is read each time: the screen may have changed.
    setFixedSize(PopoverView::pixelWidth(), PopoverView::windowHeight());
    move(placement(anchor, cursor, size(), available));
    show();
    raise();
    activateWindow();
}

}  // namespace korvane
