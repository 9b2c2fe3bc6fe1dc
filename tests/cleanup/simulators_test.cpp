/*
 * Checks reading the simulator listing, which is a JSON object of runtime identifiers each holding
 * an array of devices, into SimulatorDevice values. It also checks turning runtime identifiers
 * into short labels, and the behaviour on a machine without xcrun. Bad input at any level gives an
 * empty list rather than an error.
 */
#include "cleanup/simulators.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace korvane::test {

TEST(Simulators, ParsesTheDeviceListing) {
    const auto devices = DevTools::parseSimulators(R"({"devices": {
        "com.apple.CoreSimulator.SimRuntime.iOS-9-0": [
            {"udid": "U9", "name": "iPhone 6s", "isAvailable": false, "dataPath": "/sim/U9/data"}
        ],
        "com.apple.CoreSimulator.SimRuntime.iOS-17-2": [
            {"udid": "UB", "name": "iPhone 15", "isAvailable": "yes"},
            {"udid": "UA"},
            {"name": "no udid"},
            {"udid": 7, "name": "numeric udid"}
        ],
        "com.apple.CoreSimulator.SimRuntime.watchOS-10-0": []
    }})");
    // Runtimes sort by label as text, so "iOS 17.2" comes before "iOS 9.0". Devices with no udid,
    // or with a non-string udid, are dropped, and an empty runtime adds nothing.
    const std::vector<SimulatorDevice> expected = {
        {"UA", "UA", "iOS 17.2", true, ""},                     // no name: the udid; no availability: available
        {"UB", "iPhone 15", "iOS 17.2", true, ""},              // a mistyped member counts as missing
        {"U9", "iPhone 6s", "iOS 9.0", false, "/sim/U9/data"},  // plain text order: "17" before "9"
    };
    EXPECT_EQ(devices, expected);

    // Wrong container types, at the top or inside a runtime, make the whole listing count as
    // empty.
    for (const char* unreadable : {"", "[]", "not json", R"({"devices": []})", R"({"devices": {"r": {}}})",
                                   R"({"devices": {"r": [1]}})", R"({"other": {}})"}) {
        EXPECT_TRUE(DevTools::parseSimulators(unreadable).empty()) << unreadable;
    }
}

TEST(Simulators, RuntimeLabels) {
    // The known prefix is dropped, the first hyphen becomes a space and later ones become dots;
    // the custom name shows the same rule applies without the prefix.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"com.apple.CoreSimulator.SimRuntime.iOS-17-2", "iOS 17.2"},
        {"com.apple.CoreSimulator.SimRuntime.watchOS-10-0", "watchOS 10.0"},
        {"com.apple.CoreSimulator.SimRuntime.xrOS-1-0-1", "xrOS 1.0.1"},
        {"com.apple.CoreSimulator.SimRuntime.tvOS", "tvOS"},
        {"custom-runtime-name", "custom runtime.name"},
    };
    for (const auto& [identifier, label] : cases) EXPECT_EQ(DevTools::runtimeLabel(identifier), label);
}

TEST(Simulators, AbsentWithoutTheTool) {
    // Runs only where xcrun is missing: the listing is then nullopt, which is distinct from an
    // empty list, and the delete reports a nonzero status.
    if (::access("/usr/bin/xcrun", X_OK) == 0) GTEST_SKIP() << "this machine has xcrun";
    EXPECT_EQ(DevTools::simulators(), std::nullopt);
    EXPECT_NE(DevTools::deleteUnavailableSimulators().status, 0);
}

}  // namespace korvane::test
