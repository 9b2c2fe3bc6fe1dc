// The real executable started before any tray host, as at login when Korvane wins the race
// against the panel: the popover stands in as an ordinary window (minimised here, under a
// window manager), and once a tray host starts a few seconds later the icon appears in
// it. The stand-in stays; the first click on the icon opens the popover at the icon in
// its place, and pinning it from there leaves the icon uncovered.

#include <cstdio>

#include <gtest/gtest.h>

#include "app/end_to_end.h"

namespace korvane::test {
namespace {

TEST(TrayLaterEndToEndTest, TheIconMovesIntoATrayThatStartsAfterTheApp) {
    if (const auto tool = missingTool(
            {"Xvfb", "openbox", "trayer", "xdotool", "xwininfo", "xprop", "xdpyinfo", "dbus-run-session"})) {
        GTEST_SKIP() << *tool << " is not installed (scripts/setup --test installs it)";
    }
    TempTree tree;
    const auto result = runSession("tray_later_end_to_end.sh", tree);
    expectSteps(
        result,
        {"stand-in window ok", "stand-in minimised ok", "icon ok", "stand-in stays ok",
         "popup at the icon after one click ok", "panel ok", "panel clear of the icon ok", "ended with status 0"},
        tree);
    const std::string& out = result.output;
    // How long the icon took once the tray was there, for the log; no assertion.
    if (const auto at = out.find("icon "); at != std::string::npos) {
        std::printf("%s\n", out.substr(at, out.find('\n', at) - at).c_str());
    }
}

}  // namespace
}  // namespace korvane::test
