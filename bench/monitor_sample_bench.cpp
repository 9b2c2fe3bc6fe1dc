// One monitor sample on a machine running at least 400 processes: the tick's cheap
// readings, the process listing with its shares, and the port listing the monitor runs
// every fifth tick. Extra processes are idle children made for the run.
//
//   build/release/bench/monitor_sample_bench --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "system/ports.h"
#include "system/process_list.h"
#include "system/system_stats.h"

namespace {

// Crowd tops the machine up to this many processes, as counted by one ProcessList::read; it never
// ends processes when more already run.
constexpr std::size_t wanted = 400;

class Crowd {
public:
    // Forks children that exec /bin/sleep 600 until the first count plus the children reaches
    // wanted; with 310 running it forks 90. A failed fork stops the loop early, leaving fewer, and
    // a child whose execl fails leaves through _exit(1) so it never runs the benchmark's code.
    Crowd() {
        std::size_t running = korvane::ProcessList::read().processes.size();
        while (running < wanted) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
                ::_exit(1);
            }
            if (child < 0) break;
            children_.push_back(child);
            ++running;
        }
    }
    // Every child is killed before any is reaped, so the waits return at once instead of after
    // sleep's 600 seconds, and no zombie stays behind.
    ~Crowd() {
        for (const pid_t child : children_) ::kill(child, SIGKILL);
        for (const pid_t child : children_) ::waitpid(child, nullptr, 0);
    }

private:
    std::vector<pid_t> children_;
};

void cheapReadings(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(korvane::SystemStats::readCPUTicks());
        benchmark::DoNotOptimize(korvane::SystemStats::memory());
        benchmark::DoNotOptimize(korvane::SystemStats::networkBytes());
        benchmark::DoNotOptimize(korvane::SystemStats::battery());
    }
}

void processListing(benchmark::State& state) {
    static Crowd crowd;
    // A first listing before the loop gives busiest a baseline, so each timed pass compares two
    // consecutive listings as two monitor ticks would.
    korvane::ProcessSnapshot previous = korvane::ProcessList::read();
    std::size_t processes = 0;
    for (auto _ : state) {
        korvane::ProcessSnapshot current = korvane::ProcessList::read();
        benchmark::DoNotOptimize(korvane::ProcessList::busiest(previous, current, 8));
        processes = current.processes.size();
        previous = std::move(current);
    }
    state.counters["processes"] = static_cast<double>(processes);
}

void portListing(benchmark::State& state) {
    // A second static Crowd: when processListing has run first, its children live until exit and
    // are counted here, so this one usually forks none.
    static Crowd crowd;
    for (auto _ : state) benchmark::DoNotOptimize(korvane::Ports::listening());
}

}  // namespace

BENCHMARK(cheapReadings)->Unit(benchmark::kMicrosecond);
BENCHMARK(processListing)->Unit(benchmark::kMillisecond);
BENCHMARK(portListing)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
