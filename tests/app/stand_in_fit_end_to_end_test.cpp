// The real executable without a tray on a small screen, under window managers that bring no
// tray of their own (fluxbox and icewm do): the window standing in for the popover, with its title bar, lies inside the
// screen even when the popover is taller than the screen.

#include <string>

#include <gtest/gtest.h>

#include "app/end_to_end.h"

namespace korvane::test {
namespace {

class StandInFitEndToEndTest : public ::testing::TestWithParam<const char*> {};

TEST_P(StandInFitEndToEndTest, TheStandInAndItsTitleBarLieInsideASmallScreen) {
    const std::string manager = GetParam();
    if (const auto tool = missingTool({"Xvfb", manager.c_str(), "xwininfo", "xprop", "xdpyinfo", "dbus-run-session"})) {
        GTEST_SKIP() << *tool << " is not installed (scripts/setup --test installs it)";
    }
    TempTree tree;
    // The popover asks for 660 pixels, more than the screen's 600.
    expectSteps(runSession("stand_in_fit_end_to_end.sh", tree, {"KORVANE_TEST_WM=" + manager}),
                {"stand-in inside the screen ok", "ended with status 0"}, tree);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, StandInFitEndToEndTest, ::testing::Values("openbox", "xfwm4"));

}  // namespace
}  // namespace korvane::test
