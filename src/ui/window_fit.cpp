#include "ui/window_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

#include "ui/type_scale.h"
#include "ui/window_manager.h"

namespace korvane::WindowFit {

namespace {

// Title bars of the common window managers run from about 24 to 40 pixels next to a
// 10-point font and grow with the desktop's font; borders are a few pixels or none.
constexpr double titleBarPoints = 36;
constexpr int borderPixels = 4;

// Where `sizeInRoom` keeps the size a window asked for.
constexpr const char* askedSizeName = "korvaneAskedSize";

// The frame a running window manager last drew around one of the app's windows in its
// normal frame: the next window it does not say it will frame is taken to get the same.
std::optional<QMargins>& frameSeen() {
    static std::optional<QMargins> seen;
    return seen;
}

// What a window is taken to get for a frame before it is shown, and whether that is a
// guess about a manager that runs.
struct Expected {
    QMargins frame;
    bool guessed = false;
};

Expected expected(QWidget& window) {
    if (const std::optional<QMargins> said = WindowManager::frameExtents(window)) return {*said, false};
    // With no manager to frame the window there is none to maximise it by itself either.
    if (WindowManager::managerRunning() != true) return {frameAllowance(), false};
    return {frameSeen().value_or(unknownFrameMargin()), true};
}

// Whether `space` holds less than a window of `size` and `smallest` asks for.
bool cuts(const QRect& space, const QSize& size, const QSize& smallest) {
    return size.width() > space.width() || size.height() > space.height() || smallest.width() > space.width() ||
           smallest.height() > space.height();
}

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
// when the window moves, and framing a window need not move it. Where the window manager
// has not said yet, the toolkit works the frame out from the windows around the window,
// which while the manager is still taking it on can come out as no frame at all: a side
// less than nothing is that.
QMargins frameOf(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    const QMargins frame = handle ? handle->frameMargins() : QMargins();
    return frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0 ? QMargins() : frame;
}

// Brings the window inside its screen at the moments FitMoment picks. It makes the window
// and its smallest size smaller, never larger, but at the first fit: a window that the
// room under a guessed frame made smaller or moved grows back to the size it opened for
// (and a saved frame goes back to its place), as far as the room with its real frame
// allows; one the manager restored from a maximise of its own keeps the frame it was
// restored to, as far as the manager maps that frame normally again (`firstFit`). A frame
// thinner than the allowance otherwise leaves the window as it was placed.
class FrameWatch : public QObject {
public:
    static constexpr const char* name = "korvaneFrameWatch";
    FrameWatch(QWidget& window, std::optional<Opening> opening)
        : QObject(&window), window_(window), opening_(std::move(opening)) {
        setObjectName(QLatin1String(name));
        window.installEventFilter(this);
    }

    bool settled() const { return settled_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_) {
            switch (event->type()) {
                case QEvent::Show:
                    // No manager to frame it: nothing will, and what the window is now is
                    // as the user will have it.
                    if (WindowManager::managerRunning() != true) settled_ = true;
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
        // A manager that draws no frame at all (a tiling one) leaves nothing to fit: the
        // window is as that manager will have it, and what the user makes of it from now on
        // is worth keeping. Some say so; others say nothing and map the window as it is,
        // where a manager that frames it puts it inside a window of its own first.
        if (frame.isNull() && !settled_ && framesNothing() && normal().value_or(false)) settled_ = true;
        if (!moment_.due(geometry, frame, normal)) return;
        QScreen* screen = window_.screen();
        if (!screen) return;
        // The manager's own word on the frame, where it gives one, over the toolkit's
        // reckoning, which can lag behind it.
        const QMargins drawn = WindowManager::frameNow(window_).value_or(frame);
        const QRect space = room(*screen, drawn);
        const bool first = opening_ && moment_.first() && !opening_->openedOutOfNormalFrame;
        const bool restored = moment_.seenOutOfNormalFrame();
        QRect placed;
        if (first && growsBack(*opening_, restored)) {
            const QSize least = opening_->smallest.expandedTo(window_.minimumSize()).boundedTo(space.size());
            placed = firstFit(geometry, *opening_, restored, least, screen->availableGeometry(), drawn);
            // A window of one size only stays so, at the size it grows to.
            if (window_.minimumSize() == window_.maximumSize()) {
                window_.setFixedSize(placed.size());
            } else {
                window_.setMinimumSize(least);
            }
        } else {
            const QSize least = window_.minimumSize().boundedTo(space.size());
            window_.setMinimumSize(least);
            placed = first ? firstFit(geometry, *opening_, restored, least, screen->availableGeometry(), drawn)
                           : inside(geometry, space);
        }
        if (placed != geometry) window_.setGeometry(placed);
        moment_.fitted(placed, frame);
        frameSeen() = drawn;
        settled_ = true;
    }

    // Whether the manager says it draws no frame around the window, or says nothing and has
    // mapped it without a window of its own around it.
    bool framesNothing() const {
        const std::optional<QMargins> said = WindowManager::frameNow(window_);
        if (said) return *said == QMargins();
        const QWindow* handle = window_.windowHandle();
        return handle && handle->isExposed() && WindowManager::inManagersWindow(window_) == false;
    }

    QWidget& window_;
    std::optional<Opening> opening_;
    QPointer<QWindow> handle_;
    FitMoment moment_;
    bool settled_ = false;
};

FrameWatch* watchOf(const QWidget& window) {
    return dynamic_cast<FrameWatch*>(
        window.findChild<QObject*>(QLatin1String(FrameWatch::name), Qt::FindDirectChildrenOnly));
}

// Keeps `window` inside its screen from now on; `opening` says how it was opened, where
// that is known.
void watch(QWidget& window, std::optional<Opening> opening = std::nullopt) {
    if (!watchOf(window)) new FrameWatch(window, std::move(opening));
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
        const Expected frame = expected(window);
        const QRect space = room(*screen, frame.frame);
        // A window that sized itself to the room under a guessed frame opens for the size
        // it asked for before that.
        const QSize asked = window.property(askedSizeName).toSize().expandedTo(window.size());
        Opening opening{asked, window.minimumSize(), std::nullopt, frame.guessed};
        opening.heldBack = cuts(space, opening.size, opening.smallest);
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
        watch(window, opening);
    }
};

}  // namespace

bool growsBack(const Opening& opening, bool restoredFromItsOwnMaximise) {
    return opening.guessedFrame && opening.heldBack && !opening.openedOutOfNormalFrame && !restoredFromItsOwnMaximise;
}

QRect firstFit(const QRect& geometry, const Opening& opening, bool restoredFromItsOwnMaximise, const QSize& least,
               const QRect& available, const QMargins& frame) {
    const QRect space = room(available, frame);
    QRect from(geometry.topLeft(), geometry.size().expandedTo(least));
    if (growsBack(opening, restoredFromItsOwnMaximise)) {
        if (opening.place) from.moveTopLeft(*opening.place);
        return grownInside(from, opening.size, space);
    }
    if (!restoredFromItsOwnMaximise) return inside(from, space);
    // Frames are counted whole, title bar and border included, as the manager counts them;
    // a pixel off each way leaves the rounding of a scaled desktop on the safe side.
    const QSize border(frame.left() + frame.right(), frame.top() + frame.bottom());
    const qint64 share = qint64(available.width()) * available.height() * mappedNormallyFifths / 5;
    const QSize framed = from.size() + border;
    const QSize smallest = (least + border).expandedTo(QSize(1, 1));
    if (qint64(framed.width()) * framed.height() > share) {
        const double scale = std::sqrt(double(share) / (double(framed.width()) * framed.height()));
        // Where the least size leaves no room for the proportions, the other side gives way.
        int width = std::max(smallest.width(), int(framed.width() * scale) - 1);
        const int height =
            std::max(smallest.height(), std::min(int(framed.height() * scale) - 1, int(share / width) - 1));
        width = std::max(smallest.width(), std::min(width, int(share / height) - 1));
        from.setSize(QSize(width, height) - border);
    }
    return inside(from, space);
}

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

QMargins unknownFrameMargin() {
    return {2 * borderPixels, TypeScale::atLeastPixels(2 * titleBarPoints), 2 * borderPixels, 2 * borderPixels};
}

QRect room(const QScreen& screen, const QMargins& frame) {
    return room(screen.availableGeometry(), frame);
}

QRect room(const QRect& available, const QMargins& frame) {
    // A frame exactly as large as the free area, either way, is taken by some window
    // managers (xfwm4, mutter, kwin) for a window asking to be maximised that way; a pixel
    // short of that keeps it normal.
    return available.marginsRemoved(frame).adjusted(0, 0, -1, -1);
}

QRect inside(const QRect& geometry, const QRect& room) {
    QRect placed(geometry.topLeft(), geometry.size().boundedTo(room.size()));
    placed.moveLeft(std::max(room.left(), std::min(placed.left(), room.left() + room.width() - placed.width())));
    placed.moveTop(std::max(room.top(), std::min(placed.top(), room.top() + room.height() - placed.height())));
    return placed;
}

QRect grownInside(const QRect& geometry, const QSize& wanted, const QRect& room) {
    const QRect grown(geometry.topLeft(), geometry.size().expandedTo(wanted.boundedTo(room.size())));
    return inside(grown, room);
}

QMargins expectedFrame(QWidget& window) {
    return expected(window).frame;
}

QSize sizeInRoom(QWidget& window, const QScreen& screen, const QSize& size) {
    window.setProperty(askedSizeName, size);
    return size.boundedTo(room(screen, expected(window).frame).size());
}

bool settled(const QWidget& window) {
    const FrameWatch* watch = watchOf(window);
    return !watch || watch->settled();
}

void keepWindowsInside() {
    static ShowWatch* installed = nullptr;
    if (installed || !qApp) return;
    installed = new ShowWatch;
    installed->setParent(qApp);
    qApp->installEventFilter(installed);
}

void open(QWidget& window, const QSize& size, const QSize& smallest, const QByteArray& savedFrame) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        watch(window);
        window.setMinimumSize(smallest);
        window.resize(size);
        if (!savedFrame.isEmpty()) window.restoreGeometry(savedFrame);
        return;
    }
    const Expected frame = expected(window);
    Opening opening{size, smallest, std::nullopt, frame.guessed};
    QRect space = room(*screen, frame.frame);
    opening.heldBack = cuts(space, size, smallest);
    window.setMinimumSize(smallest.boundedTo(space.size()));
    QRect centred(QPoint(), size.boundedTo(space.size()));
    centred.moveCenter(space.center());
    window.setGeometry(centred);
    const bool restored = !savedFrame.isEmpty() && window.restoreGeometry(savedFrame);
    // A maximised or full-screen frame is the window manager's to fit; its normal frame is
    // brought inside once the user restores it.
    if (restored && !framedNormally(window)) opening.openedOutOfNormalFrame = true;
    if (!restored || opening.openedOutOfNormalFrame) {
        watch(window, opening);
        return;
    }
    space = room(*screenOf(window.geometry()), frame.frame);
    const QSize least = smallest.boundedTo(space.size());
    window.setMinimumSize(least);
    QRect saved = window.geometry();
    saved.setSize(saved.size().expandedTo(least));
    window.setGeometry(inside(saved, space));
    // The frame the user left is the one to come back to.
    opening.size = saved.size();
    opening.place = saved.topLeft();
    opening.heldBack = window.geometry() != saved || least != smallest;
    watch(window, opening);
}

}  // namespace korvane::WindowFit
