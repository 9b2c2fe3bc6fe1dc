// The real executable on a desktop without any tray: the popover is an ordinary window
// that is never lost. Open Explorer hides it and closing the Explorer brings it back;
// pinning and unpinning does the same, and so does a link that shows the Explorer; a second
// launch brings it forward.

#include <gtest/gtest.h>

#include "app/end_to_end.h"

namespace korvane::test {
namespace {

TEST(TraylessEndToEndTest, ThePopoverWindowComesBackWhenNothingElseIsShown) {
    if (const auto tool = missingTool({"Xvfb", "xdotool", "xwininfo", "xdpyinfo", "dbus-run-session", "python3"})) {
        GTEST_SKIP() << *tool << " is not installed (scripts/setup --test installs it)";
    }
    TempTree tree;
    expectSteps(runSession("trayless_end_to_end.sh", tree),
                {"popover window ok", "explorer ok", "popover hidden ok", "explorer closed ok",
                 "popover back after explorer ok", "popover hidden for the panel ok", "panel ok",
                 "popover back after unpinning ok", "explorer again ok", "handover status 0",
                 "second launch brings the popover ok", "explorer closed behind the popover ok",
                 "link handover status 0", "explorer for the link ok", "popover hidden for the link ok",
                 "popover back after the link's explorer ok", "ended with status 0"},
                tree);
}

}  // namespace
}  // namespace korvane::test
