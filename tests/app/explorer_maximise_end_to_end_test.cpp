// The real executable under the window managers of common desktops: the Explorer, maximised
// and restored again and again as a task bar does it, comes back each time to the frame it
// had before, and the next start opens at that frame rather than maximised.

#include <string>

#include <gtest/gtest.h>

#include "app/end_to_end.h"

namespace korvane::test {
namespace {

class ExplorerMaximiseEndToEndTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ExplorerMaximiseEndToEndTest, EveryRestoreBringsBackTheFrameBeforeMaximise) {
    const std::string manager = GetParam();
    if (const auto tool = missingTool({"Xvfb", manager.c_str(), "wmctrl", "xwininfo", "xprop", "xdpyinfo",
                                       "dbus-run-session", "dbus-update-activation-environment"})) {
        GTEST_SKIP() << *tool << " is not installed (scripts/setup --test installs it)";
    }
    TempTree tree;
    expectSteps(runSession("explorer_maximise_end_to_end.sh", tree,
                           {"KORVANE_TEST_WM=" + manager, "KORVANE_TEST_SCREEN=1366x768", "KORVANE_TEST_CYCLES=4"}),
                {"explorer inside the screen ok", "every restore right ok", "opened again not maximised ok",
                 "opened again at the same frame ok", "ended with status 0"},
                tree);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, ExplorerMaximiseEndToEndTest,
                         ::testing::Values("openbox", "fluxbox", "xfwm4", "icewm", "kwin_x11"));

}  // namespace
}  // namespace korvane::test
