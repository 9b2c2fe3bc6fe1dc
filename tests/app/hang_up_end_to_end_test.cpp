// The real executable on a desktop without any tray, ended by SIGHUP (the terminal it was
// started from closed, the user logging out) while a gio it started to open the Trash
// hangs: the app quits as on SIGTERM, and nothing of gio's outlives it.

#include <filesystem>

#include <gtest/gtest.h>

#include "app/end_to_end.h"

namespace korvane::test {
namespace {

TEST(HangUpEndToEndTest, AHangUpQuitsTheAppAndEndsTheGioItStarted) {
    if (const auto tool = missingTool(
            {"Xvfb", "xdotool", "xwininfo", "xdpyinfo", "dbus-run-session", "dbus-update-activation-environment"})) {
        GTEST_SKIP() << *tool << " is not installed (scripts/setup --test installs it)";
    }
    if (!std::filesystem::exists("/usr/share/dbus-1/services/org.a11y.Bus.service") ||
        run({"/usr/bin/python3", "-c", "import dbus"}).status != 0) {
        GTEST_SKIP() << "at-spi2-core and python3-dbus are not installed (scripts/setup --test installs them)";
    }
    TempTree tree;
    expectSteps(runSession("hang_up_end_to_end.sh", tree),
                {"popover window ok", "gio up ok", "ended with status 0", "gio gone ok"}, tree);
    keepForALookOnFailure(tree, {"app.log"});
}

}  // namespace
}  // namespace korvane::test
