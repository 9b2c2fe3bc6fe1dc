// Times the developer page's scan against the project scanner alone, on a home whose
// code folders hold a large projects tree (see developer_scan.sh): the scanner's walk,
// then the whole scan as the developer model runs it with the explorer's index of the
// home (build folders sized from the index), and once without an index (every idle
// build folder walked). Prints each figure's median over the rounds, in milliseconds.
//
// Usage: korvane-developer-scan HOME [ROUNDS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cleanup/docker_images.h"
#include "cleanup/project_scanner.h"
#include "cleanup/simulators.h"
#include "cleanup/worktrees.h"
#include "developer/developer_scan.h"
#include "index/disk_index.h"

namespace {

template <class Work>
double milliseconds(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("Usage: korvane-developer-scan HOME [ROUNDS]\n", stderr);
        return 2;
    }
    using namespace korvane;
    const std::string home = argv[1];
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    const auto roots = ProjectScanner::defaultRoots(home);

    std::shared_ptr<const DiskIndex> index;
    const double indexTime = milliseconds([&] { index = DiskIndex::build(home); });
    std::printf("index of the home: %.0f ms, %lld files\n", indexTime, static_cast<long long>(index->fileCount()));

    DeveloperScan::Input input;
    input.home = home;
    input.idleDays = 0;  // every project idle: the most the scan can have to size
    input.index = index;

    std::size_t artifacts = 0;
    DeveloperScan::Result result;
    std::vector<double> scanner;
    std::vector<double> scan;
    for (int round = 0; round < rounds; ++round) {
        scanner.push_back(milliseconds([&] { artifacts = ProjectScanner::artifacts(roots).size(); }));
        scan.push_back(milliseconds([&] { result = DeveloperScan::run(input); }));
    }
    std::vector<double> docker;
    std::vector<double> simulators;
    for (int round = 0; round < rounds; ++round) {
        docker.push_back(milliseconds([] { DevTools::dockerImages(); }));
        simulators.push_back(milliseconds([] { DevTools::simulators(); }));
    }
    std::vector<double> repositories;
    std::vector<double> sizes;
    const auto found = ProjectScanner::artifacts(roots);
    for (int round = 0; round < rounds; ++round) {
        repositories.push_back(milliseconds([&] { DevTools::findRepositories(roots, 4); }));
        sizes.push_back(milliseconds([&] {
            for (const auto& artifact : found) DeveloperScan::measure(artifact.url, index.get());
        }));
    }
    input.index = nullptr;
    const double walked = milliseconds([&] { DeveloperScan::run(input); });

    std::printf("artifacts: %zu, idle projects: %zu, repositories with worktrees: %zu\n", artifacts,
                result.idleProjects.size(), result.repositories.size());
    std::printf("project scanner alone:        %8.1f ms (median of %d)\n", median(scanner), rounds);
    std::printf("developer scan, with index:   %8.1f ms (median of %d), ratio %.2f\n", median(scan), rounds,
                median(scan) / median(scanner));
    std::printf("  of which docker's listing:  %8.1f ms (median of %d, run alone)\n", median(docker), rounds);
    std::printf("  of which simulator listing: %8.1f ms (median of %d, run alone)\n", median(simulators), rounds);
    std::printf("  of which repository walk:   %8.1f ms (median of %d, run alone)\n", median(repositories), rounds);
    std::printf("  of which sizes from index:  %8.1f ms (median of %d, run alone)\n", median(sizes), rounds);
    std::printf("developer scan, no index:     %8.1f ms (one run)\n", walked);
    return 0;
}
