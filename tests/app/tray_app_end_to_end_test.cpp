// The real executable as a tray app: its icon appears in a real tray, a click opens the
// popover (captured in the test's temporary folder, kept for a look only when the test
// fails), a link from a second launch reaches it, and Quit ends it cleanly.

#include <cstdio>

#include <gtest/gtest.h>

#include "app/end_to_end.h"

namespace korvane::test {
namespace {

TEST(TrayAppEndToEndTest, IconPopoverLinkAndQuit) {
    if (const auto tool =
            missingTool({"Xvfb", "trayer", "xdotool", "xwininfo", "xprop", "xdpyinfo", "dbus-run-session", "import"})) {
        GTEST_SKIP() << *tool << " is not installed (scripts/setup --test installs it)";
    }
    TempTree tree;
    const auto result = runSession("tray_end_to_end.sh", tree);
    expectSteps(result,
                {"icon ok", "popover ok", "picture ok", "popover closed ok", "handover status 0", "explorer ok",
                 "menu ok", "quit status 0"},
                tree);
    keepForALookOnFailure(tree, {"popover.png", "app.log"});
    // How long Quit took, for the log; a machine's load makes it no assertion.
    const std::string& out = result.output;
    if (const auto at = out.find("quit after "); at != std::string::npos) {
        std::printf("%s\n", out.substr(at, out.find('\n', at) - at).c_str());
    }
}

TEST(TrayAppEndToEndTest, WithoutADisplayItPointsToTheCommandLine) {
    TempTree tree;
    const auto result = run(
        {KORVANE_EXE},
        {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "XDG_RUNTIME_DIR=" + tree.path(), "HOME=" + tree.path()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "Korvane needs a desktop session; see `korvane help` for the command line.\n");
}

}  // namespace
}  // namespace korvane::test
