// The real executable, pinned, under a real window manager with several workspaces: the
// pinned panel is on every workspace, stays pinned over a quit, and closing it through the
// window manager unpins it and brings the popover window back.

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/temp_tree.h"

namespace korvane::test {
namespace {

TEST(PinnedPanelEndToEndTest, OnEveryWorkspaceAndUnpinnedByTheWindowManagersClose) {
    for (const char* tool :
         {"Xvfb", "openbox", "xdotool", "xwininfo", "xprop", "xdpyinfo", "dbus-run-session", "python3"}) {
        if (!hasProgram(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup --test installs it)";
    }
    TempTree tree;
    const auto result = run({"dbus-run-session", "--", KORVANE_SOURCE_DIR "/tests/app/pinned_panel_end_to_end.sh",
                             KORVANE_EXE, tree.path()},
                            {"DISPLAY=", "WAYLAND_DISPLAY=", "KORVANE_POPOVER_HEIGHT=660"});
    const std::string& out = result.output;
    for (const char* step :
         {"pinned kept over quit ok", "panel alone ok", "every workspace asked ok", "panel on the second workspace ok",
          "panel closed ok", "unpinned ok", "popover window back ok", "ended with status 0"}) {
        EXPECT_NE(out.find(step), std::string::npos) << step << "\n" << out << readFile(tree / "app.log");
    }
}

}  // namespace
}  // namespace korvane::test
