#pragma once

// What the installed apps do while the system runs: CPU, memory and disk bytes of each
// app's processes, and the network hosts they talk to, kept for the last 24 hours. The
// main model takes a sample once a minute off the main thread and hands it to the apps
// model, which records it in its History; the pages read per-app summaries.
//
// A process belongs to an app by its systemd unit or its program (see AppMatcher); the
// facts come from /proc: stat (CPU time and resident pages), io (bytes read and written,
// readable for the user's own processes) and fd (sockets matched to /proc/net/tcp{,6},
// open files).

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/desktop_apps.h"
#include "platform/date.h"

namespace korvane::AppActivity {

struct Usage {
    double cpu = 0;             // the sum of the processes' CPU percentages (lifetime average, as ps gives it)
    std::int64_t memory = 0;    // resident bytes
    std::int64_t diskRead = 0;  // bytes read from disk since each process started
    std::int64_t diskWritten = 0;

    // "cpu 12.5 mem 1048576"
    std::string description() const;
    bool operator==(const Usage&) const = default;
};

// One sample, each map keyed by app name.
struct Sample {
    std::map<std::string, Usage> usage;
    std::map<std::string, std::set<std::string>> hosts;
    std::map<std::string, std::vector<std::int32_t>> pids;  // in /proc's order
};

struct Summary {
    struct Point {
        Date date;
        double cpu = 0;
        std::int64_t memory = 0;
        bool operator==(const Point&) const = default;
    };
    std::vector<Point> samples;  // oldest first
    std::int64_t diskRead = 0;
    std::int64_t diskWritten = 0;
    std::vector<std::string> hosts;  // sorted

    double averageCPU() const;
    double peakCPU() const;
    std::int64_t peakMemory() const;
    // "3 samples, peak 41.0, read 100, written 0, hosts [\"a\", \"b\"]"
    std::string description() const;
    bool operator==(const Summary&) const = default;
};

class History {
public:
    explicit History(double window = 86'400) : window_(window) {}

    void record(const std::map<std::string, Usage>& usage, const std::map<std::string, std::set<std::string>>& hosts,
                Date at);
    // Absent when no samples are kept for the name (even when hosts are).
    std::optional<Summary> summary(const std::string& name) const;
    double window() const { return window_; }

private:
    struct Point {
        Date date;
        double cpu = 0;
        std::int64_t memory = 0;
        std::int64_t read = 0;
        std::int64_t written = 0;
    };
    double window_;
    std::map<std::string, std::vector<Point>> samples_;
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> lastDisk_;
    std::map<std::string, std::map<std::string, Date>> hosts_;
};

// Each app process's CPU time at the last sample, and when that was: a sample's CPU figure
// is the CPU time used since then, so a burst shows and an old process's past doesn't.
struct CpuTimes {
    double at = -1;                                                  // seconds after boot; negative before any sample
    std::map<std::int32_t, std::pair<double, double>> processes;  // pid → (start, CPU seconds)
};

// One sample of the user's visible desktop entries over /proc. A process's CPU share is
// the CPU time it used since `previous` (which the sample then updates) over the time
// passed; without an earlier sample it is 0. The first form keeps its own CpuTimes.
Sample sample();
Sample sample(const std::vector<DesktopApp>& apps, const std::string& procRoot, CpuTimes* previous = nullptr);

// The absolute paths the processes hold open (devices under /dev/ left out), each once,
// in the order met. An empty list reads nothing.
std::vector<std::string> openFiles(const std::vector<std::int32_t>& pids, const std::string& procRoot = "/proc");

// Parsers of the /proc files, for the sampler and its tests.
struct ProcessStat {
    double cpuSeconds = 0;    // user + system time
    double startSeconds = 0;  // after boot
    std::int64_t residentPages = 0;
};
std::optional<ProcessStat> parseStat(std::string_view text, double ticksPerSecond);
// "read_bytes" and "write_bytes" of /proc/PID/io.
std::pair<std::int64_t, std::int64_t> parseIo(std::string_view text);
// Established connections of /proc/net/tcp or tcp6: socket inode → remote host (numeric);
// loopback and unconnected peers are left out.
std::map<std::uint64_t, std::string> parseNetTcp(std::string_view text);
// Keeps absolute paths from readlink texts, without /dev/ and repeats, in order.
std::vector<std::string> distinctFiles(const std::vector<std::string>& links);

}  // namespace korvane::AppActivity
