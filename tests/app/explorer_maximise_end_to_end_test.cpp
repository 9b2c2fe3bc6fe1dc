// The real executable under the window managers of common desktops: the Explorer, maximised
// and restored again and again as a task bar does it, comes back each time to the frame it
// had before, and the next start opens at that frame rather than maximised. Under GNOME's
// mutter, which opens a window near the screen's size maximised by itself, that holds from
// the frame mutter restores it to.

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "app/end_to_end.h"

namespace korvane::test {
namespace {

struct Desktop {
    const char* manager;
    const char* screen;
};

void PrintTo(const Desktop& desktop, std::ostream* out) {
    *out << desktop.manager << " on " << desktop.screen;
}

class ExplorerMaximiseEndToEndTest : public ::testing::TestWithParam<Desktop> {};

TEST_P(ExplorerMaximiseEndToEndTest, EveryRestoreBringsBackTheFrameBeforeMaximise) {
    const auto [manager, screen] = GetParam();
    if (const auto tool = missingTool({"Xvfb", manager, "wmctrl", "xwininfo", "xprop", "xdpyinfo", "dbus-run-session",
                                       "dbus-update-activation-environment"})) {
        GTEST_SKIP() << *tool << " is not installed (scripts/setup --test installs it)";
    }
    TempTree tree;
    expectSteps(runSession("explorer_maximise_end_to_end.sh", tree,
                           {std::string("KORVANE_TEST_WM=") + manager, std::string("KORVANE_TEST_SCREEN=") + screen,
                            "KORVANE_TEST_CYCLES=4"}),
                {"explorer inside the screen ok", "every restore right ok", "opened again not maximised ok",
                 "opened again at the same frame ok", "ended with status 0"},
                tree);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, ExplorerMaximiseEndToEndTest,
                         ::testing::Values(Desktop{"openbox", "1366x768"}, Desktop{"fluxbox", "1366x768"},
                                           Desktop{"xfwm4", "1366x768"}, Desktop{"icewm", "1366x768"},
                                           Desktop{"kwin_x11", "1366x768"}, Desktop{"mutter", "1366x768"},
                                           Desktop{"mutter", "1024x600"}),
                         [](const ::testing::TestParamInfo<Desktop>& desktop) {
                             return std::string(desktop.param.manager) + "_at_" + desktop.param.screen;
                         });

}  // namespace
}  // namespace korvane::test
