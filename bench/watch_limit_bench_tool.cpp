// What a catch-up costs when the home holds more folders than the live watcher may watch,
// next to a full scan of the same home, both through the explorer model as the Explorer
// runs them. In a temporary folder it makes a home of 500,000 empty files in 50,000
// folders, indexes it with at most 10,000 watches, moves one file to the home's Trash the
// way the Explorer does, and times three catch-ups and three full scans. A second case
// adds one folder of 30,000 subfolders, all past the limit (a package manager's cache).
// Each case ends with the line
//   catch_up_s=<median> full_build_s=<median>
// the last of them being the program's last line. The temporary folder is removed.
//
// Usage: korvane-watch-limit-bench [FOLDER]
//   FOLDER  where the temporary folder is made (default: the system's temporary folder)

#include <QCoreApplication>
#include <QTimer>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/settings.h"
#include "ui/run_until.h"
#include "explorer/explorer_model.h"
#include "index/file_changes.h"

namespace {

using namespace korvane;
using Seconds = std::chrono::duration<double>;

constexpr int topFolders = 100;
constexpr int foldersPerTop = 499;  // with the tops, 50,000 folders
constexpr int filesPerFolder = 10;  // 500,000 files
constexpr int cacheFolders = 30'000;
constexpr std::size_t watchLimit = 10'000;
constexpr int rounds = 3;

// Runs an operation of the model that takes a `done` continuation; its seconds, or a
// negative value when it did not end.
double timed(const std::function<void(ExplorerModel::Done)>& operation) {
    bool finished = false;
    const auto start = std::chrono::steady_clock::now();
    operation([&finished] { finished = true; });
    if (!runUntil([&finished] { return finished; }, 600'000)) return -1;
    return Seconds(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool makeFolder(const std::string& path) {
    return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

// Empty files, made from a few threads: the tree takes seconds, not minutes.
bool makeTree(const std::string& home) {
    std::vector<std::thread> workers;
    std::vector<char> failed(topFolders, 0);
    const unsigned threads = std::max(2u, std::min(8u, std::thread::hardware_concurrency()));
    for (unsigned worker = 0; worker < threads; ++worker) {
        workers.emplace_back([&, worker] {
            for (int top = static_cast<int>(worker); top < topFolders; top += static_cast<int>(threads)) {
                const std::string topPath = home + "/project" + std::to_string(top);
                if (!makeFolder(topPath)) failed[static_cast<std::size_t>(top)] = 1;
                for (int sub = -1; sub < foldersPerTop; ++sub) {
                    const std::string folder = sub < 0 ? topPath : topPath + "/part" + std::to_string(sub);
                    if (sub >= 0 && !makeFolder(folder)) failed[static_cast<std::size_t>(top)] = 1;
                    const int opened = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                    if (opened < 0) {
                        failed[static_cast<std::size_t>(top)] = 1;
                        continue;
                    }
                    for (int file = 0; file < filesPerFolder; ++file) {
                        const std::string name = "file" + std::to_string(file) + ".txt";
                        const int made = ::openat(opened, name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                        if (made < 0) {
                            failed[static_cast<std::size_t>(top)] = 1;
                        } else {
                            ::close(made);
                        }
                    }
                    ::close(opened);
                }
            }
        });
    }
    for (auto& worker : workers) worker.join();
    return std::none_of(failed.begin(), failed.end(), [](char value) { return value != 0; });
}

// The name of the entry of `folder` that a listing gives last.
std::string lastListed(const std::string& folder) {
    std::string last;
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return last;
    while (const dirent* entry = ::readdir(listing)) last = entry->d_name;
    ::closedir(listing);
    return last;
}

// The cache folder goes where the watcher's walk, which enters the folder listed last
// first, places the watches of its subfolders until none is left: each of the rest is a
// folder out of view of its own, as with a package manager's cache in a real home.
std::string makeCache(const std::string& home) {
    std::string cache;
    for (int attempt = 0; attempt < 500 && cache.empty(); ++attempt) {
        const std::string name = "cache" + std::to_string(attempt);
        if (!makeFolder(home + "/" + name)) return {};
        if (lastListed(home) == name) {
            cache = home + "/" + name;
        } else {
            ::rmdir((home + "/" + name).c_str());
        }
    }
    if (cache.empty()) cache = home + "/cache";  // listed anywhere: the figures still hold
    if (!makeFolder(cache)) return {};
    for (int i = 0; i < cacheFolders; ++i) {
        if (!makeFolder(cache + "/entry" + std::to_string(i))) return {};
    }
    return cache;
}

struct Figures {
    double catchUp = -1;
    double fullBuild = -1;
};

// One case: a model on the home, a first full scan, one file to the Trash, then three
// catch-ups and three full scans.
Figures measure(const std::string& home, const std::string& data, Settings& settings, std::size_t watches,
                int& trashed) {
    ExplorerModel::Environment env;
    env.home = home;
    env.dataFolder = data;
    env.settings = &settings;
    env.windowOnScreen = [] { return false; };
    env.watchLimit = watches;
    auto model = std::make_unique<ExplorerModel>(env);
    Figures figures;
    if (timed([&](auto done) { model->buildIndexIfNeeded(done); }) < 0 || !model->index()) return figures;

    // The Explorer's own way to the Trash: the Cleanup List, cleaned as one batch.
    const std::string file = home + "/project" + std::to_string(trashed % topFolders) + "/part" +
                             std::to_string(trashed % foldersPerTop) + "/file0.txt";
    ++trashed;
    if (!model->stage(file, 0, QStringLiteral("Find"))) return figures;
    if (timed([&](auto done) { model->cleanQueue(done); }) < 0 || model->lastBatch().size() != 1) {
        std::fprintf(stderr, "the file did not reach the Trash: %s\n",
                     model->message().value_or(QString()).toStdString().c_str());
        return figures;
    }
    if (model->index()->details(file)) {
        std::fprintf(stderr, "the catch-up after the move left %s in the index\n", file.c_str());
        return figures;
    }

    // The watcher starts in the background once the index is in; the history lists what it
    // left out of view as soon as it has walked the tree.
    std::size_t outOfView = 0;
    runUntil(
        [&] {
            outOfView = FileChanges::outOfView({home}).size();
            return watches == 0 || outOfView > 0;
        },
        120'000);
    std::printf("  folders out of view: %zu\n", outOfView);

    std::vector<double> catchUps;
    for (int round = 0; round < rounds; ++round) {
        catchUps.push_back(timed([&](auto done) { model->refreshIndex(done); }));
        std::printf("  catch-up %d: %.3f s (%s)\n", round + 1, catchUps.back(),
                    model->indexStatus().value_or(QString()).toStdString().c_str());
    }
    std::vector<double> builds;
    for (int round = 0; round < rounds; ++round) {
        builds.push_back(timed([&](auto done) { model->buildIndex(done); }));
        std::printf("  full scan %d: %.3f s\n", round + 1, builds.back());
    }
    std::fflush(stdout);
    figures.catchUp = median(catchUps);
    figures.fullBuild = median(builds);
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string parent = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
    std::string pattern = parent + "/korvane-watch-limit-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "cannot make a temporary folder in %s\n", parent.c_str());
        return 1;
    }
    const std::string scratch = pattern;
    struct Cleanup {
        std::string folder;
        ~Cleanup() {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } cleanup{scratch};

    const std::string home = scratch + "/home";
    const std::string data = scratch + "/data";
    makeFolder(home);
    makeFolder(data);
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("KORVANE_DATA_DIR", data.c_str(), 1);
    QCoreApplication application(argc, argv);
    Settings settings(QString::fromStdString(scratch + "/Korvane.conf"));
    // No live update and no background walk while the figures are taken.
    settings.setValue(QStringLiteral("backgroundUpdateInterval"), 0);

    const auto started = std::chrono::steady_clock::now();
    if (!makeTree(home)) {
        std::fprintf(stderr, "cannot make the tree in %s\n", home.c_str());
        return 1;
    }
    std::printf("tree: %d folders, %d files in %.1f s\n", topFolders * (foldersPerTop + 1),
                topFolders * (foldersPerTop + 1) * filesPerFolder,
                Seconds(std::chrono::steady_clock::now() - started).count());
    int trashed = 0;

    std::printf("all in view (no watch limit):\n");
    const Figures inView = measure(home, data, settings, 0, trashed);
    std::printf("catch_up_s=%.3f full_build_s=%.3f\n", inView.catchUp, inView.fullBuild);

    std::printf("at most %zu watches:\n", watchLimit);
    const Figures limited = measure(home, data, settings, watchLimit, trashed);
    if (limited.catchUp < 0) return 1;
    std::printf("catch_up_s=%.3f full_build_s=%.3f\n", limited.catchUp, limited.fullBuild);

    const std::string cache = makeCache(home);
    if (cache.empty()) {
        std::fprintf(stderr, "cannot make the cache folder in %s\n", home.c_str());
        return 1;
    }
    std::printf("at most %zu watches, with a folder of %d subfolders past the limit:\n", watchLimit, cacheFolders);
    const Figures wide = measure(home, data, settings, watchLimit, trashed);
    if (wide.catchUp < 0) return 1;
    std::fflush(stdout);
    std::printf("catch_up_s=%.3f full_build_s=%.3f\n", wide.catchUp, wide.fullBuild);
    return 0;
}
