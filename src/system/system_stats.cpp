/*
 * Reads processor, memory, network, battery and volume figures from the kernel's text files under
 * a given root and turns each into one of the plain structs the header declares. Helpers in the
 * unnamed namespace bound parsed numbers, list sysfs folders in a fixed order and read zram and
 * pressure figures, which memory() folds into its one reading. Tick and byte counters mean
 * something only in pairs: a caller keeps two readings and passes them to cpuUsage or rate.
 * volumes() filters the platform's mounted volumes and hands them, with the mount table, to
 * oneRowPerFileSystem, which drops repeats of one file system.
 */
#include "system/system_stats.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "platform/directory_entries.h"
#include "platform/mounted_volumes.h"
#include "platform/small_file.h"
#include "system/proc_text.h"

namespace korvane {
namespace SystemStats {
namespace {

// The kernel writes its sizes as unsigned counts of KiB or bytes; a figure beyond what
// a 64-bit byte count can hold many times over (or below 0) is not one it wrote.
constexpr std::int64_t largestKiB = std::numeric_limits<std::int64_t>::max() / 1024 / 64;
// The division by 64 leaves room for sums: zramBytes adds such figures and caps its running total
// at this bound, so total plus one more figure can never overflow.
constexpr std::int64_t largestBytes = std::numeric_limits<std::int64_t>::max() / 64;

// An absent value passes through unchanged; a present value outside lowest..highest becomes
// absent, so the callers' value_or fallbacks treat it like a file that could not be read.
std::optional<std::int64_t> within(std::optional<std::int64_t> value, std::int64_t lowest, std::int64_t highest) {
    if (value && (*value < lowest || *value > highest)) return std::nullopt;
    return value;
}

// Clamping in double before the cast keeps a huge figure from an out-of-range conversion: 3e9
// becomes INT_MAX, and a fraction is cut toward zero.
int clampedInt(double value) {
    return static_cast<int>(std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// lstat, not stat, so a symbolic link counts as present even when its target is gone;
// /sys/class/net/<name>/device is such a link.
bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

std::optional<std::string> firstWord(const std::string& path) {
    auto line = readFirstLine(path);
    if (!line) return std::nullopt;
    const auto parts = ProcText::words(*line);
    // A file that reads but holds only blanks gives an empty word, not absent, so a caller's
    // value_or default does not apply to it.
    if (parts.empty()) return std::string();
    return std::string(parts.front());
}

// The folder names under a folder, sorted, so "BAT0" comes before "BAT1".
std::vector<std::string> sortedNames(const std::string& folder) {
    std::vector<std::string> names;
    if (const auto entries = listDirectory(folder)) {
        for (const auto& entry : *entries) names.push_back(entry.name);
    }
    // Sorting fixes which battery counts as the first one and makes every reading walk devices in
    // the same order.
    std::sort(names.begin(), names.end());
    return names;
}

// Bytes zram devices take for the compressed pages they hold (the third figure of
// mm_stat, the memory the device really uses).
std::int64_t zramBytes(const std::string& root) {
    std::int64_t total = 0;
    for (const auto& name : sortedNames(root + "/sys/block")) {
        if (name.rfind("zram", 0) != 0) continue;
        const auto line = readFirstLine(root + "/sys/block/" + name + "/mm_stat");
        if (!line) continue;
        const auto parts = ProcText::words(*line);
        if (parts.size() < 3) continue;
        // The third mm_stat figure; one that is unparsable or out of range counts as 0, and the
        // running total saturates at largestBytes instead of wrapping.
        const auto bytes = within(ProcText::number<std::int64_t>(parts[2]), 0, largestBytes).value_or(0);
        total = std::min(largestBytes, total + bytes);
    }
    return total;
}

// 1 below 10 % of recent time stalled on memory, 2 below 40 %, 4 above.
int pressureLevel(const std::string& root) {
    const auto text = readSmallFile(root + "/proc/pressure/memory");
    // A kernel without pressure stall information reads as normal.
    if (!text) return 1;
    for (std::string_view line : ProcText::lines(*text)) {
        const auto parts = ProcText::words(line);
        // Only the first "some" line's avg10 figure decides; substr(6) drops "avg10=", so
        // "avg10=12.50" gives 12.5 and level 2.
        if (parts.size() < 2 || parts[0] != "some" || parts[1].rfind("avg10=", 0) != 0) continue;
        const std::string value(parts[1].substr(6));
        char* end = nullptr;
        const double percent = std::strtod(value.c_str(), &end);
        // A figure strtod can't read, or an infinite or NaN one, falls back to normal rather than
        // guessing.
        if (end == value.c_str() || !std::isfinite(percent)) return 1;
        if (percent < 10) return 1;
        if (percent < 40) return 2;
        return 4;
    }
    return 1;
}

}  // namespace

std::optional<CPUTicks> readCPUTicks(const std::string& root) {
    const auto line = readFirstLine(root + "/proc/stat");
    if (!line) return std::nullopt;
    const auto parts = ProcText::words(*line);
    // cpu user nice system idle iowait irq softirq steal ...
    if (parts.size() < 5 || parts[0] != "cpu") return std::nullopt;
    std::uint64_t values[8] = {};
    // Up to eight counters after the "cpu" label are read; a kernel listing fewer leaves the rest
    // at 0, and any non-numeric one rejects the whole reading.
    for (std::size_t index = 1; index < parts.size() && index <= 8; ++index) {
        const auto value = ProcText::number<std::uint64_t>(parts[index]);
        if (!value) return std::nullopt;
        values[index - 1] = *value;
    }
    CPUTicks ticks;
    ticks.user = values[0];
    ticks.nice = values[1];
    // irq, softirq and steal go into system, iowait into idle; guest fields beyond steal are
    // ignored. For example user 100, nice 0, system 50, idle 800, iowait 20, irq 5, softirq 5,
    // steal 0 gives system 60 and idle 820.
    ticks.system = values[2] + values[5] + values[6] + values[7];
    ticks.idle = values[3] + values[4];
    return ticks;
}

double cpuUsage(const CPUTicks& previous, const CPUTicks& current) {
    // Checking each counter first keeps the unsigned subtractions below from wrapping when a
    // reading is older than the one before it.
    if (current.user < previous.user || current.system < previous.system || current.nice < previous.nice ||
        current.idle < previous.idle) {
        return 0;
    }
    // For example, busy going from 160 to 190 and idle from 820 to 890 gives 30 / (30 + 70) = 0.3.
    const auto busy = static_cast<double>((current.user + current.system + current.nice) -
                                          (previous.user + previous.system + previous.nice));
    const auto idle = static_cast<double>(current.idle - previous.idle);
    const double total = busy + idle;
    return total > 0 ? busy / total : 0;
}

std::optional<MemoryStats> memory(const std::string& root) {
    const auto text = readSmallFile(root + "/proc/meminfo");
    if (!text) return std::nullopt;
    // Each key is looked up and bounded on its own, so one missing or absurd line only drops that
    // figure to its fallback.
    const auto kib = [&](std::string_view key) { return within(ProcText::keyedValue(*text, key), 0, largestKiB); };
    const auto total = kib("MemTotal");
    if (!total || *total <= 0) return std::nullopt;
    // Kernels before 3.14 have no MemAvailable; free plus the page cache is its old estimate.
    const std::int64_t available =
        kib("MemAvailable")
            .value_or(kib("MemFree").value_or(0) + kib("Buffers").value_or(0) + kib("Cached").value_or(0));
    MemoryStats stats;
    stats.total = *total * 1024;
    // MemTotal 16000000 kB with MemAvailable 6000000 kB gives used = 10000000 × 1024 bytes.
    stats.used = (*total - available) * 1024;
    stats.wired = (kib("Unevictable").value_or(0) + kib("SUnreclaim").value_or(0) + kib("KernelStack").value_or(0) +
                   kib("PageTables").value_or(0)) *
                  1024;
    // Zswap is in KiB and scaled; zramBytes already returns bytes.
    stats.compressed = kib("Zswap").value_or(0) * 1024 + zramBytes(root);
    // Clamped at 0, so a SwapFree above SwapTotal or missing swap lines give no used swap.
    stats.swapUsed = std::max<std::int64_t>(0, kib("SwapTotal").value_or(0) - kib("SwapFree").value_or(0)) * 1024;
    stats.pressure = pressureLevel(root);
    return stats;
}

double rate(std::uint64_t from, std::uint64_t to, double seconds) {
    // From 1000 to 4000 over 2 seconds gives 1500 per second.
    if (to >= from && seconds > 0) return static_cast<double>(to - from) / seconds;
    return 0;
}

NetworkBytes networkBytes(const std::string& root) {
    const auto text = readSmallFile(root + "/proc/net/dev");
    if (!text) return {};
    NetworkBytes physical;
    NetworkBytes everything;
    bool anyPhysical = false;
    for (std::string_view line : ProcText::lines(*text)) {
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;  // the two header lines
        const auto nameWords = ProcText::words(line.substr(0, colon));
        // A name part that is empty or holds several words is not an interface line and is
        // skipped.
        if (nameWords.size() != 1) continue;
        const std::string name(nameWords.front());
        if (name == "lo") continue;
        const auto fields = ProcText::words(line.substr(colon + 1));
        // Nine fields are needed: eight receive columns come before transmitted bytes, which is
        // fields[8].
        if (fields.size() < 9) continue;
        const auto received = ProcText::number<std::uint64_t>(fields[0]);
        const auto sent = ProcText::number<std::uint64_t>(fields[8]);
        // An interface whose byte counts don't parse is left out of both totals.
        if (!received || !sent) continue;
        // Every non-loopback interface is summed as well, so the fallback total is ready when no
        // device-backed one turns up.
        everything.received += *received;
        everything.sent += *sent;
        // Bridges, veth pairs and tunnels carry the same traffic again; only interfaces
        // backed by a device count when there are any.
        if (exists(root + "/sys/class/net/" + name + "/device")) {
            anyPhysical = true;
            physical.received += *received;
            physical.sent += *sent;
        }
    }
    return anyPhysical ? physical : everything;
}

std::optional<BatteryStats> battery(const std::string& root) {
    const std::string supplies = root + "/sys/class/power_supply/";
    // First pass: plugged-in is a machine-wide fact, true when any mains or USB supply reports
    // online 1, whichever battery is chosen below.
    const auto names = sortedNames(supplies);
    bool pluggedIn = false;
    for (const auto& name : names) {
        const auto type = firstWord(supplies + name + "/type");
        if (type && (*type == "Mains" || *type == "USB" || *type == "USB_C") &&
            ProcText::integerFile(supplies + name + "/online").value_or(0) == 1) {
            pluggedIn = true;
        }
    }
    for (const auto& name : names) {
        const std::string folder = supplies + name + "/";
        if (firstWord(folder + "type").value_or("") != "Battery") continue;
        // A mouse's or a headset's battery says so; the system's says "System" or nothing.
        if (firstWord(folder + "scope").value_or("System") == "Device") continue;
        // A battery with no present file is taken as present.
        if (ProcText::integerFile(folder + "present").value_or(1) == 0) continue;
        // Figures in µWh, µAh, µW or µA: 2^53 of them is more than any battery holds, and
        // keeps every sum and product below in range. Amounts held are never negative;
        // flows may be.
        constexpr std::int64_t largest = std::int64_t{1} << 53;
        const auto number = [&](const char* file) {
            return within(ProcText::integerFile(folder + file), -largest, largest);
        };
        const auto amount = [&](const char* file) { return within(ProcText::integerFile(folder + file), 0, largest); };
        // Energy figures (µWh, µW) where the firmware gives them, else charge (µAh, µA).
        auto now = amount("energy_now");
        auto full = amount("energy_full");
        auto design = amount("energy_full_design");
        auto flow = number("power_now");
        // Energy is used only when both energy_now and energy_full read; otherwise all four
        // figures switch to charge so the units never mix.
        const bool byEnergy = now && full;
        if (!byEnergy) {
            now = amount("charge_now");
            full = amount("charge_full");
            design = amount("charge_full_design");
            flow = number("current_now");
        }
        BatteryStats stats;
        if (now && full && *full >= 1) {
            // Integer arithmetic: now 45000000 and full 50000000 give 90. Without a usable full
            // figure the driver's capacity file is used, and a battery with neither is skipped for
            // the next one.
            stats.percent = clampedInt(static_cast<double>(*now * 100 / *full));
        } else if (const auto capacity = number("capacity")) {
            stats.percent = clampedInt(static_cast<double>(*capacity));
        } else {
            continue;
        }
        const std::string status = firstWord(folder + "status").value_or("");
        stats.isCharging = status == "Charging";
        stats.isPluggedIn = pluggedIn;
        // Drivers that keep no count report 0.
        if (const auto cycles = number("cycle_count"); cycles && *cycles > 0)
            stats.cycleCount = clampedInt(static_cast<double>(*cycles));
        if (full && design && *design >= 1) {
            // full 45000000 against design 50000000 gives 90.
            stats.healthPercent =
                clampedInt(std::round(static_cast<double>(*full) / static_cast<double>(*design) * 100));
        }
        // The kernel gives tenths of a degree: 312 becomes 31.2.
        if (const auto temp = number("temp")) stats.temperature = static_cast<double>(*temp) / 10;
        // The flow's magnitude; its sign follows the direction the status reports.
        std::optional<double> watts;
        // power_now is in µW, so /1e6 gives watts; otherwise µA × µV is 1e-12 W, so 1500000 µA at
        // 12000000 µV gives 18 W.
        if (const auto power = number("power_now")) {
            watts = std::abs(static_cast<double>(*power)) / 1e6;
        } else if (const auto current = number("current_now"), voltage = number("voltage_now"); current && voltage) {
            watts = std::abs(static_cast<double>(*current)) * static_cast<double>(*voltage) / 1e12;
        }
        // Only a "Discharging" status makes the figure negative; "Full" or "Not charging" keep it
        // positive.
        if (watts && status == "Discharging") *watts = -*watts;
        if (watts) stats.watts = watts;
        // The kernel's own estimate in seconds wins when the driver offers one.
        std::optional<std::int64_t> seconds =
            stats.isCharging ? number("time_to_full_now") : number("time_to_empty_now");
        std::optional<std::int64_t> minutes;
        if (seconds) {
            minutes = *seconds / 60;
        } else if (flow && *flow != 0 && now && full && (stats.isCharging || status == "Discharging")) {
            const double rateNow = std::abs(static_cast<double>(*flow));
            const double left = stats.isCharging ? static_cast<double>(*full - *now) : static_cast<double>(*now);
            minutes = static_cast<std::int64_t>(left / rateNow * 60);
        }
        // An estimate under one minute is left absent, which keeps the header's at-least-1 rule.
        if (minutes && *minutes >= 1) stats.minutesRemaining = clampedInt(static_cast<double>(*minutes));
        // The first battery that yields a percentage ends the search; later ones are not read.
        return stats;
    }
    return std::nullopt;
}

std::vector<VolumeInfo> oneRowPerFileSystem(std::vector<VolumeInfo> volumes, const std::vector<MountEntry>& table) {
    const auto entryOf = [&](const std::string& path) -> const MountEntry* {
        // The last mount on a folder is the one in sight.
        for (auto entry = table.rbegin(); entry != table.rend(); ++entry) {
            if (entry->mountPoint == path) return &*entry;
        }
        return nullptr;
    };
    // Only a source under /dev/ names a block device; sources like "tmpfs" are shared by unrelated
    // mounts and must not match.
    const auto fromDevice = [](const MountEntry& entry) { return entry.source.rfind("/dev/", 0) == 0; };
    std::vector<VolumeInfo> kept;
    std::vector<const MountEntry*> keptEntries;
    for (auto& volume : volumes) {
        const MountEntry* entry = entryOf(volume.url);
        // A volume repeats a kept one when its device number matches, or when both came from the
        // same block device. Unlisted volumes have a null entry and never match or get matched.
        const bool seen = entry && std::any_of(keptEntries.begin(), keptEntries.end(), [&](const MountEntry* other) {
                              return other && (other->device == entry->device ||
                                               (fromDevice(*entry) && other->source == entry->source));
                          });
        if (seen) continue;
        // The entry is kept even when null so later volumes compare against every kept row.
        keptEntries.push_back(entry);
        kept.push_back(std::move(volume));
    }
    return kept;
}

std::vector<VolumeInfo> volumes() {
    std::vector<VolumeInfo> result;
    for (auto& volume : mountedVolumes()) {
        // Volumes reporting no size are dropped, which keeps VolumeInfo's total above 0; negative
        // available space is clamped to 0.
        if (volume.total <= 0) continue;
        result.push_back(VolumeInfo{std::move(volume.path), std::move(volume.name), volume.total,
                                    std::max<std::int64_t>(0, volume.available)});
    }
    return oneRowPerFileSystem(std::move(result), readMountTable());
}

}  // namespace SystemStats
}  // namespace korvane
