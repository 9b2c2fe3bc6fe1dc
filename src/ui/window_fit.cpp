#include "ui/window_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <optional>

#include "ui/type_scale.h"

namespace korvane::WindowFit {

namespace {

// Title bars of the common window managers run from about 24 to 40 pixels next to a
// 10-point font and grow with the desktop's font; borders are a few pixels or none.
constexpr double titleBarPoints = 36;
constexpr int borderPixels = 4;

bool framedNormally(const QWidget& window) {
    return !(window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

// The screen a window whose own area is `geometry` comes up on: the one holding its
// centre, else the one it overlaps most, else the primary screen.
QScreen* screenOf(const QRect& geometry) {
    if (QScreen* screen = QGuiApplication::screenAt(geometry.center())) return screen;
    QScreen* best = nullptr;
    qint64 bestArea = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->geometry().intersected(geometry);
        const qint64 area = qint64(common.width()) * common.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best ? best : QGuiApplication::primaryScreen();
}

// Asked of the window system each time: the widget's own copy is brought up to date only
// when the window moves, and framing a window need not move it.
QMargins frameOf(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// Brings the window inside its screen whenever the frame the window manager draws around
// it changes: once when it first frames the window, and again only if the frame itself
// changes. A move or resize of the user's keeps the frame as it was and is left alone.
// It only ever makes the window and its smallest size smaller, never larger: a frame
// thinner than the allowance leaves the window as it was placed.
class FrameWatch : public QObject {
public:
    explicit FrameWatch(QWidget& window) : QObject(&window), window_(window) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_) {
            switch (event->type()) {
                case QEvent::Show:
                    watchHandle();
                    refit();
                    break;
                case QEvent::Move:
                case QEvent::Resize:
                case QEvent::WindowStateChange:
                    refit();
                    break;
                default:
                    break;
            }
        } else if (watched == handle_ && event->type() == QEvent::Expose) {
            // A window manager that keeps the window where it asked to be frames it without
            // moving it; the window is exposed once framed.
            refit();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void watchHandle() {
        QWindow* handle = window_.windowHandle();
        if (!handle || handle == handle_) return;
        handle_ = handle;
        handle->installEventFilter(this);
    }

    void refit() {
        // A window drawn only into pictures is on no screen to fit.
        if (!window_.isVisible() || window_.testAttribute(Qt::WA_DontShowOnScreen) || !framedNormally(window_)) return;
        const QMargins frame = frameOf(window_);
        // No frame yet: the window manager has not framed the window (or never will).
        if (frame.isNull() || frame == fitted_) return;
        fitted_ = frame;
        QScreen* screen = window_.screen();
        if (!screen) return;
        const QRect space = room(*screen, frame);
        window_.setMinimumSize(window_.minimumSize().boundedTo(space.size()));
        const QRect placed = inside(window_.geometry(), space);
        if (placed != window_.geometry()) window_.setGeometry(placed);
    }

    QWidget& window_;
    QPointer<QWindow> handle_;
    std::optional<QMargins> fitted_;
};

}  // namespace

QMargins frameAllowance() {
    return {borderPixels, TypeScale::atLeastPixels(titleBarPoints), borderPixels, borderPixels};
}

QRect room(const QScreen& screen, const QMargins& frame) {
    return screen.availableGeometry().marginsRemoved(frame);
}

QRect inside(const QRect& geometry, const QRect& room) {
    QRect placed(geometry.topLeft(), geometry.size().boundedTo(room.size()));
    placed.moveLeft(std::max(room.left(), std::min(placed.left(), room.left() + room.width() - placed.width())));
    placed.moveTop(std::max(room.top(), std::min(placed.top(), room.top() + room.height() - placed.height())));
    return placed;
}

void open(QWidget& window, const QSize& size, const QSize& smallest, const QByteArray& savedFrame) {
    new FrameWatch(window);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        window.setMinimumSize(smallest);
        window.resize(size);
        if (!savedFrame.isEmpty()) window.restoreGeometry(savedFrame);
        return;
    }
    QRect space = room(*screen);
    window.setMinimumSize(smallest.boundedTo(space.size()));
    QRect centred(QPoint(), size.boundedTo(space.size()));
    centred.moveCenter(space.center());
    window.setGeometry(centred);
    // A maximised or full-screen frame is the window manager's to fit; its normal frame is
    // brought inside once the user restores it.
    if (savedFrame.isEmpty() || !window.restoreGeometry(savedFrame) || !framedNormally(window)) return;
    space = room(*screenOf(window.geometry()));
    const QSize least = smallest.boundedTo(space.size());
    window.setMinimumSize(least);
    QRect restored = window.geometry();
    restored.setSize(restored.size().expandedTo(least));
    window.setGeometry(inside(restored, space));
}

}  // namespace korvane::WindowFit
