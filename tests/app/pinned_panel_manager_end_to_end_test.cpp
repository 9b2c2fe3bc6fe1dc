// The real executable, pinned, under the window managers of common desktops: the pinned
// panel comes alone, with no other window of the app's shown even for a moment, is in view
// on every workspace, a tap on it leaves it where it is, a drag moves it.

#include <string>

#include <gtest/gtest.h>

#include "app/end_to_end.h"

namespace korvane::test {
namespace {

class PinnedPanelManagerEndToEndTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PinnedPanelManagerEndToEndTest, OnEveryWorkspaceStillAfterATapAndMovedByADrag) {
    const std::string manager = GetParam();
    if (const auto tool = missingTool({"Xvfb", manager.c_str(), "wmctrl", "xdotool", "xwininfo", "xprop", "xdpyinfo",
                                       "dbus-run-session", "python3"})) {
        GTEST_SKIP() << *tool << " is not installed (scripts/setup --test installs it)";
    }
    TempTree tree;
    expectSteps(runSession("pinned_panel_manager_end_to_end.sh", tree, {"KORVANE_TEST_WM=" + manager}),
                {"panel alone from the start ok", "panel on every workspace ok", "a tap leaves the panel ok",
                 "a drag moves the panel ok", "panel alone to the end ok", "ended with status 0"},
                tree);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, PinnedPanelManagerEndToEndTest,
                         ::testing::Values("openbox", "fluxbox", "xfwm4", "icewm"));

}  // namespace
}  // namespace korvane::test
