// The real executable with its icon in a real tray (fluxbox's own, trayer beside openbox),
// alone or with the Explorer open: SIGTERM ends it cleanly, and the time it took is
// printed. The tray holds the icon's window at a place the toolkit never hears of, so a
// quit that waited for every window to be where the window server has it sat out its
// whole patience every time.

#include <cstdio>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "app/end_to_end.h"

namespace korvane::test {
namespace {

struct Tray {
    const char* host;  // "fluxbox" (its own tray) or "trayer" (beside openbox)
    bool explorer;     // the Explorer open too
};

void PrintTo(const Tray& tray, std::ostream* out) {
    *out << tray.host << (tray.explorer ? " with the Explorer" : "");
}

// How long the quit took, as the script printed it; -1 when it did not say.
long long quitMilliseconds(const std::string& output) {
    const auto at = output.find("ended after ");
    if (at == std::string::npos) return -1;
    return std::stoll(output.substr(at + 12));
}

class TrayQuitEndToEndTest : public ::testing::TestWithParam<Tray> {};

TEST_P(TrayQuitEndToEndTest, QuitsWithoutWaitingForTheIconsWindow) {
    const Tray tray = GetParam();
    const char* manager = std::string(tray.host) == "trayer" ? "openbox" : tray.host;
    if (const auto tool =
            missingTool({"Xvfb", tray.host, manager, "xwininfo", "xprop", "xdpyinfo", "dbus-run-session"})) {
        GTEST_SKIP() << *tool << " is not installed (scripts/setup --test installs it)";
    }
    TempTree tree;
    const auto result = runSession("tray_quit_end_to_end.sh", tree,
                                   {std::string("KORVANE_TEST_TRAY=") + tray.host,
                                    std::string("KORVANE_TEST_EXPLORER=") + (tray.explorer ? "1" : "")});
    if (tray.explorer) {
        expectSteps(result, {"icon in the tray ok", "explorer settled ok", "ended with status 0"}, tree);
    } else {
        expectSteps(result, {"icon in the tray ok", "ended with status 0"}, tree);
    }
    // How long the quit took, for the record: a quit that waited for the icon's window sat
    // out its patience of two seconds every time, which only a quick machine tells from a
    // busy one. What the quit waits for is held to the windows whose frames are kept on a
    // display of its own beside a tray (KeptFrameBesideATray), whatever the machine's speed.
    if (const long long took = quitMilliseconds(result.output); took >= 0) std::printf("quit after %lld ms\n", took);
    keepForALookOnFailure(tree, {"app.log"});
}

INSTANTIATE_TEST_SUITE_P(TrayHosts, TrayQuitEndToEndTest,
                         ::testing::Values(Tray{"fluxbox", false}, Tray{"trayer", true}),
                         [](const ::testing::TestParamInfo<Tray>& tray) {
                             return std::string(tray.param.host) + (tray.param.explorer ? "_with_the_explorer" : "");
                         });

}  // namespace
}  // namespace korvane::test
