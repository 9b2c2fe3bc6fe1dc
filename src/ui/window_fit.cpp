#include "ui/window_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "ui/type_scale.h"
#include "ui/window_manager.h"

namespace korvane::WindowFit {

namespace {

// Title bars of the common window managers run from about 24 to 40 pixels next to a
// 10-point font and grow with the desktop's font; borders are a few pixels or none.
constexpr double titleBarPoints = 36;
constexpr int borderPixels = 4;

bool framedNormally(const QWidget& window) {
    return !(window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

// The same place, give or take the rounding of a scaled desktop.
bool nearly(const QRect& one, const QRect& other) {
    constexpr int slack = 2;
    return std::abs(one.left() - other.left()) <= slack && std::abs(one.top() - other.top()) <= slack &&
           std::abs(one.width() - other.width()) <= slack && std::abs(one.height() - other.height()) <= slack;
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

// Brings the window inside its screen at the moments FitMoment picks. It only ever makes
// the window and its smallest size smaller, never larger: a frame thinner than the
// allowance leaves the window as it was placed.
class FrameWatch : public QObject {
public:
    static constexpr const char* name = "korvaneFrameWatch";
    explicit FrameWatch(QWidget& window) : QObject(&window), window_(window) {
        setObjectName(QLatin1String(name));
        window.installEventFilter(this);
    }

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
        if (!window_.isVisible() || window_.testAttribute(Qt::WA_DontShowOnScreen)) return;
        const QMargins frame = frameOf(window_);
        const QRect geometry = window_.geometry();
        // The toolkit learns of a new state and of the new place that goes with it one
        // after the other, in either order: the window manager's own word on the window is
        // what holds now, and a place the toolkit has not caught up with yet is no place to
        // fit (its news is on the way, and fits then).
        const auto normal = [this, &geometry]() -> std::optional<bool> {
            if (const std::optional<QRect> now = WindowManager::placeNow(window_); now && !nearly(*now, geometry)) {
                return std::nullopt;
            }
            const std::optional<bool> said = WindowManager::framedNormally(window_);
            return said ? *said : framedNormally(window_);
        };
        if (!moment_.due(geometry, frame, normal)) return;
        QScreen* screen = window_.screen();
        if (!screen) return;
        const QRect space = room(*screen, frame);
        window_.setMinimumSize(window_.minimumSize().boundedTo(space.size()));
        const QRect placed = inside(geometry, space);
        if (placed != geometry) window_.setGeometry(placed);
        moment_.fitted(placed, frame);
    }

    QWidget& window_;
    QPointer<QWindow> handle_;
    FitMoment moment_;
};

FrameWatch* watchOf(QWidget& window) {
    return dynamic_cast<FrameWatch*>(
        window.findChild<QObject*>(QLatin1String(FrameWatch::name), Qt::FindDirectChildrenOnly));
}

void watch(QWidget& window) {
    if (!watchOf(window)) new FrameWatch(window);
}

bool isFramedWindow(const QWidget& widget) {
    const Qt::WindowType type = widget.windowType();
    return widget.isWindow() && (type == Qt::Window || type == Qt::Dialog) &&
           !widget.windowFlags().testFlag(Qt::FramelessWindowHint);
}

// Sizes and places each ordinary window as it is shown, before the window manager maps it.
class ShowWatch : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The app showing a window, not the window system bringing a minimised one back.
        if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
            auto* window = static_cast<QWidget*>(watched);
            // A window `open` placed is watched already and kept where it was put.
            if (isFramedWindow(*window) && !watchOf(*window) && !window->testAttribute(Qt::WA_DontShowOnScreen) &&
                framedNormally(*window)) {
                fitShown(*window);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void fitShown(QWidget& window) {
        QScreen* screen = window.screen();
        if (!screen) return;
        const QRect space = room(*screen, expectedFrame(window));
        // Only a smallest size the screen cannot hold is lowered: any other stays the
        // layout's own.
        if (window.minimumWidth() > space.width() || window.minimumHeight() > space.height()) {
            window.setMinimumSize(window.minimumSize().boundedTo(space.size()));
        }
        // A window the app never placed is left to the window manager's placing: giving it
        // a place would take that away.
        if (window.testAttribute(Qt::WA_Moved)) {
            const QRect placed = inside(window.geometry(), space);
            if (placed != window.geometry()) window.setGeometry(placed);
        } else if (window.width() > space.width() || window.height() > space.height()) {
            window.resize(window.size().boundedTo(space.size()));
        }
        watch(window);
    }
};

}  // namespace

bool FitMoment::due(const QRect& geometry, const QMargins& frame, const std::function<std::optional<bool>()>& normal) {
    // No frame: the window manager has not framed the window (or never will).
    if (frame.isNull()) return false;
    if (frame_) {
        // Fitted already: only the frame changing under a window left where it was.
        if (frame == *frame_ || geometry != geometry_) return false;
        return normal().value_or(false);
    }
    const std::optional<bool> framedNormally = normal();
    // Not settled: the news that settles it is on the way and is read then.
    if (!framedNormally) return false;
    if (!*framedNormally) {
        maximised_ = geometry;
        return false;
    }
    return !maximised_ || geometry != *maximised_;
}

void FitMoment::fitted(const QRect& geometry, const QMargins& frame) {
    frame_ = frame;
    geometry_ = geometry;
    maximised_.reset();
}

QMargins frameAllowance() {
    return {borderPixels, TypeScale::atLeastPixels(titleBarPoints), borderPixels, borderPixels};
}

QRect room(const QScreen& screen, const QMargins& frame) {
    // A frame exactly as large as the free area is taken by some window managers (xfwm4,
    // mutter) for a window asking to be maximised; a pixel short of that keeps it normal.
    return screen.availableGeometry().marginsRemoved(frame).adjusted(0, 0, 0, -1);
}

QRect inside(const QRect& geometry, const QRect& room) {
    QRect placed(geometry.topLeft(), geometry.size().boundedTo(room.size()));
    placed.moveLeft(std::max(room.left(), std::min(placed.left(), room.left() + room.width() - placed.width())));
    placed.moveTop(std::max(room.top(), std::min(placed.top(), room.top() + room.height() - placed.height())));
    return placed;
}

QMargins expectedFrame(QWidget& window) {
    return WindowManager::frameExtents(window).value_or(frameAllowance());
}

void keepWindowsInside() {
    static ShowWatch* installed = nullptr;
    if (installed || !qApp) return;
    installed = new ShowWatch;
    installed->setParent(qApp);
    qApp->installEventFilter(installed);
}

void open(QWidget& window, const QSize& size, const QSize& smallest, const QByteArray& savedFrame) {
    watch(window);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        window.setMinimumSize(smallest);
        window.resize(size);
        if (!savedFrame.isEmpty()) window.restoreGeometry(savedFrame);
        return;
    }
    const QMargins frame = expectedFrame(window);
    QRect space = room(*screen, frame);
    window.setMinimumSize(smallest.boundedTo(space.size()));
    QRect centred(QPoint(), size.boundedTo(space.size()));
    centred.moveCenter(space.center());
    window.setGeometry(centred);
    // A maximised or full-screen frame is the window manager's to fit; its normal frame is
    // brought inside once the user restores it.
    if (savedFrame.isEmpty() || !window.restoreGeometry(savedFrame) || !framedNormally(window)) return;
    space = room(*screenOf(window.geometry()), frame);
    const QSize least = smallest.boundedTo(space.size());
    window.setMinimumSize(least);
    QRect restored = window.geometry();
    restored.setSize(restored.size().expandedTo(least));
    window.setGeometry(inside(restored, space));
}

}  // namespace korvane::WindowFit
