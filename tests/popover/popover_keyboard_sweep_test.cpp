// The keyboard swept through every tab of the popover over a real main model on a
// temporary home with caches to clean, old downloads with their pick list, something in
// the Trash and a history: on every control, the short sequences a user presses without
// looking remove, move or empty nothing that the ring did not stand on.

#include <QApplication>
#include <QSettings>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/app_model_fixture.h"
#include "app/app_settings.h"
#include "cleanup/store.h"
#include "open_folds.h"
#include "popover/pinned_panel.h"
#include "popover/popover_state.h"
#include "popover/popover_view.h"
#include "popover/tab_bar.h"
#include "support/keyboard_sweep.h"
#include "ui/run_until.h"

namespace korvane::test {
namespace {

class PopoverKeyboardSweepTest : public AppModelFixture {
protected:
    // How the popover shows when a sequence starts.
    struct Scene {
        std::string name;
        PopoverTab tab = PopoverTab::clean;
        std::set<std::string> ticked;
        std::optional<std::string> confirming;
    };

    void SetUp() override {
        // Openers that open nothing: a link or "Open Trash" stays inside the test.
        for (const char* opener : {"bin/gio", "bin/xdg-open"}) {
            tree.write(opener, "#!/bin/sh\nexit 0\n");
            tree.chmod(opener, 0755);
        }
        environment.set("PATH", tree / "bin" + ":" + std::getenv("PATH"));
    }

    void TearDown() override {
        PinnedPanel::close();
        view.reset();
        settleSweep();
    }

    void writeHome() {
        removeTree(tree / "home");
        tree.mkdir("home/.config");
        tree.writeSize("home/.npm/_cacache/index-v5/a", 2'000'000);
        tree.writeSize("home/.cache/pip/http/c", 1'500'000);
        tree.writeSize("home/.ollama/models/blobs/m", 3'000'000);
        tree.writeSize("home/Downloads/old.zip", 2'500'000);
        tree.writeSize("home/Downloads/older.iso", 2'600'000);
        tree.writeSize("home/Videos/Trips/clip.mov", 4'000'000);
        tree.writeSize("home/Videos/film.mp4", 3'000'000);
        tree.writeSize("home/.local/share/Trash/files/old.bin", 2'000'000);
        tree.write("home/.local/share/Trash/info/old.bin.trashinfo",
                   "[Trash Info]\nPath=" + (tree / "home/old.bin") + "\nDeletionDate=2024-03-01T10:00:00\n");
    }

    void makeWorld() {
        view.reset();
        owned.reset();
        writeHome();
        settings.reset();
        removeTree(tree / "settings.conf");
        if (std::filesystem::exists(tree / "settings.start"))
            std::filesystem::copy_file(tree / "settings.start", tree / "settings.conf");
        settings = std::make_unique<Settings>(QString::fromStdString(tree / "settings.conf"));
        now = Date::now().adding(40 * 86'400.0);  // the downloads are then over 30 days old
        AppModel& model = makeModel();
        await([&](auto done) { model.rescan(done); });
        homeAsMade = snapshotOf(tree / "home");
    }

    // The settings as the sweep began, put back through the model where it keeps them, so
    // that a switch a sequence turned on (the weekly clean among them) never carries over
    // into the next, without building the world anew. The model writes what it is given:
    // the file's own keys are put back after it.
    void putBackSettings() {
        const QString file = QString::fromStdString(tree / "settings.conf");
        const Settings start(QString::fromStdString(tree / "settings.start"));
        const auto follow = [](auto value, auto wanted, auto set) {
            if (value != wanted) set(wanted);
        };
        AppModel& model = *owned;
        follow(model.autoCleanEnabled(), AppSettings::autoCleanEnabled(start),
               [&](bool on) { model.setAutoCleanEnabled(on); });
        follow(model.thresholdGB(), AppSettings::thresholdGB(start),
               [&](std::int64_t gigabytes) { model.setThresholdGB(gigabytes); });
        follow(model.showSystemStats(), AppSettings::showSystemStats(start),
               [&](bool on) { model.setShowSystemStats(on); });
        follow(model.menuBarCPU(), AppSettings::menuBarCPU(start), [&](bool on) { model.setMenuBarCPU(on); });
        follow(model.menuBarMemory(), AppSettings::menuBarMemory(start), [&](bool on) { model.setMenuBarMemory(on); });
        follow(model.menuBarNetwork(), AppSettings::menuBarNetwork(start),
               [&](bool on) { model.setMenuBarNetwork(on); });
        follow(model.appearance(), AppSettings::appearance(start),
               [&](const QString& appearance) { model.setAppearance(appearance); });
        const QSettings current(file, QSettings::IniFormat);
        const QSettings started(QString::fromStdString(tree / "settings.start"), QSettings::IniFormat);
        for (const QString& key : current.allKeys()) {
            if (!started.contains(key)) settings->remove(key);
        }
        for (const QString& key : started.allKeys()) {
            if (current.value(key) != started.value(key)) settings->setValue(key, started.value(key));
        }
    }

    void show(const Scene& scene) {
        view = std::make_unique<PopoverView>(*owned);
        view->setFixedHeight(900);
        view->show();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        settleSweep();
        openEveryFold(*view, [] { settleSweep(); });
        view->setTab(scene.tab);
        view->state().setSelection(scene.ticked);
        view->state().setConfirming(scene.confirming);
        settleSweep();
    }

    void awaitQuiet() {
        const auto busy = [this] {
            if (owned->isScanning() || owned->isBrowsing() || !owned->queuedCleans().empty()) return true;
            return std::any_of(owned->rows().begin(), owned->rows().end(),
                               [](const CategoryRow& row) { return row.isCleaning; });
        };
        ASSERT_TRUE(runUntil([&] { return !busy(); }, 120'000));
        settleSweep();
    }

    void sweep(KeyboardSweep& sweeper, const Scene& scene) {
        show(scene);
        SweepWorld world;
        world.window = [this] { return static_cast<QWidget*>(view.get()); };
        world.snapshot = [this] {
            HomeSnapshot snapshot = snapshotOf(tree / "home");
            addSettings(snapshot, tree / "settings.conf");
            return snapshot;
        };
        world.awaitQuiet = [this] { awaitQuiet(); };
        world.putBack = [this, scene](bool diskChanged) {
            // Pin opens the floating panel over the model, which lives on past this view.
            PinnedPanel::close();
            view.reset();
            if (diskChanged && snapshotOf(tree / "home") != homeAsMade) {
                makeWorld();
            } else if (diskChanged) {
                putBackSettings();
            }
            show(scene);
        };
        // Quit leaves the test's world.
        world.sweeps = [](const QWidget* stop) { return stop->objectName() != QStringLiteral("quit"); };
        world.mayPress = world.sweeps;
        sweeper.sweep(world, "In " + scene.name);
    }

    std::unique_ptr<PopoverView> view;
    HomeSnapshot homeAsMade;
};

TEST_F(PopoverKeyboardSweepTest, NoKeyRemovesWhatTheRingWasNotOn) {
    Store(tree / "data")
        .addRecord(CleanRecord{Date::now().adding(-86'400.0), "Cleaned npm cache", 2'000'000, false,
                               CleanSource::cleanup, std::nullopt});
    makeWorld();
    std::filesystem::copy_file(tree / "settings.conf", tree / "settings.start");
    const std::vector<Scene> scenes = {
        {"Clean, two rows ticked", PopoverTab::clean, {"npm", "pip"}, std::nullopt},
        {"Clean, the downloads' pick list", PopoverTab::clean, {}, std::string("downloads")},
        {"Space", PopoverTab::space, {}, std::nullopt},
        {"History", PopoverTab::history, {}, std::nullopt},
        {"Settings", PopoverTab::settings, {}, std::nullopt},
    };
    KeyboardSweep sweeper;
    for (const Scene& scene : scenes) sweep(sweeper, scene);
    const std::vector<SweepFault> faults = sweeper.faults();
    EXPECT_TRUE(faults.empty()) << describeFaults(faults);
}

}  // namespace
}  // namespace korvane::test
