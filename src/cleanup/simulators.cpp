/*
 * Lists simulator devices by running xcrun simctl with JSON output under the probe limit. The
 * "devices" object is parsed per runtime identifier, each identifier becomes a display label, and
 * the devices are sorted. parseSimulators and runtimeLabel run no program, so they work on any
 * text. Deleting unavailable devices runs the tool itself under the longer tool limit.
 */
#include "cleanup/simulators.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "cleanup/tool_output.h"

namespace korvane {

namespace {

constexpr const char* xcrun = "/usr/bin/xcrun";

}  // namespace

std::optional<std::vector<SimulatorDevice>> DevTools::simulators() {
    ShellResult result = Shell::exec(xcrun, {"simctl", "list", "devices", "-j"}, {}, Shell::probeLimit);
    // Where xcrun is missing, exec reports -1, so the list is absent.
    if (result.status != 0) return std::nullopt;
    return parseSimulators(result.output);
}

std::vector<SimulatorDevice> DevTools::parseSimulators(std::string_view json) {
    // With exceptions off, bad JSON gives a discarded value rather than an object, and the result
    // is an empty list.
    nlohmann::json root = nlohmann::json::parse(json, nullptr, false);
    if (!root.is_object()) return {};
    auto devices = root.find("devices");
    if (devices == root.end() || !devices->is_object()) return {};

    // One malformed runtime or device makes the whole listing unreadable.
    std::vector<SimulatorDevice> found;
    for (const auto& [runtime, list] : devices->items()) {
        if (!list.is_array()) return {};
        const std::string label = runtimeLabel(runtime);
        for (const auto& device : list) {
            // A wrong-shaped list or device drops everything gathered so far, but a device without
            // a udid is only skipped.
            if (!device.is_object()) return {};
            std::optional<std::string> udid = ToolOutput::textMember(device, "udid");
            if (!udid) continue;
            auto available = device.find("isAvailable");
            // The name falls back to the udid. A missing or non-boolean isAvailable counts as
            // available.
            found.push_back({*udid, ToolOutput::textMember(device, "name").value_or(*udid), label,
                             available != device.end() && available->is_boolean() ? available->get<bool>() : true,
                             ToolOutput::textMember(device, "dataPath").value_or("")});
        }
    }
    // This is byte order, so "iOS 17.2" sorts before "iOS 9.0". Equal runtime and name keep the
    // tool's order.
    std::stable_sort(found.begin(), found.end(), [](const SimulatorDevice& a, const SimulatorDevice& b) {
        if (a.runtime != b.runtime) return a.runtime < b.runtime;
        return a.name < b.name;
    });
    return found;
}

std::string DevTools::runtimeLabel(std::string_view identifier) {
    constexpr std::string_view prefix = "com.apple.CoreSimulator.SimRuntime.";
    // For "com.apple.CoreSimulator.SimRuntime.watchOS-10-0", the first dash splits off "10-0",
    // which becomes "10.0", giving "watchOS 10.0". Without a dash, the stripped identifier is
    // returned as it is.
    std::string rest = ToolOutput::removingAll(identifier, prefix);
    std::size_t dash = rest.find('-');
    if (dash == std::string::npos) return rest;
    std::string version = rest.substr(dash + 1);
    std::replace(version.begin(), version.end(), '-', '.');
    return rest.substr(0, dash) + " " + version;
}

ShellResult DevTools::deleteUnavailableSimulators() {
    return Shell::exec(xcrun, {"simctl", "delete", "unavailable"}, {}, Shell::toolLimit);
}

}  // namespace korvane
