// The real executable started before any tray host, as at login when Korvane wins the race
// against the panel: the popover stands in as an ordinary window, and once a tray host
// starts a few seconds later the icon appears in it. The stand-in stays until closed;
// then the icon opens the popover at the icon, and pinning it from there leaves the icon
// uncovered.

#include <cstdio>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/temp_tree.h"

namespace korvane::test {
namespace {

TEST(TrayLaterEndToEndTest, TheIconMovesIntoATrayThatStartsAfterTheApp) {
    for (const char* tool : {"Xvfb", "trayer", "xdotool", "xwininfo", "xdpyinfo", "dbus-run-session", "python3"}) {
        if (!hasProgram(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup --test installs it)";
    }
    TempTree tree;
    const auto result = run(
        {"dbus-run-session", "--", KORVANE_SOURCE_DIR "/tests/app/tray_later_end_to_end.sh", KORVANE_EXE, tree.path()},
        {"DISPLAY=", "WAYLAND_DISPLAY=", "KORVANE_POPOVER_HEIGHT=660"});
    const std::string& out = result.output;
    for (const char* step : {"stand-in window ok", "icon ok", "stand-in stays ok", "stand-in closed ok",
                             "popup at the icon ok", "panel ok", "panel clear of the icon ok", "ended with status 0"}) {
        EXPECT_NE(out.find(step), std::string::npos) << step << "\n" << out << readFile(tree / "app.log");
    }
    // How long the icon took once the tray was there, for the log; no assertion.
    if (const auto at = out.find("icon "); at != std::string::npos) {
        std::printf("%s\n", out.substr(at, out.find('\n', at) - at).c_str());
    }
}

}  // namespace
}  // namespace korvane::test
