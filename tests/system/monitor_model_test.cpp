// The monitor model over scripted readings: when it samples, what it keeps, and that
// slow listings never pile up.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "support/background.h"
#include "support/patience.h"
#include "system/monitor_model.h"

namespace korvane {
namespace {

// Background work runs below the window's priority: on a loaded machine it may come late.
using test::patience;

// Readings the test steers; listings count their calls and can be held back.
struct Script {
    CPUTicks ticks{100, 100, 100, 100};
    NetworkBytes network{1000, 500};
    double clock = 10;
    std::optional<BatteryStats> battery = BatteryStats{80, true, true, {}, {}, {}, {}, {}};
    std::vector<ProcessStat> processes = {{42, "editor", 12.5, 1 << 20, 777}, {43, "shell", 1, 1 << 10, 778}};
    std::vector<ListeningPort> ports = {{42, "editor", "ann", "*", 8080, 777}, {50, "db", "ann", "*", 5432, 9}};
    std::atomic<int> processCalls{0};
    std::atomic<int> portCalls{0};
    std::atomic<int> driveCalls{0};
    std::vector<ProcessIdentity> stopped;
    std::optional<std::string> stopAnswer;

    std::mutex mutex;
    std::condition_variable released;
    bool holdProcesses = false;

    MonitorModel::Sources sources() {
        MonitorModel::Sources sources;
        sources.cpuTicks = [this] { return std::optional<CPUTicks>(ticks); };
        sources.memory = [] { return std::optional<MemoryStats>(MemoryStats{4000, 8000, 100, 0, 0, 1}); };
        sources.network = [this] { return network; };
        sources.battery = [this] { return battery; };
        sources.processes = [this] {
            ++processCalls;
            std::unique_lock lock(mutex);
            released.wait(lock, [this] { return !holdProcesses; });
            return processes;
        };
        sources.ports = [this] {
            ++portCalls;
            return ports;
        };
        sources.volumes = [] { return std::vector<VolumeInfo>{{"/", "root", 100, 40}}; };
        sources.drives = [this] {
            ++driveCalls;
            return std::vector<DriveInfo>{};
        };
        sources.stop = [this](const ProcessIdentity& identity) {
            stopped.push_back(identity);
            return stopAnswer;
        };
        sources.seconds = [this] { return clock; };
        sources.tickMilliseconds = 3'600'000;  // the test steps the model itself
        return sources;
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            holdProcesses = false;
        }
        released.notify_all();
    }
};

// Listings run on the pool against the script; they finish before the script goes.
class MonitorModelTest : public ::testing::Test {
protected:
    void TearDown() override {
        script.release();
        QThreadPool::globalInstance()->waitForDone();
    }
    Script script;
};

TEST_F(MonitorModelTest, NoTimerUntilSomeoneUsesIt) {
    MonitorModel model(script.sources());
    EXPECT_FALSE(model.isSampling());
    EXPECT_TRUE(model.findChildren<QTimer*>().empty());
    EXPECT_TRUE(model.cpuHistory().empty());

    model.start();
    model.start();
    EXPECT_TRUE(model.isSampling());
    EXPECT_EQ(model.findChildren<QTimer*>().size(), 1u);
    EXPECT_EQ(model.findChildren<QTimer*>().front()->interval(), 3'600'000);
    EXPECT_EQ(MonitorModel::Sources::system().tickMilliseconds, 2000);
    EXPECT_EQ(model.cpuHistory().size(), 1u) << "one refresh at once, not one per viewer";
    model.stop();
    EXPECT_TRUE(model.isSampling());
    model.stop();
    EXPECT_FALSE(model.isSampling());
    EXPECT_TRUE(model.findChildren<QTimer*>().empty());
    model.stop();
    EXPECT_EQ(model.users(), 0);
}

TEST_F(MonitorModelTest, TrayKeepsSamplingWithoutViewers) {
    MonitorModel model(script.sources());
    model.setMenuBarStats(true);
    EXPECT_TRUE(model.isSampling());
    model.refresh();
    EXPECT_EQ(model.cpuHistory().size(), 2u);
    // Only the cheap readings without a viewer.
    EXPECT_FALSE(model.battery());
    EXPECT_TRUE(model.processes().empty());
    EXPECT_EQ(script.processCalls, 0);
    EXPECT_EQ(script.portCalls, 0);

    model.start();  // the timer already runs: no extra refresh
    EXPECT_EQ(model.cpuHistory().size(), 2u);
    model.stop();
    EXPECT_TRUE(model.isSampling());
    model.setMenuBarStats(true);
    model.setMenuBarStats(false);
    EXPECT_FALSE(model.isSampling());

    model.start();
    model.setMenuBarStats(true);
    model.setMenuBarStats(false);
    EXPECT_TRUE(model.isSampling()) << "a viewer still needs it";
    model.stop();
    EXPECT_FALSE(model.isSampling());
}

TEST_F(MonitorModelTest, FirstAndLaterSamples) {
    MonitorModel model(script.sources());
    model.start();
    EXPECT_EQ(model.cpu(), 0);
    EXPECT_EQ(model.downloadRate(), 0);
    EXPECT_EQ(model.memoryHistory(), (std::vector<double>{4000}));

    script.ticks = {130, 110, 160, 100};  // 40 busy, 60 idle
    script.network = {5000, 1500};
    script.clock = 12;
    model.refresh();
    EXPECT_DOUBLE_EQ(model.cpu(), 0.4);
    EXPECT_DOUBLE_EQ(model.downloadRate(), 2000);
    EXPECT_DOUBLE_EQ(model.uploadRate(), 500);

    // A counter that went back (an interface reset, a suspend): 0 for that tick only.
    script.network = {100, 1600};
    script.clock = 14;
    model.refresh();
    EXPECT_EQ(model.downloadRate(), 0);
    EXPECT_DOUBLE_EQ(model.uploadRate(), 50);
    script.network = {300, 1600};
    script.clock = 16;
    model.refresh();
    EXPECT_DOUBLE_EQ(model.downloadRate(), 100);
    EXPECT_EQ(model.downloadHistory(), (std::vector<double>{0, 2000, 0, 100}));
    model.stop();
}

TEST_F(MonitorModelTest, HistoriesKeepTheLast150) {
    MonitorModel model(script.sources());
    model.setMenuBarStats(true);
    for (int tick = 1; tick <= 150; ++tick) {
        script.ticks.user += static_cast<std::uint64_t>(tick);
        script.ticks.idle += 1000;
        model.refresh();
    }
    ASSERT_EQ(model.cpuHistory().size(), 150u);
    EXPECT_GT(model.cpuHistory().front(), 0) << "the first value (0) is gone";
    EXPECT_EQ(model.memoryHistory().size(), 150u);
    EXPECT_EQ(model.uploadHistory().size(), 150u);
    model.setMenuBarStats(false);
}

TEST_F(MonitorModelTest, ViewerReadingsAndPortsEveryFifthTick) {
    MonitorModel model(script.sources());
    QSignalSpy processes(&model, &MonitorModel::processesChanged);
    QSignalSpy ports(&model, &MonitorModel::portsChanged);
    QSignalSpy drives(&model, &MonitorModel::drivesChanged);
    model.start();
    ASSERT_TRUE(model.battery());
    EXPECT_EQ(model.battery()->percent, 80);
    ASSERT_TRUE(processes.wait(patience));
    ASSERT_TRUE(ports.count() > 0 || ports.wait(patience));
    ASSERT_TRUE(drives.count() > 0 || drives.wait(patience));
    EXPECT_EQ(model.processes().size(), 2u);
    EXPECT_EQ(model.ports().size(), 2u);
    EXPECT_EQ(model.volumes().size(), 1u);
    EXPECT_EQ(script.driveCalls, 1);
    for (int tick = 0; tick < 4; ++tick) {
        model.refresh();
        ASSERT_TRUE(QTest::qWaitFor([&] { return processes.count() == tick + 2; }, patience)) << processes.count();
    }
    EXPECT_EQ(script.portCalls, 1);
    model.refresh();  // the sixth viewer tick
    ASSERT_TRUE(QTest::qWaitFor([&] { return ports.count() == 2; }, patience)) << ports.count();
    EXPECT_EQ(script.portCalls, 2);
    // A drive read a tick started would have run by the time the pool is through.
    ASSERT_TRUE(test::settleBackground());
    EXPECT_EQ(script.driveCalls, 1) << "the ticks read the drives again";
    EXPECT_EQ(drives.count(), 1);
    model.stop();
}

TEST_F(MonitorModelTest, SlowListingsNeverPileUp) {
    script.holdProcesses = true;
    MonitorModel model(script.sources());
    QSignalSpy processes(&model, &MonitorModel::processesChanged);
    model.start();
    // Background work runs below the main thread's priority: on a busy machine it may
    // start late, so the ticks come once the first listing is known to be running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.processCalls == 1; }, patience)) << script.processCalls;
    for (int tick = 0; tick < 5; ++tick) model.refresh();
    script.release();
    ASSERT_TRUE(processes.count() > 0 || processes.wait(patience));
    // Whatever those ticks started has run, and its result is applied, once the pool is through.
    ASSERT_TRUE(test::settleBackground());
    EXPECT_EQ(script.processCalls, 1) << "ticks while a listing runs start no other, now or later";
    EXPECT_EQ(processes.count(), 1);
    model.refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.processCalls == 2; }, patience)) << script.processCalls;
    model.stop();
    // The drive read does not start again while the list is still being read or once it
    // holds drives; one that did would have run once the pool is through.
    ASSERT_TRUE(test::settleBackground());
    EXPECT_EQ(script.driveCalls, 1);
}

TEST_F(MonitorModelTest, StoppingAProcess) {
    MonitorModel model(script.sources());
    QSignalSpy processes(&model, &MonitorModel::processesChanged);
    QSignalSpy ports(&model, &MonitorModel::portsChanged);
    model.start();
    ASSERT_TRUE(processes.wait(patience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.ports().empty(); }, patience));

    script.stopAnswer = "That process belongs to another user or the system";
    model.stopProcess(50, "db");
    ASSERT_TRUE(model.message());
    EXPECT_EQ(*model.message(), "db: That process belongs to another user or the system.");
    EXPECT_EQ(model.ports().size(), 2u);
    EXPECT_EQ(script.stopped.back().startTime, 9u) << "the start time the port list saw";

    script.stopAnswer.reset();
    model.stopProcess(42, "editor");
    EXPECT_EQ(*model.message(), "Asked editor to quit.");
    EXPECT_EQ(script.stopped.back().pid, 42);
    EXPECT_EQ(script.stopped.back().name, "editor");
    EXPECT_EQ(script.stopped.back().startTime, 777u);
    ASSERT_EQ(model.processes().size(), 1u);
    EXPECT_EQ(model.processes().front().id, 43);
    ASSERT_EQ(model.ports().size(), 1u);
    EXPECT_EQ(model.ports().front().pid, 50);
    model.stop();
}

TEST(MonitorModelRealTest, RealMachineSample) {
    MonitorModel model;
    QSignalSpy processes(&model, &MonitorModel::processesChanged);
    model.start();
    ASSERT_TRUE(processes.wait(patience));
    EXPECT_FALSE(model.processes().empty());
    EXPECT_LE(model.processes().size(), 8u);
    EXPECT_TRUE(model.memory());
    model.stop();
    EXPECT_FALSE(model.isSampling());
}

}  // namespace
}  // namespace korvane
