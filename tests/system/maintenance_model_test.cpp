// The Maintenance page's state: one task at a time, and each task's last result.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "support/background.h"
#include "support/patience.h"
#include "system/maintenance_model.h"

namespace korvane {
namespace {

// Background work runs below the window's priority: on a loaded machine it may come late.
using test::patience;

TEST(MaintenanceModelTest, RunsOneTaskAtATimeAndKeepsResults) {
    std::mutex mutex;
    std::condition_variable released;
    bool hold = true;
    std::atomic<int> runs{0};
    std::optional<std::string> answer;
    const auto tasks = Maintenance::makeTasks(
        "/home/ann", [](const std::string& name) { return std::optional<std::string>("/usr/bin/" + name); },
        Maintenance::Desktop::gnome);
    MaintenanceModel model(
        tasks,
        [&](const MaintenanceTask&) {
            ++runs;
            std::unique_lock lock(mutex);
            released.wait(lock, [&] { return !hold; });
            return answer;
        },
        [] { return QStringLiteral("14:05"); });
    QSignalSpy results(&model, &MaintenanceModel::resultChanged);

    model.run(tasks[0]);
    EXPECT_EQ(model.running(), "dns");
    model.run(tasks[4]);  // its button is disabled while another runs
    {
        std::lock_guard lock(mutex);
        hold = false;
    }
    released.notify_all();
    ASSERT_TRUE(results.wait(patience));
    // A second run the refused start began would have run, and told its result, once the
    // pool is through.
    ASSERT_TRUE(test::settleBackground());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(results.count(), 1);
    EXPECT_FALSE(model.running());
    EXPECT_EQ(model.result("dns"), QStringLiteral("Done 14:05"));
    EXPECT_FALSE(model.result("fonts"));

    answer = "Cancelled";
    model.run(tasks[0]);
    ASSERT_TRUE(results.wait(patience));
    EXPECT_EQ(model.result("dns"), QStringLiteral("Not done: Cancelled"));
    answer = "";
    model.run(tasks[4]);
    ASSERT_TRUE(results.wait(patience));
    EXPECT_EQ(model.result("fonts"), QStringLiteral("Not done: "));
    EXPECT_EQ(model.result("dns"), QStringLiteral("Not done: Cancelled"));
}

}  // namespace
}  // namespace korvane
