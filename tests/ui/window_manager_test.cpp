// The questions the app puts to an X11 window manager, on an Xvfb display of the test's
// own where the test plays the manager: one that died and left its hints on the root
// window, one that lists the frame question but never answers it (as fluxbox does before
// it maps a window), one that answers, and one that never answered replaced by one that
// does. The questions that reach the root window are counted, not timed: a manager gone
// is never asked, a silent one is asked once while it runs, and a window is asked at most
// once however often the app wants its frame. Whether an answer comes within the app's
// wait is the machine's doing, so no outcome here hangs on it. And what the app makes of
// the answers: a window cut by the room under a guessed frame grows back once framed, and
// under a manager that draws no frame a window is as the user will have it once shown.

#include "ui/window_manager.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/own_display.h"
#include "support/patience.h"
#include "support/process.h"
#include "support/temp_tree.h"
#include "ui/preview_window.h"
#include "ui/window_fit.h"

namespace korvane {
namespace {

using test::patience;
using test::TempTree;

// ---- The child's side: the app and the manager it asks, on the display given -----------

xcb_atom_t atomNamed(xcb_connection_t* x, const std::string& name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// Plays a window manager on a connection of its own: it says it runs (or ran) under its
// name, lists the frame question among what it supports (unless it knows nothing of
// frames), hears every message sent to the root window for the manager, and counts the
// frame questions; when it answers, it puts a frame on the window asked about as soon as
// it hears the question.
class PlayedManager {
public:
    static constexpr std::uint32_t left = 1, right = 1, top = 24, bottom = 2;

    PlayedManager(const std::string& name, bool answers, bool drawsFrames = true, bool knowsFrames = true)
        : answers_(answers), drawsFrames_(drawsFrames) {
        x_ = xcb_connect(nullptr, nullptr);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root;
        request_ = atomNamed(x_, "_NET_REQUEST_FRAME_EXTENTS");
        extents_ = atomNamed(x_, "_NET_FRAME_EXTENTS");
        check_ = atomNamed(x_, "_NET_SUPPORTING_WM_CHECK");
        done_ = atomNamed(x_, "KORVANE_TEST_DONE");
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(x_, root_, XCB_CW_EVENT_MASK, &mask);
        window_ = xcb_generate_id(x_);
        xcb_create_window(x_, XCB_COPY_FROM_PARENT, window_, root_, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t supported[] = {check_, request_, extents_};
        xcb_change_property(x_, XCB_PROP_MODE_REPLACE, root_, atomNamed(x_, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 32,
                            knowsFrames ? 3 : 1, supported);
        xcb_change_property(x_, XCB_PROP_MODE_REPLACE, root_, check_, XCB_ATOM_WINDOW, 32, 1, &window_);
        xcb_change_property(x_, XCB_PROP_MODE_REPLACE, window_, check_, XCB_ATOM_WINDOW, 32, 1, &window_);
        xcb_change_property(x_, XCB_PROP_MODE_REPLACE, window_, atomNamed(x_, "_NET_WM_NAME"),
                            atomNamed(x_, "UTF8_STRING"), 8, static_cast<std::uint32_t>(name.size()), name.data());
        std::free(xcb_get_input_focus_reply(x_, xcb_get_input_focus(x_), nullptr));
        listener_ = std::thread([this] { listen(); });
    }

    // The manager ends as one that is killed does: its window goes, its hints stay.
    void die() {
        xcb_destroy_window(x_, window_);
        std::free(xcb_get_input_focus_reply(x_, xcb_get_input_focus(x_), nullptr));
    }

    // Says it drew `frame` around `window`, as a manager does once it frames the window
    // (or has answered for it); the server has it before anything the app asks after this.
    // A mapped window is moved by the frame too, as being framed moves it.
    void frame(QWidget& window, const QMargins& frame) {
        const auto id = static_cast<xcb_window_t>(window.winId());
        const std::uint32_t sides[] = {std::uint32_t(frame.left()), std::uint32_t(frame.right()),
                                       std::uint32_t(frame.top()), std::uint32_t(frame.bottom())};
        xcb_change_property(x_, XCB_PROP_MODE_REPLACE, id, extents_, XCB_ATOM_CARDINAL, 32, 4, sides);
        if (window.isVisible()) {
            const std::uint32_t place[] = {std::uint32_t(window.x() + frame.left()),
                                           std::uint32_t(window.y() + frame.top())};
            xcb_configure_window(x_, id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
        }
        std::free(xcb_get_input_focus_reply(x_, xcb_get_input_focus(x_), nullptr));
    }

    // The questions heard until now: every one the app sent before this call is in (the
    // app's connection is brought up to date first, and the end is marked after it).
    int questionsSoFar() {
        xcb_connection_t* app = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        std::free(xcb_get_input_focus_reply(app, xcb_get_input_focus(app), nullptr));
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = root_;
        message.type = done_;
        xcb_send_event(x_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, reinterpret_cast<const char*>(&message));
        xcb_flush(x_);
        listener_.join();
        return questions_;
    }

    ~PlayedManager() {
        if (listener_.joinable()) questionsSoFar();
        xcb_disconnect(x_);
    }

private:
    void listen() {
        while (xcb_generic_event_t* event = xcb_wait_for_event(x_)) {
            const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
            if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) continue;
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (message->type == done_) return;
            if (message->type != request_) continue;
            ++questions_;
            if (!answers_) continue;
            const std::uint32_t frame[] = {drawsFrames_ ? left : 0, drawsFrames_ ? right : 0, drawsFrames_ ? top : 0,
                                           drawsFrames_ ? bottom : 0};
            xcb_change_property(x_, XCB_PROP_MODE_REPLACE, message->window, extents_, XCB_ATOM_CARDINAL, 32, 4, frame);
            xcb_flush(x_);
        }
    }

    bool answers_;
    bool drawsFrames_;
    xcb_connection_t* x_;
    xcb_window_t root_;
    xcb_window_t window_;
    xcb_atom_t request_, extents_, check_, done_;
    int questions_ = 0;
    std::thread listener_;
};

// Wants the frame of each of `count` new windows twice, as a preview does (once as it is
// made, once as it is opened), and says what the app took each one's frame to be. Where a
// manager is given, it has said its frame on each window before the app asks.
std::vector<std::optional<QMargins>> askAbout(int count, std::vector<std::unique_ptr<QWidget>>& windows,
                                              PlayedManager* framedBy = nullptr) {
    const QMargins drawn(PlayedManager::left, PlayedManager::top, PlayedManager::right, PlayedManager::bottom);
    std::vector<std::optional<QMargins>> said;
    for (int one = 0; one < count; ++one) {
        windows.push_back(std::make_unique<QWidget>());
        if (framedBy) framedBy->frame(*windows.back(), drawn);
        said.push_back(WindowManager::frameExtents(*windows.back()));
        EXPECT_EQ(WindowManager::frameExtents(*windows.back()), said.back()) << "window " << one << ", asked again";
    }
    return said;
}

// Asks a manager that answers about a new window. Whether the answer comes within the
// app's wait is the machine's doing; that the window is asked, that what the app takes is
// the answer, and that it is the window's frame from then on without asking again, are not.
void askAnAnsweringManager(std::vector<std::unique_ptr<QWidget>>& windows) {
    const QMargins answer(PlayedManager::left, PlayedManager::top, PlayedManager::right, PlayedManager::bottom);
    windows.push_back(std::make_unique<QWidget>());
    QWidget& window = *windows.back();
    if (const std::optional<QMargins> said = WindowManager::frameExtents(window)) {
        EXPECT_EQ(*said, answer);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return WindowManager::frameNow(window).has_value(); }, patience))
        << "the manager answered";
    EXPECT_EQ(WindowManager::frameExtents(window), answer);
}

// Run by the test below in a child process on an Xvfb display, with the case named by
// KORVANE_WM_CASE; each case starts with an app that has asked nothing yet.
TEST(WindowManagerOnADisplay, DISABLED_AskTheManager) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const std::string which = qEnvironmentVariable("KORVANE_WM_CASE").toStdString();
    const QMargins answer(PlayedManager::left, PlayedManager::top, PlayedManager::right, PlayedManager::bottom);
    std::vector<std::unique_ptr<QWidget>> windows;
    if (which == "gone") {
        PlayedManager manager("Silentbox", false);
        manager.die();
        for (const auto& said : askAbout(3, windows)) EXPECT_EQ(said, std::nullopt);
        EXPECT_EQ(manager.questionsSoFar(), 0) << "a manager that is gone is never asked";
        windows.push_back(std::make_unique<QWidget>());
        EXPECT_EQ(WindowFit::expectedFrame(*windows.back()), WindowFit::frameAllowance());
    } else if (which == "silent") {
        PlayedManager manager("Silentbox", false);
        for (const auto& said : askAbout(3, windows)) EXPECT_EQ(said, std::nullopt);
        windows.push_back(std::make_unique<QWidget>());
        // Before any window was framed, room for more than any title bar it may draw.
        const QMargins guessed = WindowFit::expectedFrame(*windows.back());
        EXPECT_GT(guessed.top() + guessed.bottom(), 2 * WindowFit::frameAllowance().top());
        EXPECT_EQ(manager.questionsSoFar(), 1) << "a manager that did not answer is asked once";
    } else if (which == "answers") {
        PlayedManager manager("Answerbox", true);
        askAnAnsweringManager(windows);
        // Windows it has said its frame on already are taken at its word.
        for (const auto& said : askAbout(3, windows, &manager)) EXPECT_EQ(said, answer);
        EXPECT_EQ(manager.questionsSoFar(), 1) << "a window is asked once, one with a frame said never";
    } else if (which == "silent, then one that answers") {
        std::optional<PlayedManager> first(std::in_place, "Silentbox", false);
        EXPECT_EQ(askAbout(1, windows)[0], std::nullopt);
        EXPECT_EQ(first->questionsSoFar(), 1);
        first->die();
        first.reset();
        PlayedManager second("Answerbox", true);
        askAnAnsweringManager(windows);
        EXPECT_EQ(askAbout(1, windows, &second)[0], answer);
        EXPECT_EQ(second.questionsSoFar(), 1) << "a new manager is asked afresh";
    } else if (which == "draws no frame") {
        // A tiling manager says it draws none: once shown, the window is as the manager
        // will have it, and the frames the user makes from then on are kept.
        PlayedManager manager("Tilebox", true, false);
        QWidget window;
        manager.frame(window, QMargins());
        WindowFit::open(window, QSize(400, 300), QSize(200, 150), {});
        window.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return WindowFit::settled(window); }, patience));
    } else if (which == "draws no frame and says nothing") {
        // As dwm: nothing about frames among what it supports, and the window mapped as it
        // is, inside no window of the manager's.
        PlayedManager manager("Tilebox", false, false, false);
        QWidget window;
        WindowFit::open(window, QSize(400, 300), QSize(200, 150), {});
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, patience));
        EXPECT_TRUE(QTest::qWaitFor([&] { return WindowFit::settled(window); }, patience));
    } else if (which == "a window of one size, framed after a guess") {
        // As the stand-in popover, under a manager that says its frame only once it maps
        // the window (as fluxbox does): sized to the room under a guessed frame, it grows
        // back once framed, as far as the room with the frame drawn allows.
        PlayedManager manager("Silentbox", false);
        WindowFit::keepWindowsInside();
        const QScreen& screen = *QGuiApplication::primaryScreen();
        const QRect drawnRoom = WindowFit::room(screen, answer);
        const QSize wanted(400, drawnRoom.height() + 100);
        QWidget window;
        window.setFixedSize(WindowFit::sizeInRoom(window, screen, wanted));
        ASSERT_LT(window.height(), drawnRoom.height()) << "cut by the guess";
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, patience));
        manager.frame(window, answer);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.height() == drawnRoom.height(); }, patience))
            << window.height() << " high, " << drawnRoom.height() << " of room";
        EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "still of one size";
    } else if (which == "a preview, framed after a guess") {
        PlayedManager manager("Silentbox", false);
        const std::string path = qEnvironmentVariable("KORVANE_WM_WORK").toStdString() + "/notes.txt";
        std::ofstream(path) << "A line of text.\n";
        const QScreen& screen = *QGuiApplication::primaryScreen();
        PreviewWindow* preview = PreviewWindow::showFile(path);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(preview, patience));
        const int asked = preview->height();
        const int drawnRoom = WindowFit::room(screen, answer).height();
        manager.frame(*preview, answer);
        // A text asks for 520 pixels: more than the room under the guess on this screen.
        ASSERT_LT(asked, std::min(520, drawnRoom)) << "cut by the guess";
        EXPECT_TRUE(QTest::qWaitFor([&] { return preview->height() == std::min(520, drawnRoom); }, patience))
            << preview->height() << " high, " << drawnRoom << " of room";
        preview->close();
    } else {
        FAIL() << "no such case: " << which;
    }
}

// ---- The parent's side ------------------------------------------------------------------

// Each case in an app of its own on a display of its own: what an app learnt of a manager
// stays with it while it runs.
class WindowManagerOnItsOwnDisplay : public ::testing::TestWithParam<const char*> {};

TEST_P(WindowManagerOnItsOwnDisplay, TheManagerIsAskedAtMostOnceAWindowAndItsWordIsTaken) {
    if (!test::hasProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/setup --test installs it)";
    const std::string which = GetParam();
    TempTree tree;
    const auto child = test::runOnADisplayOfItsOwn("WindowManagerOnADisplay.DISABLED_AskTheManager", tree.path(),
                                                   {"KORVANE_WM_CASE=" + which, "KORVANE_WM_WORK=" + tree.path()});
    EXPECT_EQ(child.status, 0) << child.output;
    EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowManagerOnItsOwnDisplay,
                         ::testing::Values("gone", "silent", "answers", "silent, then one that answers",
                                           "draws no frame", "draws no frame and says nothing",
                                           "a window of one size, framed after a guess",
                                           "a preview, framed after a guess"),
                         [](const ::testing::TestParamInfo<const char*>& one) {
                             std::string name = one.param;
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                             return name;
                         });

}  // namespace
}  // namespace korvane
