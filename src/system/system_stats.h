#pragma once

// The cheap, stateless readings behind the Activity page and the tray figures: processor
// ticks and the load between two of them, memory, network byte counters and the rate
// between two of them, the battery, and the mounted volumes. Each reading asks the
// kernel once (files under /proc and /sys) and returns plain values; nothing is cached.
//
// Every reader takes the root folder the kernel's files are read under ("" for the
// running system), so a test hands it a recorded tree with known answers.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/mount_table.h"

namespace korvane {

// Cumulative processor ticks since start-up, summed over every processor.
struct CPUTicks {
    std::uint64_t user = 0;
    std::uint64_t system = 0;  // kernel, interrupts and time stolen by a hypervisor
    std::uint64_t idle = 0;    // idle and waiting for input or output
    std::uint64_t nice = 0;

    bool operator==(const CPUTicks&) const = default;
};

// One memory reading in bytes.
struct MemoryStats {
    std::int64_t used = 0;        // total − available: what programs and the kernel hold
    std::int64_t total = 0;       // physical memory
    std::int64_t wired = 0;       // memory the kernel can't reclaim or swap out
    std::int64_t compressed = 0;  // memory zswap or zram take for compressed pages
    std::int64_t swapUsed = 0;
    int pressure = 1;  // 1 normal, 2 warning, 4 critical; 1 when the kernel gives no figure

    bool operator==(const MemoryStats&) const = default;
};

// The state of the first system battery.
struct BatteryStats {
    int percent = 0;
    bool isCharging = false;
    bool isPluggedIn = false;  // a mains or USB supply is online
    std::optional<int> cycleCount;
    std::optional<int> healthPercent;     // full capacity against design capacity
    std::optional<double> temperature;    // degrees Celsius
    std::optional<double> watts;          // positive while charging, negative while discharging
    std::optional<int> minutesRemaining;  // to full while charging, else to empty; at least 1

    bool operator==(const BatteryStats&) const = default;
};

// One mounted volume.
struct VolumeInfo {
    std::string url;  // the mount folder
    std::string name;
    std::int64_t total = 0;  // always above 0
    std::int64_t free = 0;   // bytes an unprivileged user may still write

    bool operator==(const VolumeInfo&) const = default;
};

// Received and sent byte counts.
struct NetworkBytes {
    std::uint64_t received = 0;
    std::uint64_t sent = 0;

    bool operator==(const NetworkBytes&) const = default;
};

namespace SystemStats {

// From /proc/stat; absent when it can't be read.
std::optional<CPUTicks> readCPUTicks(const std::string& root = "");
// The busy fraction (0 to 1) between two readings; 0 when any counter went back.
double cpuUsage(const CPUTicks& previous, const CPUTicks& current);

// From /proc/meminfo, /proc/pressure/memory and zram's statistics; absent when
// /proc/meminfo gives no total.
std::optional<MemoryStats> memory(const std::string& root = "");

// Per-second rate of a counter between two readings; 0 when it went back (an interface
// that was reset or went away, a suspend) or when no time passed.
double rate(std::uint64_t from, std::uint64_t to, double seconds);

// The byte counters of the physical interfaces (those backed by a device), or of every
// interface but the loopback when the machine has no physical one (a container, a VM
// with paravirtual links only); zeros when /proc/net/dev can't be read.
NetworkBytes networkBytes(const std::string& root = "");

// The first battery that powers the system (peripherals' batteries are left out);
// absent without one, or when it gives no charge figure.
std::optional<BatteryStats> battery(const std::string& root = "");

// The mounted volumes a user would recognise as drives, in mount order, one per file
// system.
std::vector<VolumeInfo> volumes();
// Keeps the first of the volumes that are one file system: subvolumes of one btrfs and
// bind mounts share the device number of the mount table (their super block's, not the
// one stat gives a subvolume) or the block device they were mounted from. A volume the
// table doesn't list stays.
std::vector<VolumeInfo> oneRowPerFileSystem(std::vector<VolumeInfo> volumes, const std::vector<MountEntry>& table);

}  // namespace SystemStats

}  // namespace korvane
