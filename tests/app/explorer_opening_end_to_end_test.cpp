// The real executable on a fresh home under window managers that say nothing of their frame
// before they map a window (kwin with its Breeze title bar, taller than the allowance for
// one; fluxbox, which lists the question but does not answer it): the Explorer opens in its
// normal frame rather than maximised by the manager, at the size it asks for or as much of
// it as the screen holds; a restore leaves it that size; and the next start opens there.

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

class ExplorerOpeningEndToEndTest : public ::testing::TestWithParam<Desktop> {};

TEST_P(ExplorerOpeningEndToEndTest, OpensNormallyAtItsSizeAndARestoreKeepsIt) {
    const auto [manager, screen] = GetParam();
    if (const auto tool = missingTool({"Xvfb", manager, "wmctrl", "xwininfo", "xprop", "xdpyinfo", "dbus-run-session",
                                       "dbus-update-activation-environment"})) {
        GTEST_SKIP() << *tool << " is not installed (scripts/setup --test installs it)";
    }
    TempTree tree;
    expectSteps(runSession("explorer_opening_end_to_end.sh", tree,
                           {std::string("KORVANE_TEST_WM=") + manager, std::string("KORVANE_TEST_SCREEN=") + screen}),
                {"opened in its normal frame at its size ok", "restored at its size ok",
                 "opened again at the same frame ok", "ended with status 0"},
                tree);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, ExplorerOpeningEndToEndTest,
                         ::testing::Values(Desktop{"kwin_x11", "1366x768"}, Desktop{"kwin_x11", "1024x600"},
                                           Desktop{"fluxbox", "1024x600"}),
                         [](const ::testing::TestParamInfo<Desktop>& desktop) {
                             return std::string(desktop.param.manager) + "_at_" + desktop.param.screen;
                         });

}  // namespace
}  // namespace korvane::test
