// Times the duplicate finder on a real tree, for comparison with `jdupes -r` over the
// same warm tree.
//
//   korvane-duplicates ROOT [--min BYTES]
//
// Builds the index (every file a large file), then runs the finder over its files and
// prints one line: files=… groups=… wasted=… build_s=… find_s=… total_s=…

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "index/disk_index.h"
#include "index/duplicate_finder.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: korvane-duplicates ROOT [--min BYTES]\n");
        return 2;
    }
    std::int64_t minSize = 1;
    if (argc >= 4 && std::string(argv[2]) == "--min") minSize = std::atoll(argv[3]);
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto files = korvane::DiskIndex::build(argv[1], 0)->files();
    const auto built = Clock::now();
    const auto groups = korvane::DuplicateFinder::groups(files, minSize, true);
    const auto found = Clock::now();
    std::int64_t wasted = 0;
    for (const auto& group : groups) wasted += group.wasted();
    const auto seconds = [](auto from, auto to) { return std::chrono::duration<double>(to - from).count(); };
    std::printf("files=%zu groups=%zu wasted=%lld build_s=%.3f find_s=%.3f total_s=%.3f\n", files.size(), groups.size(),
                static_cast<long long>(wasted), seconds(start, built), seconds(built, found), seconds(start, found));
    return 0;
}
