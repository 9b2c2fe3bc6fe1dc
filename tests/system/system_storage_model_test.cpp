// The System Data model over scripted facts and a temporary settings file.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <atomic>

#include "app/settings.h"
#include "index/disk_index.h"
#include "support/background.h"
#include "support/patience.h"
#include "support/temp_tree.h"
#include "system/system_storage_model.h"

namespace korvane {
namespace {

using test::TempTree;

// Background work runs below the window's priority: on a loaded machine it may come late.
using test::patience;

// Counters are atomics because the model may call these sources off the test thread while the test
// reads them. thinStatus is read by the thin lambda at call time, so setting it after sources()
// still takes effect.
struct Facts {
    std::atomic<int> loads{0};
    std::atomic<int> thins{0};
    // Each breakdown call overwrites this, so it only tells about the most recent load.
    std::atomic<bool> sawIndex{false};
    int thinStatus = 0;

    SystemStorageModel::Sources sources() {
        SystemStorageModel::Sources sources;
        sources.breakdown = [this](std::shared_ptr<const DiskIndex> index, const std::string&) {
            ++loads;
            sawIndex = index != nullptr;
            // The reported bytes grow with the call count: the first load reports 1000 and the
            // second 2000. A test can therefore tell which measurement the model published.
            return std::vector<SystemDataPart>{{"Caches", 1000 * loads, "note"}};
        };
        sources.snapshots = [] { return std::vector<LocalSnapshot>{{"snapper #2", true, std::nullopt}}; };
        sources.docker = [](const std::string& home) {
            // The path is built from the home given to the model, so "/home/ann" yields
            // "/home/ann/Docker.raw".
            return std::optional<FolderSize>(FolderSize{home + "/Docker.raw", 5, false});
        };
        sources.thin = [this] {
            ++thins;
            return ShellResult{thinStatus, ""};
        };
        return sources;
    }
};

// A settings file of the test's own in a temporary folder.
class SystemStorageModelTest : public ::testing::Test {
protected:
    TempTree folder;
    // This is initialised from folder, so folder must stay declared above it. Settings below
    // depends on file in the same way.
    QString file = QString::fromStdString(folder / "Korvane.conf");
    Settings settings{file};
};

TEST_F(SystemStorageModelTest, LoadPublishesBreakdownThenFacts) {
    Facts facts;
    SystemStorageModel model(facts.sources(), settings, "/home/ann");
    QSignalSpy loaded(&model, &SystemStorageModel::loaded);
    QSignalSpy breakdown(&model, &SystemStorageModel::systemDataChanged);
    model.load();
    // The expectations below confirm that the second call is dropped: one loaded signal, one
    // breakdown signal and one breakdown call.
    model.load();  // runs while the first is still going: does nothing
    EXPECT_TRUE(model.isLoading());
    ASSERT_TRUE(loaded.wait(patience));
    // What a second load began would have run, and published, once the pool is through.
    ASSERT_TRUE(test::settleBackground());
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(breakdown.count(), 1);
    EXPECT_EQ(facts.loads, 1);
    EXPECT_FALSE(model.isLoading());
    ASSERT_EQ(model.systemData().size(), 1u);
    EXPECT_EQ(model.systemData()[0].bytes, 1000);
    EXPECT_EQ(model.snapshots().size(), 1u);
    ASSERT_TRUE(model.docker());
    EXPECT_EQ(model.docker()->url, "/home/ann/Docker.raw");
    // No home index source was set, so the breakdown source received a null index.
    EXPECT_FALSE(facts.sawIndex);
}

TEST_F(SystemStorageModelTest, UsesTheHomeIndexWhenTheExplorerHasOne) {
    Facts facts;
    SystemStorageModel model(facts.sources(), settings, folder.path());
    const std::shared_ptr<const DiskIndex> index = DiskIndex::build(folder.path());
    // The model calls this source at each load, so replacing it affects only the loads that
    // follow.
    model.setHomeIndexSource([index] { return index; });
    QSignalSpy loaded(&model, &SystemStorageModel::loaded);
    model.load();
    ASSERT_TRUE(loaded.wait(patience));
    EXPECT_TRUE(facts.sawIndex);
    // The explorer moved to another volume: no index.
    model.setHomeIndexSource([] { return std::shared_ptr<const DiskIndex>(); });
    model.load();
    ASSERT_TRUE(loaded.wait(patience));
    EXPECT_FALSE(facts.sawIndex);
}

TEST_F(SystemStorageModelTest, ThinningTellsTheOutcomeAndMeasuresAgain) {
    // Status 0 yields the success message. Both 126 and 1 yield the administrator message, so any
    // nonzero status is expected to do so.
    for (const int status : {0, 126, 1}) {
        Facts facts;
        facts.thinStatus = status;
        SystemStorageModel model(facts.sources(), settings, "/home/ann");
        QSignalSpy loaded(&model, &SystemStorageModel::loaded);
        model.thinSnapshots();
        ASSERT_TRUE(loaded.wait(patience)) << status;
        ASSERT_TRUE(test::settleBackground()) << status;  // so a measurement too many would show
        ASSERT_TRUE(model.message());
        EXPECT_EQ(*model.message(), status == 0 ? QStringLiteral("Snapper thinned the snapshots it could.")
                                                : QStringLiteral("Snapper needs an admin password for this. Run in "
                                                                 "Terminal: sudo snapper cleanup number"));
        // Thinning alone causes exactly one measurement, which is published once.
        EXPECT_EQ(facts.loads, 1) << status;
        EXPECT_EQ(loaded.count(), 1) << status;
    }
}

TEST_F(SystemStorageModelTest, ThinningDuringALoadMeasuresAgainAfterIt) {
    Facts facts;
    SystemStorageModel model(facts.sources(), settings, "/home/ann");
    QSignalSpy loaded(&model, &SystemStorageModel::loaded);
    QSignalSpy message(&model, &SystemStorageModel::messageChanged);
    model.load();
    model.thinSnapshots();
    // Two loaded signals are expected: one from the load already running, and one from the
    // measurement that follows the thinning.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.count() == 2; }, patience)) << loaded.count();
    // A third measurement would have run, and been published, once the pool is through.
    ASSERT_TRUE(test::settleBackground());
    EXPECT_EQ(loaded.count(), 2);
    EXPECT_EQ(message.count(), 1);
    EXPECT_EQ(facts.loads, 2) << "the facts are measured once more after the thinning";
    // 2000 shows that the published breakdown comes from the second breakdown call, not the first.
    EXPECT_EQ(model.systemData()[0].bytes, 2000);
}

TEST_F(SystemStorageModelTest, ContainersSwitchIsStoredAtOnce) {
    Facts facts;
    SystemStorageModel model(facts.sources(), settings, "/home/ann");
    EXPECT_FALSE(model.includeContainers());
    model.setIncludeContainers(true);
    EXPECT_TRUE(model.includeContainers());
    // A fresh Settings object over the same file sees the value, so setIncludeContainers wrote it
    // to the file straight away.
    EXPECT_EQ(Settings(file).boolValue("includeContainers"), true);
    SystemStorageModel again(facts.sources(), settings, "/home/ann");
    EXPECT_TRUE(again.includeContainers());
}

}  // namespace
}  // namespace korvane
