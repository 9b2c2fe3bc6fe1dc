// Times the index's Find search on a real tree, for comparison with `find -iname`
// over the same warm tree (run that with hyperfine beside it).
//
//   korvane-search ROOT WORDS [--repeat N] [--limit N]
//
// Builds the index once, then runs the search N times (default 20) and prints one line:
// files=… hits=… build_s=… search_ms_median=… search_ms_min=…

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "index/disk_index.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: korvane-search ROOT WORDS [--repeat N] [--limit N]\n");
        return 2;
    }
    const std::string root = argv[1];
    korvane::FindQuery query{.text = argv[2]};
    int repeat = 20;
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--repeat") repeat = std::max(1, std::atoi(argv[i + 1]));
        if (option == "--limit") query.limit = std::atoi(argv[i + 1]);
    }
    using Clock = std::chrono::steady_clock;
    const auto buildStart = Clock::now();
    const auto index = korvane::DiskIndex::build(root);
    const double buildSeconds = std::chrono::duration<double>(Clock::now() - buildStart).count();

    std::vector<double> times;
    std::size_t hits = 0;
    for (int i = 0; i < repeat; ++i) {
        const auto start = Clock::now();
        hits = index->search(query, korvane::Date::now()).size();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("files=%lld hits=%zu build_s=%.3f search_ms_median=%.3f search_ms_min=%.3f\n",
                static_cast<long long>(index->fileCount()), hits, buildSeconds, times[times.size() / 2], times.front());
    return 0;
}
