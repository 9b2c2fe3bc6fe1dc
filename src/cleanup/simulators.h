#pragma once

// The devices of the simulator tool ("/usr/bin/xcrun simctl"). Where the tool is not
// installed, as on every Linux machine, the list is absent and callers take that as
// the tool being unavailable.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/shell.h"
#include "cleanup/simulator_device.h"

namespace korvane::DevTools {

// Absent when the tool fails or cannot start.
std::optional<std::vector<SimulatorDevice>> simulators();
// The devices of the tool's JSON listing, sorted by runtime label, then name.
std::vector<SimulatorDevice> parseSimulators(std::string_view json);
// "com.apple.CoreSimulator.SimRuntime.iOS-17-2" → "iOS 17.2".
std::string runtimeLabel(std::string_view identifier);

// Deletes the devices whose runtime is no longer installed.
ShellResult deleteUnavailableSimulators();

}  // namespace korvane::DevTools
