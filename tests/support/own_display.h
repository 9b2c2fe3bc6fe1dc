#pragma once

// Runs one case of the test program itself in a child process, on an Xvfb display of its
// own (1024 by 600 pixels) and Qt's X platform, for what only a real X server shows: the
// case is one of the program's disabled ones (DISABLED_…), which only this run starts.
// `work` is the test's temporary folder; the display and the session's runtime folder
// live there and end with the child.

#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"

namespace korvane::test {

inline ProcessResult runOnADisplayOfItsOwn(const std::string& testCase, const std::string& work,
                                           std::vector<std::string> environment, int seconds = 120) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string runtime = work + "/run";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const std::string script = R"sh(
work=$1
Xvfb -displayfd 3 -screen 0 1024x600x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
server=$!
trap 'kill $server' EXIT
timeout 60 sh -c 'until [ -s "$1" ]; do sleep 0.05; done' sh "$work/display" || { cat "$work/xvfb.log"; exit 1; }
DISPLAY=":$(cat "$work/display")" "$2" --gtest_also_run_disabled_tests --gtest_filter="$3"
)sh";
    environment.insert(environment.end(), {"QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=" + runtime,
                                           "ASAN_OPTIONS=detect_leaks=0"});
    return run({"timeout", std::to_string(seconds), "sh", "-c", script, "sh", work, self, testCase}, environment);
}

}  // namespace korvane::test
