// Measures the disk index on a real tree: build, save, load.
//
//   korvane-index-bench ROOT [--save FILE] [--load FILE] [--threads N] [--memory]
//
// Prints one line: files=… folders=… bytes=… build_s=… save_s=… load_s=… rss_mb=…
// (bytes is the root total; a step not asked for shows 0). --load alone loads FILE
// without building. --memory adds a second line with the index's own accounting of
// the memory it holds, per file and without the names.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "index/disk_index.h"

namespace {

using korvane::DiskIndex;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <typename T>
std::int64_t capacityBytes(const std::vector<T>& values) {
    return static_cast<std::int64_t>(values.capacity() * sizeof(T));
}

// What the index holds on the heap: folder arrays, file table, large-file lists.
struct Memory {
    std::int64_t total = 0;
    std::int64_t names = 0;  // file and folder name bytes
};

Memory memoryOf(const DiskIndex& index) {
    const korvane::FolderStore& f = index.folders;
    Memory memory;
    memory.total = capacityBytes(f.names) + capacityBytes(f.nameStart) + capacityBytes(f.nameLength) +
                   capacityBytes(f.parent) + capacityBytes(f.firstChild) + capacityBytes(f.nextSibling) +
                   capacityBytes(f.own) + capacityBytes(f.total) + capacityBytes(f.rowStart) +
                   capacityBytes(f.rowCount) + static_cast<std::int64_t>(f.alive.capacity() / 8) +
                   capacityBytes(f.free) + index.table->memoryBytes();
    for (const auto& [folder, files] : index.largeFiles) {
        // One hash node per folder with large files, and each file's path.
        memory.total += 32 + capacityBytes(files);
        for (const auto& file : files) memory.total += static_cast<std::int64_t>(file.url.capacity());
    }
    memory.names = static_cast<std::int64_t>(f.names.size()) + index.table->nameByteCount();
    return memory;
}

double rssMegabytes() {
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

int usage() {
    std::fprintf(stderr, "usage: korvane-index-bench ROOT [--save FILE] [--load FILE] [--threads N] [--memory]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string root, saveTo, loadFrom;
    int threads = 0;
    bool memory = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--save" && hasValue) {
            saveTo = argv[++i];
        } else if (argument == "--load" && hasValue) {
            loadFrom = argv[++i];
        } else if (argument == "--threads" && hasValue) {
            threads = std::atoi(argv[++i]);
        } else if (argument == "--memory") {
            memory = true;
        } else if (root.empty() && !argument.starts_with("--")) {
            root = argument;
        } else {
            return usage();
        }
    }
    if (root.empty() && loadFrom.empty()) return usage();

    double buildSeconds = 0, saveSeconds = 0, loadSeconds = 0;
    std::shared_ptr<DiskIndex> index;
    if (!root.empty()) {
        const auto start = std::chrono::steady_clock::now();
        index = DiskIndex::build(root, 1'000'000, {}, 0, {}, threads);
        buildSeconds = secondsSince(start);
    }
    if (index && !saveTo.empty()) {
        const auto start = std::chrono::steady_clock::now();
        try {
            index->save(saveTo);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "save failed: %s\n", error.what());
            return 1;
        }
        saveSeconds = secondsSince(start);
    }
    if (!loadFrom.empty()) {
        const auto start = std::chrono::steady_clock::now();
        auto loaded = DiskIndex::load(loadFrom);
        loadSeconds = secondsSince(start);
        if (!loaded) {
            std::fprintf(stderr, "load failed: %s\n", loadFrom.c_str());
            return 1;
        }
        if (!index) index = std::move(loaded);
    }

    std::printf("files=%lld folders=%zu bytes=%lld build_s=%.3f save_s=%.3f load_s=%.3f rss_mb=%.1f\n",
                static_cast<long long>(index->fileCount()), index->folders.subtree(0).size(),
                static_cast<long long>(index->folders.total[0]), buildSeconds, saveSeconds, loadSeconds,
                rssMegabytes());
    if (memory) {
        const Memory held = memoryOf(*index);
        const double files = static_cast<double>(std::max<std::int64_t>(index->fileCount(), 1));
        std::printf("index_bytes=%lld name_bytes=%lld per_file=%.1f per_file_without_names=%.1f\n",
                    static_cast<long long>(held.total), static_cast<long long>(held.names),
                    static_cast<double>(held.total) / files, static_cast<double>(held.total - held.names) / files);
    }
    return 0;
}
