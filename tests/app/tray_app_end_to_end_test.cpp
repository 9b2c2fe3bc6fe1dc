// The real executable as a tray app: its icon appears in a real tray, a click opens the
// popover (captured to tray_end_to_end_popover.png in the test's working folder, showing
// the Clean tab with the test home's caches), a link from a second launch reaches it,
// and Quit ends it cleanly.

#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/temp_tree.h"

namespace korvane::test {
namespace {

TEST(TrayAppEndToEndTest, IconPopoverLinkAndQuit) {
    for (const char* tool : {"Xvfb", "trayer", "xdotool", "xwininfo", "xdpyinfo", "dbus-run-session"}) {
        if (!hasProgram(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup --test installs it)";
    }
    TempTree tree;
    const auto result =
        run({"dbus-run-session", "--", KORVANE_SOURCE_DIR "/tests/app/tray_end_to_end.sh", KORVANE_EXE, tree.path()},
            {"DISPLAY=", "WAYLAND_DISPLAY=", "KORVANE_POPOVER_HEIGHT=660"});
    const std::string& out = result.output;
    EXPECT_NE(out.find("icon ok"), std::string::npos) << out;
    EXPECT_NE(out.find("popover ok"), std::string::npos) << out;
    EXPECT_NE(out.find("picture ok"), std::string::npos) << out;
    std::filesystem::copy_file(tree / "popover.png", "tray_end_to_end_popover.png",
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_NE(out.find("handover status 0"), std::string::npos) << out;
    EXPECT_NE(out.find("explorer ok"), std::string::npos) << out;
    EXPECT_NE(out.find("quit status 0"), std::string::npos) << out << readFile(tree / "app.log");
    // How long Quit took, for the log; a machine's load makes it no assertion.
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
