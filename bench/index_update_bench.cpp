// One incremental update after a single file change, next to a full build of the same
// tree. The tree defaults to /var/tmp/korvane-bench-tree (bench/make_tree.sh);
// KORVANE_BENCH_TREE names another. The change is made in a folder of the bench's own,
// created inside the tree and removed at the end.
//
//   build-release/bench/index_update_bench --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "index/disk_index.h"
#include "index/file_watcher.h"

namespace {

using korvane::DiskIndex;

std::string benchTree() {
    const char* chosen = std::getenv("KORVANE_BENCH_TREE");
    return chosen != nullptr && *chosen != '\0' ? chosen : "/var/tmp/korvane-bench-tree";
}

// The bench's own folder inside the tree, removed when the program ends.
struct ChangeFolder {
    std::string path = benchTree() + "/korvane-update-bench";
    ChangeFolder() { std::filesystem::create_directories(path); }
    ~ChangeFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

ChangeFolder& changeFolder() {
    static ChangeFolder folder;
    return folder;
}

void fullBuild(benchmark::State& state) {
    changeFolder();
    std::int64_t files = 0;
    for (auto _ : state) {
        auto index = DiskIndex::build(benchTree());
        files = index->fileCount();
        benchmark::DoNotOptimize(index);
    }
    state.counters["files"] = static_cast<double>(files);
}

void updateAfterOneFileChange(benchmark::State& state) {
    const std::string folder = changeFolder().path;
    std::shared_ptr<DiskIndex> index = DiskIndex::build(benchTree());
    int serial = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++serial;
        std::ofstream(folder + "/changed-" + std::to_string(serial % 8)) << std::string(4096 + serial, 'x');
        state.ResumeTiming();
        // Chained like live updates: each update starts from the previous result.
        index = index->updated({folder}, {}, std::nullopt);
        benchmark::DoNotOptimize(index);
    }
    state.counters["files"] = static_cast<double>(index->fileCount());
}

// The fixed part of every update: the copy of the folder store and the large-file map,
// the totals and the live-row count.
void updateWithNothingChanged(benchmark::State& state) {
    changeFolder();
    const std::shared_ptr<DiskIndex> index = DiskIndex::build(benchTree());
    for (auto _ : state) benchmark::DoNotOptimize(index->updated({}, {}, std::nullopt));
}

// Putting every folder of the tree in view: one watch per folder.
void watcherStart(benchmark::State& state) {
    for (auto _ : state) {
        korvane::FileWatcher watcher({benchTree()}, 3.0, [](const korvane::FileChangeSet&, std::uint64_t) {});
        watcher.start();
    }
}

BENCHMARK(fullBuild)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(updateAfterOneFileChange)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(updateWithNothingChanged)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(watcherStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
