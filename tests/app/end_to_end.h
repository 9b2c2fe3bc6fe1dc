#pragma once

// Shared by the end-to-end tests of this folder: each runs one of its scripts with the
// real korvane executable on an Xvfb display and a session bus of their own, and reads the
// steps the script printed as it went.

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/temp_tree.h"

namespace korvane::test {

// The first of the tools that is not installed here, if any.
inline std::optional<std::string> missingTool(std::initializer_list<const char*> tools) {
    for (const char* tool : tools) {
        if (!hasProgram(tool)) return std::string(tool);
    }
    return std::nullopt;
}

// Runs tests/app/`script` with the executable and `tree` as its working folder, in a
// session bus of its own and with none of the caller's displays.
// `more` adds settings of the script's own ("NAME=value").
inline ProcessResult runSession(const std::string& script, const TempTree& tree,
                                std::initializer_list<std::string> more = {}) {
    std::vector<std::string> environment = {"DISPLAY=", "WAYLAND_DISPLAY=", "KORVANE_POPOVER_HEIGHT=660"};
    environment.insert(environment.end(), more.begin(), more.end());
    return run(
        {"dbus-run-session", "--", std::string(KORVANE_SOURCE_DIR "/tests/app/") + script, KORVANE_EXE, tree.path()},
        environment);
}

// Every step was printed as done; the script's output and the app's log tell which was not.
inline void expectSteps(const ProcessResult& result, std::initializer_list<const char*> steps, const TempTree& tree) {
    for (const char* step : steps) {
        EXPECT_NE(result.output.find(step), std::string::npos) << step << "\n"
                                                               << result.output << readFile(tree / "app.log");
    }
}

// When the test has failed, the files the script left for a look (pictures of windows, the
// app's log) are copied into a temporary folder of their own, which outlives the test's,
// and its path is printed. A test that passes leaves nothing behind.
inline void keepForALookOnFailure(const TempTree& tree, std::initializer_list<const char*> names) {
    if (!::testing::Test::HasFailure()) return;
    std::string folder = std::filesystem::path(tree.path()).parent_path() / "korvane-failed-XXXXXX";
    if (!::mkdtemp(folder.data())) return;
    for (const char* name : names) {
        std::error_code ignored;
        std::filesystem::copy_file(tree / name, std::filesystem::path(folder) / name, ignored);
    }
    std::printf("What the failed run left: %s\n", folder.c_str());
}

}  // namespace korvane::test
