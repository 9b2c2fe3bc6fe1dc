#pragma once

// A main model over a temporary home: real engines, a settings file of its own, a clock
// the test moves, a disk status the test sets and a notifier that records what was sent.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThreadPool>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_model.h"
#include "app/saved_index_explorer.h"
#include "app/settings.h"
#include "cleanup/store.h"
#include "support/patience.h"
#include "support/scoped_environment.h"
#include "support/temp_tree.h"

namespace korvane::test {

class RecordingNotifier final : public Notifier {
public:
    void requestAuthorization() override {}
    void send(const std::string& title, const std::string& body) override { sent.emplace_back(title, body); }
    std::vector<std::pair<std::string, std::string>> sent;
};

// Runs the event loop until the action calls its `done`, or fails after `toolPatience`: a
// clean runs the real package tools (npm, pip), which a loaded machine starts slowly.
inline void await(const std::function<void(AppModel::Done)>& action) {
    bool finished = false;
    action([&finished] { finished = true; });
    QDeadlineTimer deadline(toolPatience);
    while (!finished && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(finished) << "the action never finished";
}

// Whether What Changed lists the folder as grown.
inline bool listedAsGrown(const AppModel& model, const std::string& folder) {
    return std::any_of(model.changes().begin(), model.changes().end(),
                       [&](const FolderChange& change) { return change.path == folder && change.delta() > 0; });
}

inline void spin(int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class AppModelFixture : public ::testing::Test {
protected:
    AppModelFixture() {
        environment.useHome(tree.path() + "/home");
        tree.mkdir("home/.config");
        settings = std::make_unique<Settings>(QString::fromStdString(tree / "settings.conf"));
    }

    // Work a failed check left running on the pool still reads the disk status and the
    // clock below: it ends before they go.
    ~AppModelFixture() override { QThreadPool::globalInstance()->waitForDone(toolPatience); }

    AppModel& makeModel() {
        AppModel::Environment setup;
        setup.home = tree / "home";
        setup.dataFolder = tree / "data";
        setup.settings = settings.get();
        setup.notifier = notifier;
        setup.now = [this] { return now; };
        setup.diskStatus = [this](const std::string&) { return disk; };
        // The temporary home's Trash only: emptying it never reaches the machine's drives.
        setup.mounts = [] { return std::vector<MountEntry>{}; };
        setup.confirmLinkClean = [this](const std::string& name, std::int64_t bytes, std::function<void(bool)> answer) {
            asked.emplace_back(name, bytes);
            answer(answerLinks);
        };
        setup.stepAside = [this] { ++stepsAside; };
        setup.stepBack = [this] { ++stepsBack; };
        setup.executable = tree / "korvane";
        setup.startTimers = false;
        auto stand = std::make_unique<SavedIndexExplorer>(tree / "home", tree / "data");
        explorer = stand.get();
        setup.explorer = std::move(stand);
        owned = std::make_unique<AppModel>(std::move(setup));
        return *owned;
    }

    // A snapshot two days old that What Changed compares the next rescan with.
    void storeBaseline(const std::map<std::string, std::int64_t>& folders) {
        Store(tree / "data").addSnapshot(Snapshot{now.adding(-2 * 86'400.0), disk->free, folders}, 30);
    }

    const CategoryRow* row(const std::string& id) const {
        for (const auto& candidate : owned->rows()) {
            if (candidate.id() == id) return &candidate;
        }
        return nullptr;
    }

    TempTree tree;
    ScopedEnvironment environment;
    std::unique_ptr<Settings> settings;
    std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
    Date now = Date::fromUnix(1'750'000'000);
    std::optional<DiskStatus> disk = DiskStatus{500'000'000'000, 200'000'000'000};
    std::vector<std::pair<std::string, std::int64_t>> asked;
    bool answerLinks = false;
    int stepsAside = 0;
    int stepsBack = 0;
    SavedIndexExplorer* explorer = nullptr;
    std::unique_ptr<AppModel> owned;
};

}  // namespace korvane::test
