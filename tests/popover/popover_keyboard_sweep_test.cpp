// The keyboard swept through every tab of the popover over a real main model on a
// temporary home with caches to clean, old downloads with their pick list, something in
// the Trash and a history: on every control, the short sequences a user presses without
// looking remove, move or empty nothing that the ring did not stand on. Each tab is swept
// in parts that run side by side.

#include <QApplication>
#include <QScrollArea>
#include <QSettings>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/app_model_fixture.h"
#include "app/app_settings.h"
#include "cleanup/store.h"
#include "open_folds.h"
#include "popover/pinned_panel.h"
#include "popover/popover_state.h"
#include "popover/popover_tab.h"
#include "popover/popover_view.h"
#include "popover/tab_bar.h"
#include "support/keyboard_sweep.h"
#include "support/patience.h"
#include "ui/run_until.h"

namespace korvane::test {
namespace {

// How the popover shows when a sequence starts.
struct Scene {
    PopoverTab tab = PopoverTab::clean;
    std::set<std::string> ticked;
    std::optional<std::string> confirming;
};

// A tab and the scenes it is swept in: between them they enable each of its controls.
struct View {
    std::string name;
    std::vector<Scene> scenes;
    std::size_t parts = 1;  // swept in parts of about three stops, each well within a minute
};

// Every tab; the Clean tab with rows ticked, which enables its commands, and with the
// downloads' pick list open.
const std::vector<View>& views() {
    static const std::vector<View> all = {
        {"Clean",
         {{PopoverTab::clean, {"npm", "pip"}, std::nullopt}, {PopoverTab::clean, {}, std::string("downloads")}},
         19},
        {"Space", {{PopoverTab::space, {}, std::nullopt}}, 4},
        {"History", {{PopoverTab::history, {}, std::nullopt}}, 4},
        {"Settings", {{PopoverTab::settings, {}, std::nullopt}}, 10},
    };
    return all;
}

std::vector<SweepShare> viewShares() {
    std::vector<std::pair<std::string, std::size_t>> shares;
    for (const View& view : views()) shares.emplace_back(view.name, view.parts);
    return sweepShares(shares);
}

// Each instance sweeps one part of one scene in a popover of its own.
class PopoverKeyboardSweepTest : public AppModelFixture, public ::testing::WithParamInterface<SweepShare> {
protected:
    void SetUp() override {
        // Openers that open nothing: a link or "Open Trash" stays inside the test.
        for (const char* opener : {"bin/gio", "bin/xdg-open"}) {
            tree.write(opener, "#!/bin/sh\nexit 0\n");
            tree.chmod(opener, 0755);
        }
        // A Docker with space to reclaim, so its row can be ticked; its prune does nothing.
        tree.write("bin/docker",
                   "#!/bin/sh\nif [ \"$1 $2\" = 'system df' ]; then echo 'Images|1.2GB (50%)'; fi\nexit 0\n");
        tree.chmod("bin/docker", 0755);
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
        // The tools run through the login shell, which finds the stand-ins through this.
        tree.write("home/.profile", "PATH=\"" + (tree / "bin") + ":$PATH\"; export PATH\n");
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
        picksAsMade = model.picks();
    }

    // The picks ticked as the world was made: the model keeps them, and a sequence that
    // unticked them all would leave the next one without "Move to Trash".
    void putBackPicks() {
        std::vector<std::pair<std::string, std::string>> toggled;
        for (const auto& [category, rows] : owned->picks()) {
            const auto made = picksAsMade.find(category);
            if (made == picksAsMade.end()) continue;
            for (const PickRow& row : rows) {
                const bool wasSelected =
                    std::any_of(made->second.begin(), made->second.end(),
                                [&](const PickRow& pick) { return pick.url == row.url && pick.isSelected; });
                if (row.isSelected != wasSelected) toggled.emplace_back(category, row.url);
            }
        }
        for (const auto& [category, url] : toggled) owned->togglePick(category, url);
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
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), patience));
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
        ASSERT_TRUE(runUntil([&] { return !busy(); }, toolPatience));
        settleSweep();
    }

    SweepWorld worldFor(const Scene& scene) {
        SweepWorld world;
        world.window = [this] { return static_cast<QWidget*>(view.get()); };
        // Less the lock a clean takes so that no other clean of its kind runs beside it, which
        // stays for the next: a ringed Free Up that cleans Docker leaves only that.
        world.snapshot = [this] {
            HomeSnapshot snapshot = snapshotOf(tree / "home");
            const std::string locks = tree / "home/.local/share/Korvane/";
            std::erase_if(snapshot, [&](const auto& entry) {
                const std::string& path = entry.first;
                return path == locks || (path.starts_with(locks + "korvane-clean-") && path.ends_with(".lock"));
            });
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
            } else {
                if (diskChanged) putBackSettings();
                putBackPicks();
            }
            show(scene);
        };
        // Quit leaves the test's world. The other tabs' pages are swept with their tabs.
        world.sweeps = [scene](const QWidget* stop) {
            if (stop->objectName() == QStringLiteral("quit")) return false;
            for (const QWidget* at = stop; at; at = at->parentWidget()) {
                const auto* page = qobject_cast<const QScrollArea*>(at);
                if (page && page->objectName().startsWith(QStringLiteral("scroller")) &&
                    page->objectName() != QStringLiteral("scroller") + PopoverTabs::title(scene.tab))
                    return false;
            }
            return true;
        };
        world.mayPress = [](const QWidget* stop) { return stop->objectName() != QStringLiteral("quit"); };
        return world;
    }

    // One part of the view: its share of the stops all its scenes show between them, swept
    // in each scene that lets the focus reach them.
    void sweep(KeyboardSweep& sweeper, const View& swept, const SweepShare& share) {
        std::vector<std::vector<sweep_detail::Stop>> stops;
        for (const Scene& scene : swept.scenes) {
            show(scene);
            SweepWorld world = worldFor(scene);
            stops.push_back(KeyboardSweep::candidates(world));
            view.reset();
        }
        const auto shared = KeyboardSweep::shareOf(stops, share.part, share.parts);
        for (std::size_t at = 0; at < swept.scenes.size(); ++at) {
            show(swept.scenes[at]);
            SweepWorld world = worldFor(swept.scenes[at]);
            world.share = shared;
            sweeper.sweep(world, "In " + swept.name + " (scene " + std::to_string(at + 1) + ")");
            view.reset();
        }
    }

    std::unique_ptr<PopoverView> view;
    HomeSnapshot homeAsMade;
    std::map<std::string, std::vector<PickRow>> picksAsMade;
};

TEST_P(PopoverKeyboardSweepTest, NoKeyRemovesWhatTheRingWasNotOn) {
    Store(tree / "data")
        .addRecord(CleanRecord{Date::now().adding(-86'400.0), "Cleaned npm cache", 2'000'000, false,
                               CleanSource::cleanup, std::nullopt});
    makeWorld();
    std::filesystem::copy_file(tree / "settings.conf", tree / "settings.start");
    KeyboardSweep sweeper;
    sweep(sweeper, views()[GetParam().view], GetParam());
    EXPECT_GT(sweeper.swept(), 0u);
    std::cout << "stops reached: " << sweeper.reachedCount() << " of " << sweeper.shareSize() << "\n";
    std::string unreached;
    for (const std::string& name : sweeper.unreached()) unreached += "\n    " + name;
    EXPECT_TRUE(unreached.empty()) << "stops of this part no sweep reached:" << unreached;
    const std::vector<SweepFault> faults = sweeper.faults();
    EXPECT_TRUE(faults.empty()) << describeFaults(faults);
}

INSTANTIATE_TEST_SUITE_P(Tabs, PopoverKeyboardSweepTest, ::testing::ValuesIn(viewShares()));

}  // namespace
}  // namespace korvane::test
