// korvane-popover-model HOME DATA [ROUNDS]
//
// Figures of the tray popover, offscreen:
//  - open: from the tray click (PopoverHost::open) to the popover painted, with the
//    main model started over HOME and the saved index DATA/index.bin (built first when
//    missing, as the Explorer would have saved it);
//  - batch repaint: while a batch cleans twelve caches of a scratch home one after
//    another, the time from each change the model announces to the clean list rebuilt
//    and the popover painted.
// Prints the median and the worst of each.

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_model.h"
#include "app/popover_host.h"
#include "app/settings.h"
#include "index/disk_index.h"
#include "popover/clean_list.h"
#include "popover/clean_tab.h"
#include "popover/popover_view.h"
#include "ui/icons.h"

namespace {

using namespace korvane;

// Turns the event loop in slices of at most 10 ms until a callback sets the flag; it never returns
// if the flag stays false.
void spinUntil(const bool& flag) {
    while (!flag) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Takes the samples by value because it sorts them, after printing them in arrival order when
// KORVANE_BENCH_SAMPLES is set; for an even count the median is the upper middle, with 20 samples
// ms[10].
void report(const char* what, std::vector<double> ms) {
    if (ms.empty()) {
        std::printf("%s: no samples\n", what);
        return;
    }
    if (qEnvironmentVariableIsSet("KORVANE_BENCH_SAMPLES")) {
        for (const double sample : ms) std::printf(" %.1f", sample);
        std::printf("\n");
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%s: median %.2f ms, worst %.2f ms (%zu samples)\n", what, ms[ms.size() / 2], ms.back(), ms.size());
}

// Timers stay off so no periodic work lands in the timings, and the wait for rescan's callback
// means the model has its rows before any popover opens.
std::unique_ptr<AppModel> startModel(const std::string& home, const std::string& data, Settings& settings) {
    AppModel::Environment environment;
    environment.home = home;
    environment.dataFolder = data;
    environment.settings = &settings;
    environment.applyAppearance = [](const QString&) {};
    environment.startTimers = false;
    auto model = std::make_unique<AppModel>(std::move(environment));
    bool done = false;
    model->rescan([&done] { done = true; });
    spinUntil(done);
    return model;
}

// posix_fallocate gives the file real blocks, so the cache holds disk usage to clean; a failed
// open is skipped silently and a failed reservation is only reported.
void reserve(const std::string& path, std::int64_t bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const int descriptor = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (descriptor < 0) return;
    if (::posix_fallocate(descriptor, 0, bytes) != 0) std::fprintf(stderr, "no reservation for %s\n", path.c_str());
    ::close(descriptor);
}

}  // namespace

int main(int argc, char** argv) {
    // Set before QApplication exists, since the platform is chosen when it is constructed; a
    // platform the caller set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    Icons::useFallbackTheme();
    if (argc < 3) {
        std::fputs("usage: korvane-popover-model HOME DATA [ROUNDS]\n", stderr);
        return 2;
    }
    const std::string home = argv[1];
    const std::string data = argv[2];
    // At least one round: a non-numeric ROUNDS gives atoi 0 and so 1.
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 20;
    QTemporaryDir scratch;

    const std::string indexFile = data + "/index.bin";
    // The index is built and saved only when DATA holds none yet; a failed save ends the program
    // with 1.
    if (!std::filesystem::exists(indexFile)) {
        QElapsedTimer build;
        build.start();
        const auto index = DiskIndex::build(home);
        try {
            index->save(indexFile);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "could not save the index: %s\n", error.what());
            return 1;
        }
        std::printf("saved index of %lld files in %.1f s\n", static_cast<long long>(index->fileCount()),
                    build.elapsed() / 1000.0);
    }
    if (const auto index = DiskIndex::load(indexFile)) {
        std::printf("index: %lld files\n", static_cast<long long>(index->fileCount()));
    }

    {
        Settings settings(scratch.filePath(QStringLiteral("open.conf")));
        auto model = startModel(home, data, settings);
        PopoverHost host(*model, true);
        std::vector<double> opens;
        // Round 0 is the cold first open, printed apart, so rounds+1 opens yield rounds samples.
        for (int round = 0; round <= rounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            host.open(QRect(1200, 0, 22, 22));
            host.repaint();
            const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            if (round == 0) {
                std::printf("first open: %.2f ms\n", ms);
            } else {
                opens.push_back(ms);
            }
            // Hiding and draining events lets the next open start from a closed popover.
            host.hide();
            QCoreApplication::processEvents();
        }
        report("open (click to painted)", opens);
    }

    {
        const std::string cacheHome = scratch.filePath(QStringLiteral("home")).toStdString();
        const char* caches[] = {".npm/_cacache/a",  ".cache/pip/a",       ".cache/go-build/a", ".gradle/caches/a",
                                ".m2/repository/a", ".cache/uv/a",        ".cargo/registry/a", ".bun/install/cache/a",
                                ".android/cache/a", ".cache/JetBrains/a", ".cache/deno/a",     ".yarn/berry/cache/a"};
        std::int64_t size = 60'000'000;
        // The size grows before each reservation: the first cache gets 65,000,000 bytes, the
        // twelfth 120,000,000.
        for (const char* cache : caches) reserve(cacheHome + "/" + cache, size += 5'000'000);
        Settings settings(scratch.filePath(QStringLiteral("batch.conf")));
        settings.setValue(QStringLiteral("usageAsked"), true);
        auto model = startModel(cacheHome, scratch.filePath(QStringLiteral("data")).toStdString(), settings);
        PopoverHost host(*model, true);
        host.open(QRect(1200, 0, 22, 22));
        host.repaint();
        QCoreApplication::processEvents();
        std::vector<std::string> ids;
        // Only rows that can be cleaned and don't clean alone go into the batch.
        for (const auto& row : model->rows()) {
            if (row.canClean() && !row.category.cleansAlone()) ids.push_back(row.id());
        }
        std::printf("batch of %zu rows\n", ids.size());
        std::vector<double> repaints;
        CleanList* list = host.view()->cleanTab()->cleanList();
        const auto measure = [&] {
            QElapsedTimer timer;
            timer.start();
            list->refreshNow();
            host.repaint();
            repaints.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        };
        // Each announcement from either signal rebuilds the list and repaints at once, and that
        // synchronous work is one sample.
        QObject::connect(model.get(), &AppModel::rowsChanged, &host, measure);
        QObject::connect(model.get(), &AppModel::queuedCleansChanged, &host, measure);
        bool done = false;
        model->cleanBatch(ids, CleanMode::deleteNow, [&done] { done = true; });
        spinUntil(done);
        report("clean list repaint while a batch runs", repaints);
    }
    return 0;
}
