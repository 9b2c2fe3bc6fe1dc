#include "ui/window_manager.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifdef KORVANE_HAS_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace korvane::WindowManager {

#ifdef KORVANE_HAS_XCB

namespace {

// How long the app waits for the manager to say how it will frame a window: one that
// answers does so as soon as it reads its requests, and a window's opening is held no
// longer than this by the question.
constexpr int frameAnswerMs = 100;

constexpr std::uint32_t everyWorkspace = 0xFFFFFFFF;
constexpr std::uint32_t stateAdd = 1;
// The messages come from an ordinary application, not a pager.
constexpr std::uint32_t fromApplication = 1;

xcb_connection_t* connection() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPointer<Reply> owned(Reply* reply) {
    return ReplyPointer<Reply>(reply, &std::free);
}

xcb_atom_t atom(xcb_connection_t* x, const char* name) {
    static std::map<std::string, xcb_atom_t> known;
    const auto found = known.find(name);
    if (found != known.end()) return found->second;
    const std::string text(name);
    auto reply = owned(xcb_intern_atom_reply(
        x, xcb_intern_atom(x, 0, static_cast<std::uint16_t>(text.size()), text.c_str()), nullptr));
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    if (value != XCB_ATOM_NONE) known.emplace(text, value);
    return value;
}

xcb_window_t rootOf(xcb_connection_t* x) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    return screen ? screen->root : xcb_window_t{XCB_WINDOW_NONE};
}

// A property of 32-bit values, at most `most` of them; empty when it is not there.
std::vector<std::uint32_t> values(xcb_connection_t* x, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                  std::uint32_t most) {
    // A window that is gone answers with an error, taken here rather than left to the
    // toolkit to report.
    xcb_generic_error_t* error = nullptr;
    auto reply = owned(xcb_get_property_reply(x, xcb_get_property(x, 0, window, property, type, 0, most), &error));
    std::free(error);
    if (!reply || reply->format != 32 || reply->type != type) return {};
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<std::uint32_t>(data, data + std::max(count, 0));
}

// A window manager as it shows that it runs: by a window of its own that the root window
// names and that names itself, and by the name it gives there. The server hands out the
// window's number again once its manager is gone, so the name tells a new manager apart.
struct Manager {
    xcb_window_t window = XCB_WINDOW_NONE;
    std::string name;
    bool operator==(const Manager&) const = default;
};

// The text of a property, at most `most` bytes of it.
std::string text(xcb_connection_t* x, xcb_window_t window, xcb_atom_t property, std::uint32_t most) {
    if (property == XCB_ATOM_NONE) return {};
    xcb_generic_error_t* error = nullptr;
    auto reply = owned(xcb_get_property_reply(
        x, xcb_get_property(x, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, (most + 3) / 4), &error));
    std::free(error);
    if (!reply || reply->format != 8) return {};
    const int length = std::min<int>(xcb_get_property_value_length(reply.get()), int(most));
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())), std::max(length, 0));
}

// The manager running now; none where the root window names none, or names a window that
// is gone (a manager that died leaves its hints on the root window).
std::optional<Manager> runningManager(xcb_connection_t* x) {
    const xcb_atom_t check = atom(x, "_NET_SUPPORTING_WM_CHECK");
    if (check == XCB_ATOM_NONE) return std::nullopt;
    const std::vector<std::uint32_t> named = values(x, rootOf(x), check, XCB_ATOM_WINDOW, 1);
    if (named.size() != 1 || named[0] == XCB_WINDOW_NONE) return std::nullopt;
    const std::vector<std::uint32_t> itself = values(x, named[0], check, XCB_ATOM_WINDOW, 1);
    if (itself.size() != 1 || itself[0] != named[0]) return std::nullopt;
    return Manager{named[0], text(x, named[0], atom(x, "_NET_WM_NAME"), 256)};
}

// The manager that was asked how it frames a window and did not answer in time: it is not
// asked again while it runs.
std::optional<Manager>& silentManager() {
    static std::optional<Manager> silent;
    return silent;
}

// The frame the manager put on `window`, where it has said so: left, top, right, bottom.
std::optional<QMargins> saidExtents(xcb_connection_t* x, const QWidget& window, xcb_window_t id, xcb_atom_t extents) {
    const std::vector<std::uint32_t> said = values(x, id, extents, XCB_ATOM_CARDINAL, 4);
    if (said.size() != 4) return std::nullopt;
    // Anything past a screen's size is no frame.
    for (std::uint32_t pixels : said) {
        if (pixels > 4096) return std::nullopt;
    }
    // The manager counts the screen's pixels; the window's own are larger where the
    // desktop is scaled.
    const QWindow* handle = window.windowHandle();
    const qreal ratio = handle ? std::max<qreal>(handle->devicePixelRatio(), 1) : 1;
    const auto side = [ratio](std::uint32_t pixels) { return int(std::ceil(pixels / ratio)); };
    return QMargins(side(said[0]), side(said[2]), side(said[1]), side(said[3]));
}

bool managerSupports(xcb_connection_t* x, xcb_atom_t hint) {
    if (hint == XCB_ATOM_NONE) return false;
    for (std::uint32_t supported : values(x, rootOf(x), atom(x, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096)) {
        if (supported == hint) return true;
    }
    return false;
}

// A message to the window manager about `window`, as the hints ask: sent to the root window
// for whoever redirects its children.
void tellManager(xcb_connection_t* x, xcb_window_t window, xcb_atom_t type, std::uint32_t first,
                 std::uint32_t second = 0, std::uint32_t third = 0, std::uint32_t fourth = 0) {
    if (type == XCB_ATOM_NONE) return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    message.data.data32[0] = first;
    message.data.data32[1] = second;
    message.data.data32[2] = third;
    message.data.data32[3] = fourth;
    xcb_send_event(x, 0, rootOf(x), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

void askForEveryWorkspace(xcb_connection_t* x, xcb_window_t window) {
    tellManager(x, window, atom(x, "_NET_WM_DESKTOP"), everyWorkspace, fromApplication);
    tellManager(x, window, atom(x, "_NET_WM_STATE"), stateAdd, atom(x, "_NET_WM_STATE_STICKY"), 0, fromApplication);
    xcb_flush(x);
}

// Asks the running manager again once the window it is taking on is mapped: some managers
// read the desktop property only as a workspace number, or not at all, while taking a
// window on. The window is exposed once the manager has mapped it.
class MappedWatch : public QObject {
public:
    static constexpr const char* name = "korvaneMappedWatch";
    explicit MappedWatch(QWindow& handle) : QObject(&handle) {
        setObjectName(QLatin1String(name));
        handle.installEventFilter(this);
    }
    void arm() { armed_ = true; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (armed_ && event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            armed_ = false;
            auto* handle = static_cast<QWindow*>(watched);
            if (xcb_connection_t* x = connection()) askForEveryWorkspace(x, static_cast<xcb_window_t>(handle->winId()));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool armed_ = false;
};

}  // namespace

void showOnEveryWorkspace(QWidget& window) {
    xcb_connection_t* x = connection();
    if (!x) return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    QWindow* handle = window.windowHandle();
    if (!handle) return;
    // A manager drops both whenever the window is hidden, so every showing sets them again.
    const std::uint32_t desktop = everyWorkspace;
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, id, atom(x, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1, &desktop);
    const xcb_atom_t sticky = atom(x, "_NET_WM_STATE_STICKY");
    const xcb_atom_t state = atom(x, "_NET_WM_STATE");
    bool hasSticky = false;
    for (std::uint32_t one : values(x, id, state, XCB_ATOM_ATOM, 64)) hasSticky = hasSticky || one == sticky;
    if (!hasSticky && sticky != XCB_ATOM_NONE) {
        xcb_change_property(x, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &sticky);
    }
    xcb_flush(x);
    auto* watch = dynamic_cast<MappedWatch*>(
        handle->findChild<QObject*>(QLatin1String(MappedWatch::name), Qt::FindDirectChildrenOnly));
    if (!watch) watch = new MappedWatch(*handle);
    if (handle->isExposed()) {
        askForEveryWorkspace(x, id);
    } else {
        watch->arm();
    }
}

std::optional<bool> managerRunning() {
    xcb_connection_t* x = connection();
    if (!x) return std::nullopt;
    return runningManager(x).has_value();
}

std::optional<QMargins> frameExtents(QWidget& window) {
    xcb_connection_t* x = connection();
    if (!x) return std::nullopt;
    const std::optional<Manager> manager = runningManager(x);
    if (!manager) return std::nullopt;
    const xcb_atom_t extents = atom(x, "_NET_FRAME_EXTENTS");
    if (extents == XCB_ATOM_NONE) return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window.winId());
    // Asked before, or framed before: what the manager said then still holds.
    if (const std::optional<QMargins> said = saidExtents(x, window, id, extents)) return said;
    const xcb_atom_t request = atom(x, "_NET_REQUEST_FRAME_EXTENTS");
    if (manager == silentManager() || !managerSupports(x, request)) return std::nullopt;
    tellManager(x, id, request, 0);
    xcb_flush(x);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QThread::msleep(2);
        if (const std::optional<QMargins> said = saidExtents(x, window, id, extents)) return said;
        if (clock.elapsed() > frameAnswerMs) break;
    }
    silentManager() = manager;
    return std::nullopt;
}

std::optional<QMargins> frameNow(const QWidget& window) {
    xcb_connection_t* x = connection();
    const QWindow* handle = window.windowHandle();
    if (!x || !handle || !window.testAttribute(Qt::WA_WState_Created)) return std::nullopt;
    const xcb_atom_t extents = atom(x, "_NET_FRAME_EXTENTS");
    if (extents == XCB_ATOM_NONE) return std::nullopt;
    return saidExtents(x, window, static_cast<xcb_window_t>(handle->winId()), extents);
}

std::optional<bool> inManagersWindow(const QWidget& window) {
    xcb_connection_t* x = connection();
    const QWindow* handle = window.windowHandle();
    if (!x || !handle || !window.testAttribute(Qt::WA_WState_Created)) return std::nullopt;
    auto tree = owned(xcb_query_tree_reply(x, xcb_query_tree(x, static_cast<xcb_window_t>(handle->winId())), nullptr));
    if (!tree) return std::nullopt;
    return tree->parent != tree->root;
}

std::optional<bool> framedNormally(const QWidget& window) {
    xcb_connection_t* x = connection();
    const QWindow* handle = window.windowHandle();
    if (!x || !handle || !window.testAttribute(Qt::WA_WState_Created)) return std::nullopt;
    const auto id = static_cast<xcb_window_t>(handle->winId());
    const xcb_atom_t notNormal[] = {atom(x, "_NET_WM_STATE_MAXIMIZED_VERT"), atom(x, "_NET_WM_STATE_MAXIMIZED_HORZ"),
                                    atom(x, "_NET_WM_STATE_FULLSCREEN"), atom(x, "_NET_WM_STATE_HIDDEN")};
    for (std::uint32_t one : values(x, id, atom(x, "_NET_WM_STATE"), XCB_ATOM_ATOM, 64)) {
        for (xcb_atom_t state : notNormal) {
            if (state != XCB_ATOM_NONE && one == state) return false;
        }
    }
    return true;
}

std::optional<QRect> placeNow(const QWidget& window) {
    xcb_connection_t* x = connection();
    const QWindow* handle = window.windowHandle();
    if (!x || !handle || !window.testAttribute(Qt::WA_WState_Created)) return std::nullopt;
    const auto id = static_cast<xcb_window_t>(handle->winId());
    const xcb_get_geometry_cookie_t sizeAsked = xcb_get_geometry(x, id);
    const xcb_translate_coordinates_cookie_t placeAsked = xcb_translate_coordinates(x, id, rootOf(x), 0, 0);
    auto size = owned(xcb_get_geometry_reply(x, sizeAsked, nullptr));
    auto place = owned(xcb_translate_coordinates_reply(x, placeAsked, nullptr));
    if (!size || !place) return std::nullopt;
    const qreal ratio = std::max<qreal>(handle->devicePixelRatio(), 1);
    const auto logical = [ratio](int pixels) { return int(std::lround(pixels / ratio)); };
    return QRect(logical(place->dst_x), logical(place->dst_y), logical(size->width), logical(size->height));
}

std::optional<bool> primaryButtonHeld() {
    xcb_connection_t* x = connection();
    if (!x) return std::nullopt;
    auto pointer = owned(xcb_query_pointer_reply(x, xcb_query_pointer(x, rootOf(x)), nullptr));
    if (!pointer) return std::nullopt;
    return (pointer->mask & XCB_BUTTON_MASK_1) != 0;
}

#else

void showOnEveryWorkspace(QWidget&) {}
std::optional<bool> primaryButtonHeld() {
    return std::nullopt;
}
std::optional<QRect> placeNow(const QWidget&) {
    return std::nullopt;
}
std::optional<bool> managerRunning() {
    return std::nullopt;
}
std::optional<QMargins> frameExtents(QWidget&) {
    return std::nullopt;
}
std::optional<QMargins> frameNow(const QWidget&) {
    return std::nullopt;
}
std::optional<bool> inManagersWindow(const QWidget&) {
    return std::nullopt;
}
std::optional<bool> framedNormally(const QWidget&) {
    return std::nullopt;
}

#endif

}  // namespace korvane::WindowManager
