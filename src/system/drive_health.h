#pragma once

// The internal drives with their model, size, health and TRIM. The drives are the
// block devices the kernel lists with a device behind them (no loop, RAM, zram,
// device-mapper or optical devices). The model and size come from UDisks2 on the
// system bus, else from /sys; health from "smartctl -j -H" when Korvane may read the
// device (as root), else from UDisks2's ATA SMART verdict or, from UDisks 2.10 on, its
// NVMe controller's critical warnings; TRIM from the queue's discard limit. Whatever
// can't be learnt stays unknown.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system_bus.h"

namespace korvane {

struct DriveInfo {
    std::string device;  // the kernel's name ("nvme0n1", "sda")
    std::string model;   // "Drive" when nothing names it
    std::optional<std::int64_t> bytes;
    std::optional<std::string> smartStatus;  // "Verified" or "Failing"; unknown when absent
    std::optional<bool> trim;

    bool operator==(const DriveInfo&) const = default;
};

namespace DriveHealth {

// Where the facts come from; the defaults ask the running system.
struct Sources {
    std::string root;  // /sys and /dev are read under it
    // UDisks2's object tree; absent without the service.
    std::function<std::optional<BusObjects>()> udisks;
    // smartctl's JSON answer for a device path; absent when it can't be asked.
    std::function<std::optional<std::string>(const std::string& device)> smartctl;

    static Sources system();
};

std::vector<DriveInfo> read(const Sources& sources = Sources::system());

// "Verified" when smartctl's JSON says the health check passed, "Failing" when it
// failed; absent when it holds no verdict.
std::optional<std::string> parseSmartctl(std::string_view json);

}  // namespace DriveHealth

}  // namespace korvane
