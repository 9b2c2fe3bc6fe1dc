// Figures of the explorer model on a large home: the time from asking the model to open
// until the saved index is installed with its derived results, the longest stall of the
// main thread while live updates land, and the memory of the installed index with its
// derived results per file, beyond the names.
//
// Usage: korvane-explorer-model HOME SCRATCH DATA [ROUNDS]
//   HOME     the home folder to index
//   SCRATCH  a writable folder inside HOME where the live-update rounds create files
//   DATA     the data folder; when it holds no saved index yet, this run makes one with a
//            full scan and ends, so that the next run measures a fresh process
//   ROUNDS   live-update rounds (default 10)
// bench/explorer_model.sh sets up such a home around the shared benchmark tree.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "ui/run_until.h"
#include "explorer/explorer_model.h"

namespace {

using namespace korvane;

std::int64_t residentBytes() {
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long long size = 0;
    long long resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// The calling thread's time on a processor and time waiting for one so far, from the
// kernel's scheduler figures of the thread (nanoseconds; zeros where the kernel keeps none).
class ThreadTimes {
public:
    struct Figures {
        std::int64_t running = 0;
        std::int64_t waiting = 0;
    };
    ThreadTimes() : file_(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}
    ~ThreadTimes() {
        if (file_ >= 0) ::close(file_);
    }
    ThreadTimes(const ThreadTimes&) = delete;
    ThreadTimes& operator=(const ThreadTimes&) = delete;
    Figures read() const {
        char text[128] = {};
        Figures figures;
        if (file_ < 0 || ::pread(file_, text, sizeof text - 1, 0) <= 0) return figures;
        long long running = 0, waiting = 0;
        if (std::sscanf(text, "%lld %lld", &running, &waiting) == 2) figures = {running, waiting};
        return figures;
    }

private:
    int file_;
};

// Times every event the main thread handles: the longest one while an update lands is
// the stall a user would feel, apart from the machine's own scheduling noise.
class TimingApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;
    bool measuring = false;
    std::int64_t longest = 0;

    bool notify(QObject* receiver, QEvent* event) override {
        if (!measuring) return QCoreApplication::notify(receiver, event);
        QElapsedTimer timer;
        timer.start();
        const bool handled = QCoreApplication::notify(receiver, event);
        longest = std::max<std::int64_t>(longest, timer.nsecsElapsed());
        return handled;
    }
};

std::int64_t nameBytes(const std::string& root, std::int64_t& entries) {
    std::int64_t bytes = 0;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator
             it(root, std::filesystem::directory_options::skip_permission_denied, error),
         end;
         it != end; it.increment(error)) {
        bytes += static_cast<std::int64_t>(it->path().filename().native().size());
        ++entries;
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: korvane-explorer-model HOME SCRATCH DATA [ROUNDS]\n");
        return 2;
    }
    const std::string home = argv[1];
    const std::string scratch = argv[2];
    const std::string data = argv[3];
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 10;
    const bool prepare = !std::filesystem::exists(data + "/index.bin");
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("KORVANE_DATA_DIR", data.c_str(), 1);
    TimingApplication application(argc, argv);
    Settings settings(QString::fromStdString(data + "/Korvane.conf"));
    settings.setValue(QStringLiteral("backgroundUpdateInterval"), 0);

    bool onScreen = false;
    auto makeModel = [&] {
        ExplorerModel::Environment env;
        env.home = home;
        env.dataFolder = data;
        env.settings = &settings;
        env.windowOnScreen = [&onScreen] { return onScreen; };
        env.onScreenDelay = 0.2;
        env.watcherLatency = 0.2;
        return std::make_unique<ExplorerModel>(env);
    };

    // The saved index an earlier launch left behind.
    if (prepare) {
        auto first = makeModel();
        bool built = false;
        QElapsedTimer scan;
        scan.start();
        first->buildIndex([&] { built = true; });
        if (!runUntil([&] { return built; }, 600'000)) return 1;
        std::printf("full scan (build, save, read back, derived): %lld ms, %lld files\n",
                    static_cast<long long>(scan.elapsed()), static_cast<long long>(first->index()->fileCount()));
        return 0;
    }

    const std::int64_t before = residentBytes();
    auto model = makeModel();
    bool ready = false;
    bool opened = false;
    std::int64_t installedBytes = 0;
    QElapsedTimer clock;
    QObject::connect(model.get(), &ExplorerModel::biggestFilesChanged, [&] {
        if (ready) return;
        ready = true;
        std::printf("open → index installed with derived results: %lld ms\n", static_cast<long long>(clock.elapsed()));
        installedBytes = residentBytes() - before;
    });
    clock.start();
    model->buildIndexIfNeeded([&] { opened = true; });
    if (!runUntil([&] { return opened; }, 600'000)) return 1;
    std::int64_t entries = 0;
    const std::int64_t names = nameBytes(home, entries);
    const std::int64_t files = model->index()->fileCount();
    std::printf(
        "memory of the installed index and derived results: %lld bytes, %lld files, %lld name bytes "
        "(%lld entries): %.1f bytes per file beyond names\n",
        static_cast<long long>(installedBytes), static_cast<long long>(files), static_cast<long long>(names),
        static_cast<long long>(entries),
        static_cast<double>(installedBytes - names) / static_cast<double>(std::max<std::int64_t>(files, 1)));

    // Live updates while the window is on screen and the overview is shown: the gaps
    // between 1 ms ticks of the main thread while each update lands. A gap is made of the
    // main thread's own work, its wait for a processor, and the time it slept before the
    // tick's timer woke it; on a virtual machine the last alone can reach milliseconds
    // while the whole process is idle. So each gap is also split by the kernel's figures
    // of the thread, and the same ticks are watched without updates for as long.
    onScreen = true;
    ThreadTimes times;
    QElapsedTimer tick;
    std::int64_t longest = 0;
    std::int64_t longestBusy = 0;
    ThreadTimes::Figures last;
    bool measuring = false;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const ThreadTimes::Figures now = times.read();
        if (measuring) {
            longest = std::max<std::int64_t>(longest, tick.nsecsElapsed());
            longestBusy = std::max<std::int64_t>(longestBusy, now.running + now.waiting - last.running - last.waiting);
        }
        last = now;
        tick.restart();
    });
    ticker.start(1);
    const auto startMeasuring = [&] {
        longest = 0;
        longestBusy = 0;
        last = times.read();
        tick.restart();
        measuring = true;
    };
    std::vector<double> stalls;
    std::vector<double> busy;
    std::vector<double> handlers;
    QElapsedTimer roundsClock;
    roundsClock.start();
    for (int round = 0; round < rounds; ++round) {
        const auto current = model->index();
        for (int folder = 0; folder < 20; ++folder) {
            const std::string dir = scratch + "/round" + std::to_string(round) + "/f" + std::to_string(folder);
            std::filesystem::create_directories(dir);
            std::ofstream(dir + "/file.txt") << "live";
        }
        startMeasuring();
        application.longest = 0;
        application.measuring = true;
        if (!runUntil([&] { return model->index() != current && !model->isApplyingLive(); }, 60'000)) return 1;
        runUntil([] { return false; }, 1000);
        measuring = false;
        application.measuring = false;
        stalls.push_back(static_cast<double>(longest) / 1e6 - 1.0);
        busy.push_back(static_cast<double>(longestBusy) / 1e6);
        handlers.push_back(static_cast<double>(application.longest) / 1e6);
    }
    const qint64 roundsTook = roundsClock.elapsed();
    // The noise floor: the same ticks for as long, without updates.
    startMeasuring();
    QElapsedTimer idleClock;
    idleClock.start();
    runUntil([&] { return idleClock.elapsed() >= roundsTook; }, 600'000);
    measuring = false;
    const double idleGap = static_cast<double>(longest) / 1e6 - 1.0;
    const double idleBusy = static_cast<double>(longestBusy) / 1e6;

    const auto report = [&](const char* what, std::vector<double> values) {
        std::sort(values.begin(), values.end());
        std::printf("%s, %d rounds: median %.2f ms, max %.2f ms\n", what, rounds, values[values.size() / 2],
                    values.back());
    };
    report("main-thread stall during a live update (longest tick gap less the 1 ms tick)", stalls);
    std::printf("the same without updates for as long (%.1f s): longest tick gap less the tick %.2f ms\n",
                static_cast<double>(roundsTook) / 1000.0, idleGap);
    report("longest time between two ticks the main thread worked or waited for a processor", busy);
    std::printf("the same without updates: %.2f ms\n", idleBusy);
    report("longest single main-thread event while a live update lands", handlers);
    model.reset();
    return 0;
}
