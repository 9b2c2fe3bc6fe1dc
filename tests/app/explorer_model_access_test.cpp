// The main model over the real Explorer model: the minute tick's activity sample reaches
// the apps model, the page models write history under their own sources, and the
// menu-bar figures switch the monitor's sampling.

#include "app/explorer_model_access.h"

#include "app/app_model.h"
#include "app_model_fixture.h"
#include "apps/apps_model.h"
#include "system/monitor_model.h"
#include "system/system_storage_model.h"

namespace korvane::test {
namespace {

class ExplorerModelAccessTest : public AppModelFixture {
protected:
    AppModel& makeRealModel() {
        ExplorerModel::Environment explorerSetup;
        explorerSetup.home = tree / "home";
        explorerSetup.dataFolder = tree / "data";
        explorerSetup.settings = settings.get();
        auto access = std::make_unique<ExplorerModelAccess>(std::make_unique<ExplorerModel>(std::move(explorerSetup)));
        explorerModel = &access->model();
        AppModel::Environment setup;
        setup.home = tree / "home";
        setup.dataFolder = tree / "data";
        setup.settings = settings.get();
        setup.notifier = notifier;
        setup.now = [this] { return now; };
        setup.diskStatus = [this](const std::string&) { return disk; };
        setup.startTimers = false;
        setup.activitySample = [] {
            AppActivity::Sample sample;
            sample.usage["Editor"] = AppActivity::Usage{12.5, 1 << 20, 0, 0};
            sample.hosts["Editor"] = {"example.org"};
            sample.pids["Editor"] = {4242};
            return sample;
        };
        setup.explorer = std::move(access);
        owned = std::make_unique<AppModel>(std::move(setup));
        return *owned;
    }

    ExplorerModel* explorerModel = nullptr;
};

TEST_F(ExplorerModelAccessTest, TheTickHandsItsActivitySampleToTheAppsModel) {
    makeRealModel();
    AppsModel& apps = explorerModel->apps();
    EXPECT_FALSE(apps.activity().summary("Editor"));
    owned->tick();
    QDeadlineTimer deadline(10'000);
    while (apps.pids().empty() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(apps.pids().at("Editor"), std::vector<std::int32_t>{4242});
    EXPECT_TRUE(apps.activity().summary("Editor"));
}

TEST_F(ExplorerModelAccessTest, PageModelsRecordUnderTheirOwnSources) {
    AppModel& model = makeRealModel();
    explorerModel->system().onRecord(QStringLiteral("Snapshots"), 3'000, false);
    ASSERT_FALSE(model.history().empty());
    EXPECT_EQ(model.history().back().name, "Snapshots");
    EXPECT_EQ(model.history().back().kind(), CleanSource::cleanup);
    EXPECT_FALSE(model.history().back().trashedPaths);
}

TEST_F(ExplorerModelAccessTest, MenuBarFiguresStartAndStopTheMonitor) {
    AppModel& model = makeRealModel();
    MonitorModel& monitor = explorerModel->monitor();
    EXPECT_FALSE(monitor.isSampling());
    model.setMenuBarCPU(true);
    EXPECT_TRUE(monitor.isSampling());
    model.setMenuBarMemory(true);
    model.setMenuBarCPU(false);
    EXPECT_TRUE(monitor.isSampling());
    model.setMenuBarMemory(false);
    EXPECT_FALSE(monitor.isSampling());
}

}  // namespace
}  // namespace korvane::test
