// The cheap readings over recorded /proc and /sys trees with known answers, and once
// over the real /proc against free(1); the volumes over a recorded mount table and over
// real bind mounts in a mount namespace of the test's own.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <sstream>

#include "platform/mounted_volumes.h"

#include "support/own_namespace.h"
#include "support/process.h"
#include "support/temp_tree.h"
#include "system/system_stats.h"

namespace korvane {
namespace {

using test::TempTree;

TEST(SystemStatsTest, ProcessorShareBetweenTwoRecordedSamples) {
    TempTree first;
    TempTree second;
    // user nice system idle iowait irq softirq steal
    first.write("proc/stat", "cpu  100 10 50 800 40 0 0 0 0 0\ncpu0 100 10 50 800 40 0 0 0 0 0\n");
    second.write("proc/stat", "cpu  160 10 70 900 60 5 5 0 0 0\ncpu0 160 10 70 900 60 5 5 0 0 0\n");
    const auto before = SystemStats::readCPUTicks(first.path());
    const auto after = SystemStats::readCPUTicks(second.path());
    ASSERT_TRUE(before && after);
    EXPECT_EQ(*before, (CPUTicks{100, 50, 840, 10}));
    // busy +90 (user 60, system 20, irq 5, softirq 5), idle +120 (idle 100, iowait 20)
    EXPECT_DOUBLE_EQ(SystemStats::cpuUsage(*before, *after), 90.0 / 210.0);
}

TEST(SystemStatsTest, ProcessorShareEdgeCases) {
    const CPUTicks base{100, 100, 100, 100};
    struct Case {
        CPUTicks current;
        double share;
    };
    const Case cases[] = {
        {base, 0},                  // nothing passed
        {{99, 200, 200, 200}, 0},   // user went back
        {{200, 200, 200, 99}, 0},   // nice went back
        {{100, 100, 150, 100}, 0},  // only idle ticks
        {{150, 110, 100, 140}, 1},  // only busy ticks
    };
    for (const auto& one : cases) EXPECT_DOUBLE_EQ(SystemStats::cpuUsage(base, one.current), one.share);
    TempTree empty;
    EXPECT_FALSE(SystemStats::readCPUTicks(empty.path()));
}

TEST(SystemStatsTest, CounterRates) {
    EXPECT_EQ(SystemStats::rate(100, 50, 2), 0);
    EXPECT_EQ(SystemStats::rate(0, 100, 0), 0);
    EXPECT_EQ(SystemStats::rate(0, 100, 2), 50);
    EXPECT_EQ(SystemStats::rate(1ULL << 40, (1ULL << 40) + 3000, 3), 1000);
}

TEST(SystemStatsTest, MemoryFiguresFromRecordedTree) {
    TempTree root;
    root.write("proc/meminfo",
               "MemTotal:       16000000 kB\nMemFree:         2000000 kB\nMemAvailable:    6000000 kB\n"
               "Buffers:          100000 kB\nCached:          3000000 kB\nSwapTotal:       4000000 kB\n"
               "SwapFree:        3000000 kB\nUnevictable:        1000 kB\nKernelStack:       20000 kB\n"
               "PageTables:        80000 kB\nSUnreclaim:       200000 kB\nZswap:              5000 kB\n");
    root.write("proc/pressure/memory",
               "some avg10=12.50 avg60=3.00 avg300=1.00 total=100\n"
               "full avg10=1.00 avg60=0.00 avg300=0.00 total=10\n");
    root.write("sys/block/zram0/mm_stat", "  4096000  1024000  2048000 0 2048000 0 0 0 0\n");
    const auto stats = SystemStats::memory(root.path());
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->total, 16000000LL * 1024);
    EXPECT_EQ(stats->used, 10000000LL * 1024);
    EXPECT_EQ(stats->wired, 301000LL * 1024);
    EXPECT_EQ(stats->compressed, 5000LL * 1024 + 2048000);
    EXPECT_EQ(stats->swapUsed, 1000000LL * 1024);
    EXPECT_EQ(stats->pressure, 2);
}

TEST(SystemStatsTest, MemoryPressureLevelsAndFallbacks) {
    const std::pair<const char*, int> levels[] = {{"some avg10=0.00 avg60=0 avg300=0 total=0\n", 1},
                                                  {"some avg10=39.99 avg60=0 avg300=0 total=0\n", 2},
                                                  {"some avg10=40.00 avg60=0 avg300=0 total=0\n", 4},
                                                  {"garbage\n", 1}};
    for (const auto& [text, level] : levels) {
        TempTree root;
        root.write("proc/meminfo", "MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 250 kB\n");
        root.write("proc/pressure/memory", text);
        const auto stats = SystemStats::memory(root.path());
        ASSERT_TRUE(stats);
        EXPECT_EQ(stats->pressure, level) << text;
        // Without MemAvailable: free + buffers + cached is what is available.
        EXPECT_EQ(stats->used, 600 * 1024);
        EXPECT_EQ(stats->compressed, 0);
    }
    TempTree missing;
    EXPECT_FALSE(SystemStats::memory(missing.path()));
}

constexpr const char* netHeader =
    "Inter-|   Receive                                                |  Transmit\n"
    " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls "
    "carrier compressed\n";

TEST(SystemStatsTest, NetworkCountsPhysicalInterfacesOnly) {
    TempTree root;
    root.write("proc/net/dev", std::string(netHeader) +
                                   "    lo: 999999 10 0 0 0 0 0 0 999999 10 0 0 0 0 0 0\n"
                                   "  eth0: 5000 20 0 0 0 0 0 0 700 5 0 0 0 0 0 0\n"
                                   "wlan0: 100 1 0 0 0 0 0 0 30 1 0 0 0 0 0 0\n"
                                   "docker0: 4000 20 0 0 0 0 0 0 600 5 0 0 0 0 0 0\n");
    root.mkdir("sys/class/net/eth0/device");
    root.mkdir("sys/class/net/wlan0/device");
    root.mkdir("sys/class/net/docker0");
    EXPECT_EQ(SystemStats::networkBytes(root.path()), (NetworkBytes{5100, 730}));
}

TEST(SystemStatsTest, NetworkWithoutPhysicalInterfacesCountsAllButLoopback) {
    TempTree root;
    root.write("proc/net/dev", std::string(netHeader) +
                                   "    lo: 999999 10 0 0 0 0 0 0 999999 10 0 0 0 0 0 0\n"
                                   "  eth0: 5000 20 0 0 0 0 0 0 700 5 0 0 0 0 0 0\n");
    EXPECT_EQ(SystemStats::networkBytes(root.path()), (NetworkBytes{5000, 700}));
    TempTree missing;
    EXPECT_EQ(SystemStats::networkBytes(missing.path()), (NetworkBytes{0, 0}));
}

void writeBattery(TempTree& root, const std::string& status, const std::string& extra = {}) {
    root.write("sys/class/power_supply/AC/type", "Mains\n");
    root.write("sys/class/power_supply/AC/online", status == "Discharging" ? "0\n" : "1\n");
    root.write("sys/class/power_supply/BAT0/type", "Battery\n");
    root.write("sys/class/power_supply/BAT0/status", status + "\n");
    root.write("sys/class/power_supply/BAT0/energy_now", "30000000\n");
    root.write("sys/class/power_supply/BAT0/energy_full", "45000000\n");
    root.write("sys/class/power_supply/BAT0/energy_full_design", "50000000\n");
    root.write("sys/class/power_supply/BAT0/power_now", "15000000\n");
    root.write("sys/class/power_supply/BAT0/cycle_count", "321\n");
    root.write("sys/class/power_supply/BAT0/temp", "315\n");
    if (!extra.empty()) root.write("sys/class/power_supply/BAT0/" + extra, "0\n");
}

TEST(SystemStatsTest, BatteryCharging) {
    TempTree root;
    writeBattery(root, "Charging");
    const auto stats = SystemStats::battery(root.path());
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->percent, 66);
    EXPECT_TRUE(stats->isCharging);
    EXPECT_TRUE(stats->isPluggedIn);
    EXPECT_EQ(stats->cycleCount, 321);
    EXPECT_EQ(stats->healthPercent, 90);
    EXPECT_DOUBLE_EQ(*stats->temperature, 31.5);
    EXPECT_DOUBLE_EQ(*stats->watts, 15.0);
    EXPECT_EQ(stats->minutesRemaining, 60);  // 15 Wh to go at 15 W
}

TEST(SystemStatsTest, BatteryDischargingAndFull) {
    TempTree discharging;
    writeBattery(discharging, "Discharging");
    auto stats = SystemStats::battery(discharging.path());
    ASSERT_TRUE(stats);
    EXPECT_FALSE(stats->isCharging);
    EXPECT_FALSE(stats->isPluggedIn);
    EXPECT_DOUBLE_EQ(*stats->watts, -15.0);
    EXPECT_EQ(stats->minutesRemaining, 120);

    TempTree full;
    writeBattery(full, "Full");
    full.write("sys/class/power_supply/BAT0/energy_now", "45000000\n");
    stats = SystemStats::battery(full.path());
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->percent, 100);
    EXPECT_FALSE(stats->isCharging);
    EXPECT_TRUE(stats->isPluggedIn);
    EXPECT_FALSE(stats->minutesRemaining);  // neither charging nor discharging
    EXPECT_DOUBLE_EQ(*stats->watts, 15.0);
}

TEST(SystemStatsTest, BatteryAbsent) {
    TempTree none;
    none.write("sys/class/power_supply/AC/type", "Mains\n");
    none.write("sys/class/power_supply/AC/online", "1\n");
    EXPECT_FALSE(SystemStats::battery(none.path()));
    // A wireless mouse's battery is not the system's.
    TempTree mouse;
    mouse.write("sys/class/power_supply/hid-mouse-battery/type", "Battery\n");
    mouse.write("sys/class/power_supply/hid-mouse-battery/scope", "Device\n");
    mouse.write("sys/class/power_supply/hid-mouse-battery/capacity", "80\n");
    EXPECT_FALSE(SystemStats::battery(mouse.path()));
    // A bay without its battery.
    TempTree empty;
    writeBattery(empty, "Unknown", "present");
    EXPECT_FALSE(SystemStats::battery(empty.path()));
    // Charge figures and a capacity file only.
    TempTree capacity;
    capacity.write("sys/class/power_supply/BAT1/type", "Battery\n");
    capacity.write("sys/class/power_supply/BAT1/capacity", "42\n");
    capacity.write("sys/class/power_supply/BAT1/cycle_count", "0\n");
    const auto stats = SystemStats::battery(capacity.path());
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->percent, 42);
    EXPECT_FALSE(stats->cycleCount);  // drivers without a count report 0
    EXPECT_FALSE(stats->healthPercent);
}

// Figures the kernel would never write, but a file can hold: the readings stay within
// range (or unknown) instead of overflowing.
TEST(SystemStatsTest, HugeFiguresStayInRange) {
    // The largest figures each reading takes (2^47 - 1 KiB of memory, 2^57 - 1 bytes of
    // zram, 2^53 µWh of battery): every sum and product of them stays in range.
    TempTree root;
    const std::string kib = "140737488355327";
    root.write("proc/meminfo", "MemTotal: " + kib + " kB\nMemAvailable: 0 kB\nUnevictable: " + kib +
                                   " kB\nSUnreclaim: " + kib + " kB\nKernelStack: " + kib + " kB\nPageTables: " + kib +
                                   " kB\nSwapTotal: " + kib + " kB\nSwapFree: 0 kB\nZswap: " + kib + " kB\n");
    root.write("sys/block/zram0/mm_stat", "1 2 144115188075855871 0\n");
    root.write("sys/block/zram1/mm_stat", "1 2 144115188075855871 0\n");
    const auto memory = SystemStats::memory(root.path());
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->total, 144'115'188'075'854'848);
    EXPECT_EQ(memory->used, 144'115'188'075'854'848);
    EXPECT_EQ(memory->wired, 576'460'752'303'419'392);
    EXPECT_EQ(memory->compressed, 288'230'376'151'710'719);  // zram's share stops at 2^57 - 1 bytes
    EXPECT_EQ(memory->swapUsed, 144'115'188'075'854'848);
    // One KiB more, or a figure below 0, is none the kernel wrote: no total, no reading.
    root.write("proc/meminfo", "MemTotal: 140737488355328 kB\nMemAvailable: 0 kB\n");
    EXPECT_FALSE(SystemStats::memory(root.path()));
    root.write("proc/meminfo", "MemTotal: -1 kB\nMemAvailable: 0 kB\n");
    EXPECT_FALSE(SystemStats::memory(root.path()));

    TempTree battery;
    writeBattery(battery, "Charging");
    const std::string largest = "9007199254740992";
    for (const char* file : {"energy_full", "power_now", "cycle_count", "temp"})
        battery.write(std::string("sys/class/power_supply/BAT0/") + file, largest + "\n");
    battery.write("sys/class/power_supply/BAT0/energy_now", "4503599627370496\n");
    battery.write("sys/class/power_supply/BAT0/energy_full_design", "1\n");
    const auto stats = SystemStats::battery(battery.path());
    ASSERT_TRUE(stats);
    BatteryStats expected;
    expected.percent = 50;
    expected.isCharging = true;
    expected.isPluggedIn = true;
    expected.cycleCount = std::numeric_limits<int>::max();
    expected.healthPercent = std::numeric_limits<int>::max();
    expected.temperature = 900719925474099.2;
    expected.watts = 9007199254.740992;
    expected.minutesRemaining = 30;  // half of the battery at its full rate
    EXPECT_EQ(*stats, expected);
    // One more µWh than any battery holds, and the figure counts as not there.
    battery.write("sys/class/power_supply/BAT0/energy_full", "9007199254740993\n");
    EXPECT_FALSE(SystemStats::battery(battery.path()));
}

// free -b: "Mem: total used free shared buff/cache available".
TEST(SystemStatsTest, RealMemoryMatchesFree) {
    if (!test::hasProgram("free")) GTEST_SKIP() << "free is not installed";
    // Other programs take and give back memory while free runs, the longer the busier the
    // machine: free's figures are judged against the range of a reading before and after.
    const auto stats = SystemStats::memory();
    const auto result = test::run({"free", "-b"});
    const auto later = SystemStats::memory();
    ASSERT_TRUE(stats && later);
    ASSERT_EQ(result.status, 0);
    std::istringstream lines(result.output);
    std::string line;
    std::int64_t total = 0, available = 0, swapUsed = 0;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string label;
        words >> label;
        if (label == "Mem:") {
            std::int64_t used = 0, free = 0, shared = 0, cache = 0;
            words >> total >> used >> free >> shared >> cache >> available;
        } else if (label == "Swap:") {
            std::int64_t swapTotal = 0;
            words >> swapTotal >> swapUsed;
        }
    }
    ASSERT_GT(total, 0);
    EXPECT_EQ(stats->total, total);
    // Within what the readings around it saw, give or take 2 % of the total for memory
    // that moved and came back meanwhile.
    const auto around = [&](std::int64_t first, std::int64_t second, std::int64_t value) {
        const double slack = static_cast<double>(total) * 0.02;
        return static_cast<double>(value) >= static_cast<double>(std::min(first, second)) - slack &&
               static_cast<double>(value) <= static_cast<double>(std::max(first, second)) + slack;
    };
    EXPECT_TRUE(around(stats->used, later->used, total - available))
        << stats->used << " " << later->used << " " << total - available;
    EXPECT_TRUE(around(stats->swapUsed, later->swapUsed, swapUsed))
        << stats->swapUsed << " " << later->swapUsed << " " << swapUsed;
}

TEST(SystemStatsTest, RealReadingsAreThere) {
    EXPECT_TRUE(SystemStats::readCPUTicks());
    const auto volumes = SystemStats::volumes();
    for (const auto& volume : volumes) {
        EXPECT_GT(volume.total, 0);
        EXPECT_FALSE(volume.name.empty());
    }
}

std::vector<std::string> urls(const std::vector<VolumeInfo>& volumes) {
    std::vector<std::string> paths;
    for (const auto& volume : volumes) paths.push_back(volume.url);
    return paths;
}

// A btrfs whose subvolumes are / and /home, an ext4 disk with a bind mount of one of its
// folders, two NFS exports of one server and a stick the table doesn't list.
TEST(SystemStatsTest, OneDisksRowPerFileSystem) {
    const auto entry = [](unsigned major, unsigned minor, const char* at, const char* type, const char* source) {
        return MountEntry{makedev(major, minor), at, type, source, {}};
    };
    const std::vector<MountEntry> table = {
        entry(0, 32, "/", "btrfs", "/dev/nvme0n1p2"),
        entry(0, 32, "/home", "btrfs", "/dev/nvme0n1p2"),
        entry(8, 17, "/mnt/data", "ext4", "/dev/sdb1"),
        entry(8, 17, "/srv/share", "ext4", "/dev/sdb1"),
        entry(0, 50, "/net/a", "nfs4", "server:/export"),
        entry(0, 51, "/net/b", "nfs4", "server:/export"),
        // The same block device mounted again shows under another number (a second
        // mount of a multi-device btrfs): still one file system.
        entry(0, 60, "/mnt/again", "btrfs", "/dev/nvme0n1p2"),
    };
    std::vector<VolumeInfo> volumes;
    for (const char* path : {"/", "/home", "/mnt/data", "/srv/share", "/net/a", "/net/b", "/mnt/again", "/media/usb"}) {
        volumes.push_back(VolumeInfo{path, path, 1000, 400});
    }
    EXPECT_EQ(urls(SystemStats::oneRowPerFileSystem(volumes, table)),
              (std::vector<std::string>{"/", "/mnt/data", "/net/a", "/net/b", "/media/usb"}));
    // A later mount on a folder hides the earlier one: its device is the one that counts.
    auto covered = table;
    covered.push_back(entry(8, 33, "/home", "ext4", "/dev/sdc1"));
    EXPECT_EQ(urls(SystemStats::oneRowPerFileSystem(volumes, covered)),
              (std::vector<std::string>{"/", "/home", "/mnt/data", "/net/a", "/net/b", "/media/usb"}));
    EXPECT_TRUE(SystemStats::oneRowPerFileSystem({}, table).empty());
}

// Two bind mounts of one folder made for real, in a user and mount namespace of a child
// process (no privileges needed): the volumes list them once, as one file system.
TEST(SystemStatsTest, BindMountsOfOneFileSystemGiveOneRow) {
    TempTree tree;
    const std::string source = tree.mkdir("source");
    const std::string first = tree.mkdir("first");
    const std::string second = tree.mkdir("second");
    // The child reports before × 16 + after × 4 + rows (each at most 3) as its status.
    const int answer = test::inOwnNamespace([&] {
        if (::mount(source.c_str(), first.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(source.c_str(), second.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            return test::namespaceRefused;
        }
        const auto count = [&](const std::vector<std::string>& paths) {
            return std::count_if(paths.begin(), paths.end(),
                                 [&](const std::string& path) { return path == first || path == second; });
        };
        std::vector<std::string> before;
        for (const auto& volume : mountedVolumes()) before.push_back(volume.path);
        const auto after = urls(SystemStats::volumes());
        // Rows of the file system the folders live on, the binds included.
        dev_t device = 0;
        for (const auto& mount : readMountTable()) {
            if (mount.mountPoint == first) device = mount.device;
        }
        long rows = 0;
        for (const auto& mount : readMountTable()) {
            if (mount.device == device && std::find(after.begin(), after.end(), mount.mountPoint) != after.end()) {
                ++rows;
            }
        }
        const auto capped = [](long value) { return static_cast<int>(std::min(value, 3L)); };
        return capped(count(before)) * 16 + capped(count(after)) * 4 + capped(rows);
    });
    if (answer == test::namespaceRefused) GTEST_SKIP() << "user and mount namespaces are not available";
    ASSERT_GE(answer, 0) << "the child died";
    const int before = answer / 16, after = answer / 4 % 4, rows = answer % 4;
    if (before == 0) GTEST_SKIP() << "the temporary folder's file system isn't listed as a volume";
    EXPECT_EQ(before, 2) << answer;
    EXPECT_LE(after, 1) << answer;
    EXPECT_EQ(rows, 1) << answer;
}

// The kernel writes a space in a mount point as \\040 and a backslash as \\134; the volume
// is listed under the folder's real name.
TEST(SystemStatsTest, MountPointWithSpacesAndBackslashes) {
    TempTree tree;
    const std::string source = tree.mkdir("source");
    const std::string odd = tree.mkdir("my disk\\040) x");
    // 1: in the mount table under its name, 2: also a volume of that name.
    const int answer = test::inOwnNamespace([&] {
        if (::mount(source.c_str(), odd.c_str(), nullptr, MS_BIND, nullptr) != 0) return test::namespaceRefused;
        int found = 0;
        for (const auto& mount : readMountTable()) {
            if (mount.mountPoint == odd) found = 1;
        }
        for (const auto& volume : mountedVolumes()) {
            if (found == 1 && volume.path == odd && volume.name == "my disk\\040) x") found = 2;
        }
        return found;
    });
    if (answer == test::namespaceRefused) GTEST_SKIP() << "user and mount namespaces are not available";
    ASSERT_GE(answer, 1) << "the mount point wasn't read back under its name";
    if (answer == 1) GTEST_SKIP() << "the temporary folder's file system isn't listed as a volume";
}

}  // namespace
}  // namespace korvane
