// The real executable on a desktop without any tray: the popover is an ordinary window
// that is never lost. Open Explorer hides it and closing the Explorer brings it back;
// pinning and unpinning does the same; a second launch brings it forward.

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/temp_tree.h"

namespace korvane::test {
namespace {

TEST(TraylessEndToEndTest, ThePopoverWindowComesBackWhenNothingElseIsShown) {
    for (const char* tool : {"Xvfb", "xdotool", "xwininfo", "xdpyinfo", "dbus-run-session", "python3"}) {
        if (!hasProgram(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup --test installs it)";
    }
    TempTree tree;
    const auto result = run(
        {"dbus-run-session", "--", KORVANE_SOURCE_DIR "/tests/app/trayless_end_to_end.sh", KORVANE_EXE, tree.path()},
        {"DISPLAY=", "WAYLAND_DISPLAY=", "KORVANE_POPOVER_HEIGHT=660"});
    const std::string& out = result.output;
    for (const char* step : {"popover window ok", "explorer ok", "popover hidden ok", "explorer closed ok",
                             "popover back after explorer ok", "popover hidden for the panel ok", "panel ok",
                             "popover back after unpinning ok", "explorer again ok", "handover status 0",
                             "second launch brings the popover ok", "ended with status 0"}) {
        EXPECT_NE(out.find(step), std::string::npos) << step << "\n" << out << readFile(tree / "app.log");
    }
}

}  // namespace
}  // namespace korvane::test
