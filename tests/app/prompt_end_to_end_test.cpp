// The real executable on a desktop without any tray, where the popover window is the app's
// only window: "Install…" puts it aside for the password prompt, and when the prompt is
// dismissed it comes back on the Settings tab with "Cancelled." in the command-line row
// (read through the accessibility bus; the window as it came back is captured in the
// test's temporary folder, kept for a look only when the test fails).

#include <filesystem>

#include <gtest/gtest.h>

#include "app/end_to_end.h"

namespace korvane::test {
namespace {

TEST(PromptEndToEndTest, ThePopoverWindowComesBackAfterADismissedPasswordPrompt) {
    if (const auto tool = missingTool({"Xvfb", "xdotool", "xwininfo", "xdpyinfo", "dbus-run-session",
                                       "dbus-update-activation-environment", "import"})) {
        GTEST_SKIP() << *tool << " is not installed (scripts/setup --test installs it)";
    }
    if (!std::filesystem::exists("/usr/share/dbus-1/services/org.a11y.Bus.service") ||
        run({"/usr/bin/python3", "-c", "import dbus"}).status != 0) {
        GTEST_SKIP() << "at-spi2-core and python3-dbus are not installed (scripts/setup --test installs them)";
    }
    TempTree tree;
    expectSteps(
        runSession("prompt_end_to_end.sh", tree),
        {"popover window ok", "settings tab ok", "row before ok", "prompt up ok", "popover aside during the prompt ok",
         "popover back after the prompt ok", "outcome shown ok", "ended with status 0"},
        tree);
    keepForALookOnFailure(tree, {"after.png", "shown.txt", "app.log"});
}

}  // namespace
}  // namespace korvane::test
