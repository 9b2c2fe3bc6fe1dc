// Times the space map's layouts on a real index: what each chart computes for the
// root folder at 1200 × 800 points, and descending into the largest child folder.
//
//   korvane-spacemap-layout ROOT [--load FILE] [--repeat N]
//
// Builds the index of ROOT (or loads FILE, saved by korvane-index-bench) and prints one
// line per step with the median of N runs (default 20) in milliseconds.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "index/disk_index.h"
#include "spacemap/bubble_picture.h"
#include "spacemap/flame_geometry.h"
#include "spacemap/mind_map_nodes.h"
#include "spacemap/partition_layout.h"
#include "spacemap/space_extras.h"
#include "spacemap/sunburst_geometry.h"
#include "spacemap/treemap_tiles.h"

namespace {

using namespace korvane;

double medianMilliseconds(int repeat, const std::function<void()>& step) {
    std::vector<double> times;
    for (int i = 0; i < repeat; ++i) {
        const auto start = std::chrono::steady_clock::now();
        step();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// `count` is read after the step has run, so it names what the last run produced.
void report(const char* step, int repeat, const std::function<void()>& run, const std::size_t& count) {
    const double milliseconds = medianMilliseconds(repeat, run);
    std::printf("%-34s %9.3f ms  (%zu items)\n", step, milliseconds, count);
}

void measureFolder(const DiskIndex& index, const std::string& folder, int repeat) {
    const ChartRect chart{0, 0, 1200, 800};
    const ChildrenLookup children = [&index](const std::string& path) { return index.children(path); };
    const auto items = index.children(folder);
    std::printf("folder %s: %zu children\n", folder.c_str(), items.size());
    std::size_t count = 0;

    report(
        "children query", repeat, [&] { count = index.children(folder).size(); }, count);
    report(
        "treemap tiles (nested)", repeat,
        [&] { count = TreemapTiles::layout(index.children(folder), chart, children).size(); }, count);
    std::vector<PartitionSegment> segments;
    report(
        "partition depth 4", repeat,
        [&] {
            segments = Partition::layout(index, folder, 4);
            count = segments.size();
        },
        count);
    const auto sunburst = SunburstGeometry::make(segments, chart.width, chart.height);
    const auto flame = FlameGeometry::make(segments, chart.width, chart.height);
    // A point that hits nothing scans every segment: the hover's worst case.
    report(
        "sunburst hover (worst case)", repeat,
        [&] {
            count = sunburst.hit(segments, {1199, 799}).has_value();
        },
        count);
    report(
        "flame hover (worst case)", repeat,
        [&] {
            count = flame.hit(segments, {1199, 799}).has_value();
        },
        count);
    report(
        "bubbles (60 items, nested)", repeat,
        [&] {
            auto shown = index.children(folder);
            if (shown.size() > BubblePicture::maxItems) shown.resize(BubblePicture::maxItems);
            count = BubblePicture::layout(shown, chart, children).size();
        },
        count);
    report(
        "mind map (14 branches)", repeat,
        [&] {
            auto shown = index.children(folder);
            if (shown.size() > MindMapPicture::maxBranches) shown.resize(MindMapPicture::maxBranches);
            count = MindMapPicture::make({folder}, index.size(folder), shown, children, chart.width).nodes.size();
        },
        count);
    const int fewer = std::max(1, repeat / 4);
    report(
        "kinds of 150 items (background)", fewer, [&] { count = SpaceExtras::kinds(index, items).size(); }, count);
    report(
        "ages of 150 items (background)", fewer, [&] { count = SpaceExtras::ages(index, items).size(); }, count);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: korvane-spacemap-layout ROOT [--load FILE] [--repeat N]\n");
        return 2;
    }
    std::string root = argv[1];
    std::string load;
    int repeat = 20;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--load") == 0) load = argv[i + 1];
        if (std::strcmp(argv[i], "--repeat") == 0) repeat = std::max(1, std::atoi(argv[i + 1]));
    }
    const auto start = std::chrono::steady_clock::now();
    const auto index = load.empty() ? DiskIndex::build(root) : DiskIndex::load(load);
    if (!index) {
        std::fprintf(stderr, "could not load %s\n", load.c_str());
        return 1;
    }
    std::printf("index: %lld files, %zu folders, %.1f s to %s\n", static_cast<long long>(index->fileCount()),
                static_cast<std::size_t>(index->folders.slotCount()),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                load.empty() ? "build" : "load");

    measureFolder(*index, index->rootPath, repeat);
    // Descending: the largest child folder, as a double click on its tile would.
    for (const auto& child : index->children(index->rootPath)) {
        if (child.isFolder) {
            measureFolder(*index, child.url, repeat);
            break;
        }
    }
    return 0;
}
