// The real executable, pinned, under a real window manager with several workspaces: the
// pinned panel comes alone at every start, with no popover window shown even for a moment,
// is on every workspace, stays pinned over a quit, and closing it through the window
// manager unpins it and brings the popover window back.

#include <gtest/gtest.h>

#include "app/end_to_end.h"

namespace korvane::test {
namespace {

TEST(PinnedPanelEndToEndTest, OnEveryWorkspaceAndUnpinnedByTheWindowManagersClose) {
    if (const auto tool = missingTool(
            {"Xvfb", "openbox", "xdotool", "xwininfo", "xprop", "xdpyinfo", "dbus-run-session", "python3"})) {
        GTEST_SKIP() << *tool << " is not installed (scripts/setup --test installs it)";
    }
    TempTree tree;
    expectSteps(
        runSession("pinned_panel_end_to_end.sh", tree),
        {"pinned kept over quit ok", "panel alone ok", "every workspace asked ok", "panel on the second workspace ok",
         "panel closed ok", "unpinned ok", "popover window back ok", "ended with status 0"},
        tree);
}

}  // namespace
}  // namespace korvane::test
