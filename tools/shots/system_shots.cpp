// Pictures of the system pages: the Activity page with live-looking readings, the
// System Data page and the Maintenance page, each in its states. The models run over
// made-up readings; the pages are shown here, before the tool draws them, so what the
// models list in the background has arrived by then.

#include <QCoreApplication>
#include <QPushButton>
#include <QThread>
#include <QThreadPool>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "app/settings.h"
#include "fixture_home.h"
#include "fixture_pages.h"
#include "shot_registry.h"
#include "system/activity_page.h"
#include "system/maintenance_model.h"
#include "system/maintenance_page.h"
#include "system/maintenance_tile_view.h"
#include "system/monitor_model.h"
#include "system/system_data_page.h"
#include "system/system_storage_model.h"

namespace {

using korvane::shots::FixtureHome;
using korvane::shots::ShotRegistrar;
using namespace korvane;

// Size every system page is drawn at unless a shot asks for another one; it is also the default
// size of shown().
const QSize pageSize{860, 1000};
const QSize activitySize{860, 1180};  // tall enough for the ports at the foot

// Runs four rounds of waiting for the global pool, delivering posted events and processing events.
// A pool job that finishes can post an event whose handler queues more pool work or more posts,
// and a single round would leave that second wave to the drawing. Only jobs on the global
// QThreadPool are waited on here.
void settle() {
    for (int round = 0; round < 4; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        // Delivers events queued with postEvent, including queued signal calls from other threads,
        // before processEvents also handles timers and window events.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Shows a page now, off screen at the picture's size, so that it starts its work here.
QWidget* shown(QWidget* page, bool wait = true, QSize size = pageSize) {
    // With WA_DontShowOnScreen, show() runs the usual show and layout steps, so the page starts
    // its work, but no window appears.
    page->setAttribute(Qt::WA_DontShowOnScreen);
    // Resizing before show means the first layout already happens at the picture's size and not at
    // the page's default size.
    page->resize(size);
    page->show();
    // Passing wait as false leaves the background work running when the page is returned; the
    // loading shot needs that.
    if (wait) settle();
    return page;
}

// ---- Activity ----------------------------------------------------------------------------------

struct Machine {
    bool battery = true;
    // What the stop source hands back for any process. It is empty by default; the refused shot
    // sets it to a message.
    std::optional<std::string> stopAnswer;
    // Tick counter that feeds the sine waves below; unshownActivity raises it once for each extra
    // sample.
    int step = 0;
    // Running CPU totals. Each cpuTicks call adds 800 ticks across the three fields, or 799 when
    // the integer divisions drop one.
    CPUTicks ticks{10'000, 4'000, 80'000, 200};
    // Running received and sent byte totals, which grow on each network call.
    NetworkBytes network{5'000'000'000, 900'000'000};
    // Seconds the seconds source reports. The value starts at 1000 and moves by 2 for each extra
    // sample.
    double clock = 1000;
};

// A machine whose load wanders the same way on every run.
MonitorModel::Sources sources(std::shared_ptr<Machine> machine) {
    MonitorModel::Sources sources;
    sources.cpuTicks = [machine] {
        // Two sines of different speeds make the load look irregular, yet it repeats exactly on
        // every run; wave stays between 0.06 and 0.54. At step 0, wave is 0.3 and busy is 240,
        // which gives user +180, system +60 and idle +560.
        const double wave = 0.3 + 0.16 * std::sin(machine->step * 0.21) + 0.08 * std::sin(machine->step * 0.9);
        const auto busy = static_cast<std::uint64_t>(std::lround(800 * wave));
        machine->ticks.user += busy * 3 / 4;
        machine->ticks.system += busy / 4;
        machine->ticks.idle += 800 - busy;
        // Returns the cumulative totals, never the step's increment, so successive readings only
        // grow.
        return std::optional<CPUTicks>(machine->ticks);
    };
    sources.memory = [machine] {
        const std::int64_t gib = 1LL << 30;
        // Used memory drifts slowly between 8.6 and 9.8 GiB of the 16 GiB total; the other fields
        // stay fixed.
        const auto used =
            static_cast<std::int64_t>((9.2 + 0.6 * std::sin(machine->step * 0.05)) * static_cast<double>(gib));
        return std::optional<MemoryStats>(MemoryStats{used, 16 * gib, 2 * gib, 640LL << 20, 312LL << 20, 1});
    };
    sources.network = [machine] {
        // Rate in bytes per second, centred on 2,400,000. It dips to -300,000 where both sines are
        // at their lowest.
        const double down =
            2'400'000 + 1'800'000 * std::sin(machine->step * 0.3) + 900'000 * std::sin(machine->step * 1.7);
        // Negative rates are clamped to zero so the totals never shrink. The rate is doubled
        // because each sample comes 2 seconds after the last. At step 0, received grows by
        // 4,800,000 and sent grows by 864,000.
        machine->network.received += static_cast<std::uint64_t>(std::max(0.0, down) * 2);
        machine->network.sent += static_cast<std::uint64_t>(std::max(0.0, down * 0.18) * 2);
        return machine->network;
    };
    sources.battery = [machine] {
        // An empty optional is the no-battery state; otherwise the battery values stay fixed.
        if (!machine->battery) return std::optional<BatteryStats>();
        return std::optional<BatteryStats>(BatteryStats{76, false, false, 412, 91, 31.4, -9.8, 205});
    };
    // Processes, ports, volumes and drives are fixed lists that are the same on every call.
    sources.processes = [] {
        return std::vector<ProcessStat>{
            {4211, "firefox", 38.4, 1'612LL << 20, 1}, {2977, "gnome-shell", 12.1, 402LL << 20, 1},
            {6120, "code", 9.7, 880LL << 20, 1},       {5522, "Web Content", 6.2, 510LL << 20, 1},
            {1043, "pipewire", 2.3, 24LL << 20, 1},    {7801, "node", 1.9, 212LL << 20, 1},
            {3310, "Xwayland", 1.1, 96LL << 20, 1},    {812, "systemd-journal", 0.4, 48LL << 20, 1}};
    };
    sources.ports = [] {
        return std::vector<ListeningPort>{{7801, "node", "ann", "127.0.0.1", 3000, 1},
                                          {0, "—", "root", "*", 22, 0},
                                          {0, "—", "systemd-resolve", "127.0.0.53", 53, 0},
                                          {6120, "code", "ann", "[::1]", 46213, 1},
                                          {1190, "cupsd", "root", "127.0.0.1", 631, 1}};
    };
    sources.volumes = [] {
        return std::vector<VolumeInfo>{{"/", "System", 498'000'000'000, 141'300'000'000},
                                       {"/home", "Home", 1'000'000'000'000, 412'800'000'000},
                                       {"/media/ann/Backup", "Backup", 2'000'000'000'000, 1'640'000'000'000}};
    };
    sources.drives = [] {
        return std::vector<DriveInfo>{{"nvme0n1", "Samsung SSD 980 PRO 1TB", 1'000'204'886'016, std::nullopt, true},
                                      {"sda", "WDC WD20EZAZ-00L9GB0", 2'000'398'934'016, "Verified", false}};
    };
    // Ignores which process was asked about and answers with stopAnswer as it stands at the time
    // of the call.
    sources.stop = [machine](const ProcessIdentity&) { return machine->stopAnswer; };
    // Reads the clock from the shared machine, so the model sees each 2-second step made by
    // unshownActivity.
    sources.seconds = [machine] { return machine->clock; };
    sources.tickMilliseconds = 3'600'000;  // the shots step the model themselves
    return sources;
}

// The Activity page after `samples` ticks (the first one included), not yet shown.
ActivityPage* unshownActivity(int samples, std::shared_ptr<Machine> machine = std::make_shared<Machine>()) {
    // The model takes the source lambdas and has no parent until the page exists.
    auto* model = new MonitorModel(sources(machine));
    // start takes the first sample, which is why the loop below begins at 1; with samples at 1
    // only this reading exists, which is the collecting state.
    model->start();
    settle();
    for (int tick = 1; tick < samples; ++tick) {
        // Step and clock move before refresh, so each sample reads new values 2 seconds after the
        // previous one.
        ++machine->step;
        machine->clock += 2;
        model->refresh();
        // Settling after each refresh lets every sample arrive before the next one is asked for.
        settle();
    }
    auto* page = new ActivityPage(*model);
    // Parenting the model to the page means the model is deleted along with the page.
    model->setParent(page);
    model->stop();  // the page is the viewer from now on
    return page;
}

ActivityPage* activity(int samples, std::shared_ptr<Machine> machine = std::make_shared<Machine>()) {
    // shown() returns the pointer it was given, so the cast recovers the ActivityPage.
    return static_cast<ActivityPage*>(shown(unshownActivity(samples, std::move(machine)), true, activitySize));
}

// Ninety samples fill the history; the collecting shot below takes only the first one.
const ShotRegistrar activityDefault{"system", "activity", "default", activitySize, [] { return activity(90); }};

const ShotRegistrar activityCollecting{"system", "activity", "collecting", activitySize, [] { return activity(1); }};

const ShotRegistrar activityNoBattery{"system", "activity", "noBattery", activitySize, [] {
                                          auto machine = std::make_shared<Machine>();
                                          // Set before any sample is taken, so no battery reading
                                          // ever reaches the model.
                                          machine->battery = false;
                                          return activity(60, machine);
                                      }};

const ShotRegistrar activityStopConfirmation{"system", "activity", "stopConfirmation", activitySize, [] {
                                                 ActivityPage* page = activity(60);
                                                 // Process 7801 appears both in the process list and
                                                 // among the listening ports.
                                                 page->askToStop(7801, QStringLiteral("node"));
                                                 return page;
                                             }};

const ShotRegistrar activityRefused{
    "system", "activity", "stopRefused", pageSize, [] {
        auto machine = std::make_shared<Machine>();
        // Every stop request now returns this message instead of an empty answer.
        machine->stopAnswer = "That process belongs to another user or the system";
        ActivityPage* page = activity(60, machine);
        // Another user's process: the rows stay, the refusal shows at the top.
        page->askToStop(812, QStringLiteral("systemd-journal"));
        // Presses the confirmation's button named confirm, as a user would; settling afterwards
        // lets the page finish handling the answer before it is drawn.
        page->confirmation()->findChild<QPushButton*>(QStringLiteral("confirm"))->click();
        settle();
        return page;
    }};

// ---- System Data -------------------------------------------------------------------------------

Settings& shotSettings() {
    // A function-local static built on first call, so all System Data shots share one Settings
    // object backed by a file inside the fixture home.
    static Settings settings(FixtureHome::shared().file(QStringLiteral(".config/Korvane/Korvane.conf")));
    return settings;
}

// The answers the System Data sources give. Shots copy a Storage and change single fields.
struct Storage {
    // The parts the breakdown source returns, in this order.
    std::vector<SystemDataPart> parts = {
        {"App data", 14'820'000'000, "Settings, databases and downloads apps keep"},
        {"Caches", 6'410'000'000, "Rebuilt automatically; safe-to-clear items are in Clean"},
        {"Sandboxed app data", 5'230'000'000, "Flatpak and Snap apps' data"},
        {"Developer data", 4'870'000'000, "SDKs, emulators and toolchains"},
        {"Swap files", 4'294'967'296, ""},
        {"Mail", 1'920'000'000, "Messages and attachments stored on this computer"},
        {"Logs", 612'000'000, "Logs, histories and other app state"},
    };
    std::vector<LocalSnapshot> snapshots;
    // Travels with the snapshot list into the SnapshotListing.
    bool snapshotsHidden = false;
    std::optional<FolderSize> docker;
    // Status the thin source returns, together with empty output.
    int thinStatus = 0;
    int delaySeconds = 0;  // keeps the page measuring while it is drawn
};

SystemDataPage* unshownSystemData(const Storage& storage) {
    SystemStorageModel::Sources sources;
    // Each lambda captures the Storage by value, so the sources keep their own copy after the
    // caller's Storage is gone. The index and path arguments are ignored.
    sources.breakdown = [storage](std::shared_ptr<const DiskIndex>, const std::string&) {
        // Sleeps on whichever thread calls breakdown; with the default of 0 it returns at once.
        std::this_thread::sleep_for(std::chrono::seconds(storage.delaySeconds));
        return storage.parts;
    };
    sources.snapshots = [storage] { return SnapshotListing(storage.snapshots, storage.snapshotsHidden); };
    sources.docker = [storage](const std::string&) { return storage.docker; };
    sources.thin = [storage] { return ShellResult{storage.thinStatus, ""}; };
    // The model gets the shared settings and the fixture home's path as a std::string.
    auto* model = new SystemStorageModel(sources, shotSettings(), FixtureHome::shared().path().toStdString());
    auto* page = new SystemDataPage(*model);
    model->setParent(page);
    return page;
}

SystemDataPage* systemData(const Storage& storage, bool wait = true) {
    // wait is false only for the loading shot, whose three-second breakdown is therefore still
    // running when the page is returned.
    return static_cast<SystemDataPage*>(shown(unshownSystemData(storage), wait));
}

Storage snapperHome() {
    Storage storage;
    const Date now = Date::now();
    // Subtracts whole days, counted in seconds, from now; 3 days is 259,200 seconds earlier.
    const auto daysAgo = [now](double days) { return Date::fromReference(now.secondsSinceReference - days * 86'400); };
    // The last snapshot has no date.
    storage.snapshots = {{"snapper #212 · timeline", false, daysAgo(6)},
                         {"snapper #231 · zypp(zypper)", true, daysAgo(3)},
                         {"snapper #232 · zypp(zypper)", true, daysAgo(3)},
                         {"snapper #240", true, std::nullopt}};
    // A disk image file under the fixture home, given a size of 21,474,836,480 bytes, which is 20
    // GiB.
    storage.docker = FolderSize{FixtureHome::shared().path().toStdString() + "/.docker/desktop/vms/0/data/Docker.raw",
                                21'474'836'480, false};
    return storage;
}

const ShotRegistrar systemDataLoaded{"system", "systemData", "loaded", pageSize,
                                     [] { return systemData(snapperHome()); }};

const ShotRegistrar systemDataLoading{"system", "systemData", "loading", pageSize, [] {
                                          Storage storage = snapperHome();
                                          // The breakdown sleeps 3 seconds and settling is
                                          // skipped, so the page is still measuring when it is
                                          // drawn.
                                          storage.delaySeconds = 3;
                                          return systemData(storage, false);
                                      }};

const ShotRegistrar systemDataTimeshift{"system", "systemData", "timeshiftNoDocker", pageSize, [] {
                                            Storage storage;
                                            // Keeps only the first four parts.
                                            storage.parts.resize(4);
                                            // Snapshots without dates, with the docker field left
                                            // empty.
                                            storage.snapshots = {{"2024-02-26_09-00-01", false, std::nullopt},
                                                                 {"2024-03-01_09-00-01", false, std::nullopt}};
                                            return systemData(storage);
                                        }};

const ShotRegistrar systemDataHidden{"system", "systemData", "snapshotsHidden", pageSize, [] {
                                         Storage storage;
                                         // A hidden listing with no snapshots at all.
                                         storage.snapshotsHidden = true;
                                         return systemData(storage);
                                     }};

const ShotRegistrar systemDataThinFailed{"system", "systemData", "thinRefused", pageSize, [] {
                                             Storage storage = snapperHome();
                                             // The thin source now reports status 126.
                                             storage.thinStatus = 126;
                                             SystemDataPage* page = systemData(storage);
                                             // Clicks the button named thin, then settles so the
                                             // page shows what it makes of that status.
                                             page->findChild<QPushButton*>(QStringLiteral("thin"))->click();
                                             settle();
                                             return page;
                                         }};

// ---- Maintenance -------------------------------------------------------------------------------

std::optional<std::string> lookup(const std::string& name) {
    // A desktop without plasma, plocate or the desktop-file tools.
    if (name == "updatedb" || name == "kquitapp6" || name == "kquitapp5" || name == "update-desktop-database") {
        return std::nullopt;
    }
    // Any other tool is reported as found under /usr/bin.
    return "/usr/bin/" + name;
}

MaintenancePage* unshownMaintenance(MaintenanceModel::Runner runner) {
    // Tasks are built from the fixture home, the lookup above and the desktop value given. The
    // clock always reads 14:05, so time stamps are fixed.
    auto* model = new MaintenanceModel(
        Maintenance::makeTasks(FixtureHome::shared().path().toStdString(), lookup, Maintenance::Desktop::gnome),
        std::move(runner), [] { return QStringLiteral("14:05"); });
    auto* page = new MaintenancePage(*model);
    model->setParent(page);
    return page;
}

MaintenancePage* maintenance(MaintenanceModel::Runner runner) {
    return static_cast<MaintenancePage*>(shown(unshownMaintenance(std::move(runner))));
}

// A runner that returns at once with an empty answer for whatever task it is given.
std::optional<std::string> done(const MaintenanceTask&) {
    return std::nullopt;
}

// Searches the model's tasks by id and returns the first task when no id matches.
const MaintenanceTask& taskOf(MaintenancePage* page, const char* id) {
    for (const MaintenanceTask& task : page->model().tasks()) {
        if (task.id == id) return task;
    }
    return page->model().tasks().front();
}

const ShotRegistrar maintenanceDefault{"system", "maintenance", "default", pageSize, [] { return maintenance(done); }};

const ShotRegistrar maintenanceRunning{"system", "maintenance", "running", pageSize, [] {
                                           // The runner sleeps 3 seconds and no settle follows
                                           // run, so the fonts task is still running when the page
                                           // is drawn.
                                           MaintenancePage* page = maintenance([](const MaintenanceTask&) {
                                               std::this_thread::sleep_for(std::chrono::seconds(3));
                                               return std::optional<std::string>();
                                           });
                                           page->model().run(taskOf(page, "fonts"));
                                           return page;
                                       }};

const ShotRegistrar maintenanceResults{"system", "maintenance", "results", pageSize, [] {
                                           MaintenancePage* page = maintenance([](const MaintenanceTask& task) {
                                               // dns answers Cancelled and the others answer an
                                               // empty optional. Settling after each run lets each
                                               // task finish before the next one starts.
                                               if (task.id == "dns") return std::optional<std::string>("Cancelled");
                                               return std::optional<std::string>();
                                           });
                                           for (const char* id : {"dns", "fonts", "quicklook"}) {
                                               page->model().run(taskOf(page, id));
                                               settle();
                                           }
                                           return page;
                                       }};

const ShotRegistrar maintenanceConfirmation{"system", "maintenance", "confirmation", pageSize, [] {
                                                MaintenancePage* page = maintenance(done);
                                                // Finds the tile whose task id is finder and clicks
                                                // its run button. No settle follows, so the page is
                                                // drawn as that click leaves it.
                                                for (MaintenanceTileView* tile : page->tiles()) {
                                                    if (tile->task().id == "finder")
                                                        tile->findChild<QPushButton*>(QStringLiteral("run"))->click();
                                                }
                                                return page;
                                            }};

const ShotRegistrar maintenanceNarrow{"system", "maintenance", "oneColumn", {520, 1000}, [] {
                                          MaintenancePage* page = maintenance(done);
                                          // The page is shown at the default width first, then
                                          // narrowed to 520 and settled so the tiles lay out
                                          // again.
                                          page->resize(520, 1000);
                                          settle();
                                          return page;
                                      }};

}  // namespace

namespace korvane::shots {

// Returns the page unshown; the Activity page is built only after its samples have been taken and
// settled.
QWidget* activityPage(int samples) {
    return unshownActivity(samples);
}

QWidget* systemDataPage() {
    return unshownSystemData(snapperHome());
}

QWidget* maintenancePage() {
    return unshownMaintenance(done);
}

}  // namespace korvane::shots
