// The real executable at 144 dpi on a 1280 by 800 screen, under a window manager whose
// title bar is taller than most: the Explorer a link opens lies whole inside the screen
// with the frame drawn around it.

#include <gtest/gtest.h>

#include "app/end_to_end.h"

namespace korvane::test {
namespace {

TEST(ExplorerFitEndToEndTest, TheExplorerAndItsTitleBarLieInsideAScaledSmallScreen) {
    if (const auto tool = missingTool({"Xvfb", "openbox", "xwininfo", "xprop", "xdpyinfo", "dbus-run-session"})) {
        GTEST_SKIP() << *tool << " is not installed (scripts/setup --test installs it)";
    }
    TempTree tree;
    expectSteps(runSession("explorer_fit_end_to_end.sh", tree),
                {"explorer inside the screen ok", "ended with status 0"}, tree);
}

}  // namespace
}  // namespace korvane::test
