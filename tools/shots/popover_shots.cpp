// Pictures of the tray popover: every tab and card state over one main model on a made-up
// home. The home's caches are real files whose disk space is reserved without writing
// (so the sizes are exact and the run is quick); history, free-space samples and
// snapshots are written to its data folder; the clock, the disk status and the monitor's
// readings are fixed. Nothing depends on the machine the pictures are taken on.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <fcntl.h>
#include <unistd.h>

#include <memory>

#include "app/app_model.h"
#include "app/explorer_access.h"
#include "app/settings.h"
#include "cleanup/store.h"
#include "popover/access_nudge.h"
#include "popover/clean_tab.h"
#include "popover/history_view.h"
#include "popover/menu_bar_label.h"
#include "popover/popover_state.h"
#include "popover/popover_view.h"
#include "popover/refresher.h"
#include "popover/space_tab.h"
#include "popover/stats_strip.h"
#include "popover/trash_card.h"
#include "popover/usage_question_card.h"
#include "shot_registry.h"
#include "system/monitor_model.h"
#include "ui/text_label.h"

namespace {

using korvane::shots::grown;
using korvane::shots::Growth;
using korvane::shots::ShotRegistrar;
using namespace korvane;

// Decimal units, so 820 * MB is exactly 820,000,000 bytes, the length reserve gives that file, and
// 500 * GB is 500,000,000,000.
constexpr std::int64_t MB = 1'000'000;
constexpr std::int64_t GB = 1'000'000'000;
// Friday 15 March 2024, 12:00 UTC.
const Date fixedNow = Date::fromUnix(1'710'504'000);

// The Explorer as the pictures need it: no index, the fixed monitor, and, when asked,
// an index that never arrives, so a rescan stays "Measuring caches…".
class PictureExplorer final : public ExplorerAccess {
public:
    // With holdIndex false the callback runs at once with a null index, so the model goes on
    // without one; with it true the callback is dropped and never called, and a rescan waiting on
    // it never ends.
    void freshIndex(std::function<void(std::shared_ptr<const DiskIndex>)> done) override {
        if (!holdIndex) done(nullptr);
    }
    // These overrides do nothing or return empty values, so no call from the model touches the
    // disk, the explorer window or the user's data.
    void rescanFolders(const std::vector<std::string>&) override {}
    void refreshIndex() override {}
    void noteOwnChanges(const std::vector<TrashedItem>&) override {}
    void setSafeToClear(std::int64_t) override {}
    void setOldDownloads(const std::vector<PickRow>&) override {}
    void setRecentChanges(const std::vector<FolderChange>&) override {}
    void setChangesSince(std::optional<Date>) override {}
    void setWeekInsights(const std::vector<Insight>&) override {}
    std::vector<DuplicateGroup> duplicates() const override { return {}; }
    void forgetDuplicates(const std::set<std::string>&) override {}
    void installCallbacks(Callbacks) override {}
    std::vector<std::string> lastBatchTrashedPaths() const override { return {}; }
    void showFind(const std::string&) override {}
    void showOverview() override {}
    void analyze(const ScanScope&, const std::string&) override {}
    void flushLiveSoon() override {}
    void setMenuBarStats(bool) override {}
    void reloadSystemStorage() override {}
    void recordActivity(const AppActivity::Sample&) override {}
    // Null until the fixture sets monitorModel, which it does before handing the explorer to the
    // model.
    MonitorModel* monitor() const override { return monitorModel; }
    QWidget* makeView(QWidget* parent) override { return new QWidget(parent); }

    // Read on every freshIndex call; the fixture sets it before the model is built, only for
    // Kind::scanning.
    bool holdIndex = false;
    MonitorModel* monitorModel = nullptr;
};

// A monitor that always reads the same machine: 23 % CPU, 11 of 16 GiB, 1.4 MB/s down,
// 86 KB/s up, a battery at 64 % charging, five busy processes and three ports.
MonitorModel::Sources fixedReadings() {
    MonitorModel::Sources sources;
    // The counter sits behind a shared pointer so every copy of the lambda made by std::function
    // advances one count rather than its own.
    auto tick = std::make_shared<int>(0);
    sources.cpuTicks = [tick] {
        // Each call raises n by one: readings 0, 1, 2 give 0/0, 230/770, 460/1540, so two
        // successive readings always differ by 230 busy and 770 idle, 230 of 1000, the 23 % named
        // above.
        const std::uint64_t n = static_cast<std::uint64_t>((*tick)++);
        return CPUTicks{230 * n, 0, 770 * n, 0};
    };
    sources.memory = [] {
        MemoryStats stats;
        // LL keeps the shift in 64 bits: 16 << 30 is 2^34, too large for an int; these are 11 GiB
        // used of 16 GiB.
        stats.used = 11LL << 30;
        stats.total = 16LL << 30;
        stats.pressure = 1;
        return stats;
    };
    auto net = std::make_shared<int>(0);
    sources.network = [net] {
        // Totals grow by 2,800,000 down and 172,000 up per call; over the 2 seconds each clock
        // call adds, that is 1,400,000 and 86,000 bytes a second.
        const std::uint64_t n = static_cast<std::uint64_t>((*net)++);
        return NetworkBytes{2'800'000 * n, 172'000 * n};
    };
    sources.battery = [] {
        BatteryStats battery;
        battery.percent = 64;
        battery.isCharging = true;
        return battery;
    };
    sources.processes = [] {
        return std::vector<ProcessStat>{{101, "firefox", 41.2, 1'900'000'000, 1},
                                        {202, "code", 18.6, 1'200'000'000, 1},
                                        {303, "node", 9.1, 420'000'000, 1},
                                        {404, "gnome-shell", 4.4, 380'000'000, 1},
                                        {505, "pipewire", 1.2, 24'000'000, 1}};
    };
    sources.ports = [] {
        return std::vector<ListeningPort>{{303, "node", "me", "*", 3000, 1},
                                          {606, "postgres", "postgres", "127.0.0.1", 5432, 1},
                                          {707, "redis-server", "redis", "127.0.0.1", 6379, 1}};
    };
    sources.volumes = [] { return std::vector<VolumeInfo>{}; };
    sources.drives = [] { return std::vector<DriveInfo>{}; };
    auto clock = std::make_shared<double>(0);
    // Starts at 0 and returns 2, 4, 6…, so every pair of readings spans exactly 2 seconds.
    sources.seconds = [clock] { return *clock += 2; };
    sources.tickMilliseconds = 3'600'000;  // the pictures step it by hand
    return sources;
}

// One made-up home with its main model. `holdIndex` gives a model that is still
// measuring; `empty` a home with nothing to clean.
class PopoverFixture {
public:
    // Only full gets cached files and history; empty and scanning both start from an empty home,
    // scanning also withholding the index.
    enum class Kind { full, empty, scanning };

    // One fixture per kind, built on first request and kept until the program ends, so the
    // reserving of about 3.4 GB and the wait for a rescan happen once per kind; every shot after
    // that shares the model and must go through reset.
    static PopoverFixture& shared(Kind kind = Kind::full) {
        static std::map<Kind, std::unique_ptr<PopoverFixture>> fixtures;
        auto& fixture = fixtures[kind];
        if (!fixture) fixture.reset(new PopoverFixture(kind));
        return *fixture;
    }

    AppModel& model() { return *model_; }
    MonitorModel& monitor() { return *monitor_; }

    // Back to the state every picture starts from.
    void reset() {
        // Undoes what shots leave behind: the plan made by the plan shot and any menu bar figures
        // switched on.
        model_->makePlanCancel();
        model_->setMenuBarCPU(false);
        model_->setMenuBarMemory(false);
        model_->setMenuBarNetwork(false);
        // browseBack leaves one level per call and reports through its callback; the loop spins
        // the event loop in 20 ms slices until each step lands and the path is empty again, as the
        // browse shot leaves it several folders deep.
        while (!model_->browsePath().empty()) {
            bool done = false;
            model_->browseBack([&done] { done = true; });
            while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

private:
    explicit PopoverFixture(Kind kind) {
        // The popover's own clock is static and shared by every view, so it is set here to the
        // same instant the model's environment uses.
        PopoverView::clock() = [] { return fixedNow; };
        // Home and data folder live under the temporary folder, which QTemporaryDir deletes when
        // the fixture is destroyed.
        const QString home = folder_.path() + QStringLiteral("/home");
        const QString data = folder_.path() + QStringLiteral("/data");
        QDir().mkpath(home);
        // Eleven files in all, 3,426 MB together; the Trash entry sits where the trash measurement
        // will find it.
        if (kind == Kind::full) {
            reserve(home + "/.npm/_cacache/content-v2/sha512/pack", 820 * MB);
            reserve(home + "/.cache/pip/http/wheels", 540 * MB);
            reserve(home + "/.cache/go-build/00/build", 310 * MB);
            reserve(home + "/.gradle/caches/modules-2/files", 180 * MB);
            reserve(home + "/.ollama/models/blobs/llama3", 760 * MB);
            reserve(home + "/.cache/uv/archive", 12 * MB);
            reserve(home + "/.m2/repository/org/junit.jar", 31 * MB);
            reserve(home + "/.local/share/Trash/files/old-backup.tar", 350 * MB);
            reserve(home + "/Videos/Holiday 2023.mkv", 420 * MB);
            // A folder deep enough that the Space tab's browser must cut its path.
            reserve(home + "/Videos/Family albums exported for printing/Spring, edited and smaller/clip.mkv", 2 * MB);
            reserve(home + "/Videos/Family albums exported for printing/Spring, edited and smaller/Stills/a.jpg",
                    1 * MB);
            writeHistory(data.toStdString(), home.toStdString());
        }
        // Settings are kept in the temporary folder, so no run reads or changes the user's own
        // settings file.
        settings_ = std::make_unique<Settings>(folder_.path() + QStringLiteral("/settings.conf"));
        settings_->setValue(QStringLiteral("usageAsked"), true);
        // Each refresh pulls one reading from every source; the second gives the monitor a
        // previous reading to take the tick, byte and clock differences from.
        monitor_ = std::make_unique<MonitorModel>(fixedReadings());
        monitor_->refresh();
        monitor_->refresh();
        AppModel::Environment environment;
        environment.home = home.toStdString();
        environment.dataFolder = data.toStdString();
        environment.settings = settings_.get();
        environment.now = [] { return fixedNow; };
        // Any path reports a 500 GB disk with 120 GB free, the same pair the tray label's fine
        // level uses below.
        environment.diskStatus = [](const std::string&) { return DiskStatus{500 * GB, 120 * GB}; };
        environment.applyAppearance = [](const QString&) {};
        // With no timers the model changes only when a shot or this fixture calls it, so a picture
        // does not drift between building and drawing.
        environment.startTimers = false;
        auto explorer = std::make_unique<PictureExplorer>();
        // Only the scanning kind withholds the index.
        explorer->holdIndex = kind == Kind::scanning;
        explorer->monitorModel = monitor_.get();
        environment.explorer = std::move(explorer);
        // No tool of this machine (docker, npm…) may change the rows: the rescan sees none.
        const QByteArray path = qgetenv("PATH");
        // PATH points at an empty folder of its own while the rescan runs, then goes back to its
        // old value.
        QDir().mkpath(folder_.path() + QStringLiteral("/bin"));
        qputenv("PATH", (folder_.path() + QStringLiteral("/bin")).toLocal8Bit());
        model_ = std::make_unique<AppModel>(std::move(environment));
        // For scanning, done starts true and the wait is skipped: the withheld index would keep
        // the rescan from ever calling back.
        bool done = kind == Kind::scanning;
        model_->rescan([&done] { done = true; });
        while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        qputenv("PATH", path);
        // Trash is measured for full and empty; a scanning model is left before that point.
        if (kind != Kind::scanning) {
            bool measured = false;
            model_->refreshTrash([&measured] { measured = true; });
            while (!measured) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

    // A file whose disk space is reserved without writing it.
    static void reserve(const QString& path, std::int64_t bytes) {
        // Parent folders are made first; if open still fails the file is simply not there and its
        // row is missing from the home.
        QDir().mkpath(QFileInfo(path).path());
        const int descriptor = ::open(path.toLocal8Bit().constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (descriptor < 0) return;
        // posix_fallocate returns an error number rather than setting errno; any nonzero result
        // falls back to writing zeros in 1 MiB blocks, stopping at the first failed write.
        if (::posix_fallocate(descriptor, 0, bytes) != 0) {
            // A file system without reservations gets the bytes written.
            std::vector<char> zeros(1 << 20, 0);
            for (std::int64_t written = 0; written < bytes; written += static_cast<std::int64_t>(zeros.size())) {
                if (::write(descriptor, zeros.data(), zeros.size()) < 0) break;
            }
        }
        ::close(descriptor);
    }

    static void writeHistory(const std::string& data, const std::string& home) {
        Store store(data);
        // Subtracts whole or fractional days in seconds: daysAgo(3) is 259,200 seconds before
        // fixedNow.
        const auto daysAgo = [](double days) { return fixedNow.adding(-days * 86'400); };
        // The lambda takes the source before the trashed flag, while CleanRecord takes trashed
        // before source; the last field is left empty.
        const auto record = [&](double days, const char* name, std::int64_t freed, CleanSource source, bool trashed) {
            store.addRecord(CleanRecord{daysAgo(days), name, freed, trashed, source, std::nullopt});
        };
        // Nine records from 52 days back to yesterday; the scan record frees nothing and only the
        // last one went to the Trash.
        record(52, "Cleaned npm cache", 2'400 * MB, CleanSource::cleanup, false);
        record(38, "Auto-clean: 4 caches", 1'100 * MB, CleanSource::autoClean, false);
        record(31, "Removed Zoom", 640 * MB, CleanSource::uninstall, false);
        record(24, "Cleaned Go build cache", 900 * MB, CleanSource::cleanup, false);
        record(17, "Compressed 3 videos", 3'200 * MB, CleanSource::compression, false);
        record(10, "Auto-clean: 3 caches", 780 * MB, CleanSource::autoClean, false);
        record(3, "Cleaned pip cache", 1'500 * MB, CleanSource::cleanup, false);
        record(2, "Scanned home folder · 41 GB", 0, CleanSource::scan, false);
        record(1, "Moved old ISO images to the Trash", 2'100 * MB, CleanSource::cleanup, true);
        // Free space falling about 2 GB a day for the last three weeks.
        for (int day = 21; day >= 1; --day) {
            store.addSample(FreeSample{daysAgo(day), 120 * GB + day * 2 * GB}, 0);
        }
        // Four days back, matching that day's sample of 128 GB free, with four folder sizes for
        // later comparison.
        Snapshot before{daysAgo(4), 128 * GB, {}};
        before.folders[home + "/.npm"] = 220 * MB;
        before.folders[home + "/Videos"] = 2'300 * MB;
        before.folders[home + "/old-vm"] = 3'100 * MB;
        before.folders[home + "/.cache"] = 300 * MB;
        store.addSnapshot(before, 30);
    }

    // Declared first so it is destroyed last: the model, monitor and settings that use files under
    // it go before the folder is removed.
    QTemporaryDir folder_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<MonitorModel> monitor_;
    std::unique_ptr<AppModel> model_;
};

// A whole popover at its size over a fixture, set up by `prepare` once it is built.
QWidget* popover(PopoverFixture::Kind kind, PopoverTab tab, const std::function<void(PopoverView&)>& prepare = {}) {
    // Reset runs before the view is built, so each view sees the fixture as every picture starts,
    // never as the last shot left it.
    auto& fixture = PopoverFixture::shared(kind);
    fixture.reset();
    auto* view = new PopoverView(fixture.model(), tab);
    // 660 matches popoverSize; shots that need more room raise it again in prepare or after the
    // call.
    view->setFixedHeight(660);
    // Runs after construction, so prepare can reach the view's tabs, strip and state.
    if (prepare) prepare(*view);
    return view;
}

// A piece on the popover's ground, 16 points in, at the popover's width.
QWidget* onGround(QWidget* content) {
    auto* window = new QWidget;
    // Fills with the palette's window colour, so the piece is seen on the popover's background
    // rather than a transparent one.
    window->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(content);
    // The stretch keeps the piece at its own height at the top instead of spreading it over the
    // picture.
    layout->addStretch(1);
    return window;
}

const QSize popoverSize{400, 660};

// A shot of the whole popover at the height it takes on a usual screen, whatever the
// font; the taller pictures of a whole tab grow with the font as any other.
ShotRegistrar popoverShot(const char* page, const char* state, std::function<QWidget*()> build) {
    // Every popover shot shares the 400 by 660 size and grows only in width with the font.
    return {"popover", page, state, popoverSize, Growth::widthOnly, std::move(build)};
}

const auto full = PopoverFixture::Kind::full;

const ShotRegistrar cleanRows = popoverShot("clean", "rows", [] { return popover(full, PopoverTab::clean); });

const ShotRegistrar cleanEmpty =
    popoverShot("clean", "empty", [] { return popover(PopoverFixture::Kind::empty, PopoverTab::clean); });

const ShotRegistrar cleanScanning =
    popoverShot("clean", "scanning", [] { return popover(PopoverFixture::Kind::scanning, PopoverTab::clean); });

// A taller picture, 900 before grown scales it, so the confirming row and what follows it fit.
const ShotRegistrar cleanConfirmingRow{"popover", "clean", "confirmingRow", {400, 900}, [] {
                                           return popover(full, PopoverTab::clean, [](PopoverView& view) {
                                               view.setFixedHeight(grown(900));
                                               // The confirmation is set on the view's state after
                                               // the popover is built, for the row with this
                                               // identifier.
                                               view.state().setConfirming("aimodels");
                                           });
                                       }};

const ShotRegistrar cleanSelection = popoverShot("clean", "selection", [] {
    // Three rows picked at once, the same three the batch confirmation below uses.
    return popover(full, PopoverTab::clean, [](PopoverView& view) { view.state().setSelection({"npm", "pip", "go"}); });
});

const ShotRegistrar cleanBatchConfirmation = popoverShot("clean", "batchConfirmation", [] {
    return popover(full, PopoverTab::clean, [](PopoverView& view) {
        view.state().setSelection({"npm", "pip", "go"});
        // The selection goes first, so the batch being confirmed has rows in it.
        view.state().setConfirmingBatch(true);
    });
});

const ShotRegistrar cleanPlan{"popover", "clean", "plan", {400, 900}, [] {
                                  auto* view = popover(full, PopoverTab::clean);
                                  view->setFixedHeight(grown(900));
                                  // The plan is made on the shared full model after the view
                                  // exists; the next call to popover cancels it through reset.
                                  PopoverFixture::shared().model().makePlan(10);
                                  return view;
                              }};

const ShotRegistrar cleanStats = popoverShot("clean", "statsDetails", [] {
    return popover(full, PopoverTab::clean, [](PopoverView& view) {
        // The strip may be absent, in which case the picture shows the tab as it is.
        if (view.statsStrip()) view.statsStrip()->toggleDetails();
    });
});

const ShotRegistrar spaceFolders = popoverShot("space", "folders", [] { return popover(full, PopoverTab::space); });
const ShotRegistrar spaceFiles = popoverShot("space", "files", [] {
    return popover(full, PopoverTab::space, [](PopoverView& view) { view.spaceTab()->setShowFiles(true); });
});

const ShotRegistrar spaceBrowse = popoverShot("space", "browse", [] {
    return popover(full, PopoverTab::space, [](PopoverView& view) {
        AppModel& model = PopoverFixture::shared().model();
        bool done = false;
        // Opens the deep folder whose path the browser must shorten, then waits for the model's
        // callback before refreshing.
        model.browse(model.home() + "/Videos/Family albums exported for printing/Spring, edited and smaller",
                     [&done] { done = true; });
        while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The tab is refreshed at once so the picture shows the new folder rather than waiting for
        // the tab to notice.
        if (view.spaceTab()) view.spaceTab()->refreshNow();
    });
});

const ShotRegistrar historyForecast{"popover", "history", "forecast", {400, 1100}, [] {
                                        auto* view = popover(full, PopoverTab::history);
                                        // The whole history tab, forecast included, needs 1100
                                        // before scaling.
                                        view->setFixedHeight(grown(1100));
                                        return view;
                                    }};

// The clear confirmation, its question wrapped beside "Cancel" and "Clear".
const ShotRegistrar historyClearConfirmation{
    "popover", "history", "clearConfirmation", {400, 1100}, [] {
        auto* view = popover(full, PopoverTab::history);
        view->setFixedHeight(grown(1100));
        // Once on screen: each opening starts the tab afresh, without the confirmation.
        QTimer::singleShot(0, view, [view] {
            auto* filter = view->findChild<QToolButton*>(QStringLiteral("historyFilter"));
            // If the filter button, its menu or the action cannot be found by name, nothing is
            // triggered and the tab shows without the confirmation.
            if (!filter || !filter->menu()) return;
            if (auto* clear = filter->menu()->findChild<QAction*>(QStringLiteral("clearHistory"))) clear->trigger();
        });
        return view;
    }};

const ShotRegistrar historyEmpty{"popover", "history", "empty", {400, 800}, [] {
                                     auto* view = popover(PopoverFixture::Kind::empty, PopoverTab::history);
                                     view->setFixedHeight(grown(800));
                                     return view;
                                 }};

const ShotRegistrar settingsTab{"popover", "settings", "default", {400, 1100}, [] {
                                    auto* view = popover(full, PopoverTab::settings);
                                    view->setFixedHeight(grown(1100));
                                    return view;
                                }};

QWidget* trashCard(std::optional<std::int64_t> bytes, std::int64_t inTrash, std::optional<QString> message,
                   bool confirming) {
    // Built with empty callbacks, so clicking its buttons reaches no model.
    auto* card = new TrashCard({});
    card->setValues(bytes, inTrash, std::move(message));
    if (confirming) {
        // Clicking the empty button puts the card into its confirming state before it is placed on
        // the ground.
        if (auto* empty = card->findChild<QPushButton*>(QStringLiteral("emptyTrash"))) empty->click();
    }
    return onGround(Layouts::card(card, 12));
}

const ShotRegistrar trashMeasurable{"popover", "trashCard", "measurable", {400, 130}, [] {
                                        // Known size 3.2 GB with 2.1 GB in the Trash and no
                                        // message.
                                        return trashCard(3'200 * MB, 2'100 * MB, std::nullopt, false);
                                    }};
const ShotRegistrar trashNotMeasurable{"popover", "trashCard", "notMeasurable", {400, 150}, [] {
                                           // No measurable size, together with a message about a
                                           // failed emptying.
                                           return trashCard(std::nullopt, 2'100 * MB,
                                                            QStringLiteral("Couldn't empty the Trash."), false);
                                       }};
const ShotRegistrar trashConfirming{
    "popover", "trashCard", "confirming", {400, 140}, [] { return trashCard(3'200 * MB, 0, std::nullopt, true); }};

QWidget* accessCard(AppModel::DiskAccess access) {
    // The nudge takes the full model and a callback that does nothing; showState takes the access
    // level as an int.
    auto* nudge = new AccessNudge(PopoverFixture::shared().model(), [] {});
    nudge->showState(static_cast<int>(access));
    return onGround(nudge);
}

// After "Open Settings": the waiting line beside "Not now" and "Open Settings".
QWidget* waitingAccessCard() {
    auto* nudge = new AccessNudge(PopoverFixture::shared().model(), [] {});
    nudge->showState(static_cast<int>(AppModel::DiskAccess::missing));
    // The click goes to the nudge's own button, whose outer callback here does nothing.
    if (auto* open = nudge->findChild<QPushButton*>(QStringLiteral("openSettings"))) open->click();
    return onGround(nudge);
}

const ShotRegistrar accessWaiting{"popover", "accessNudge", "waiting", {400, 170}, [] { return waitingAccessCard(); }};

const ShotRegistrar accessMissing{
    "popover", "accessNudge", "missing", {400, 170}, [] { return accessCard(AppModel::DiskAccess::missing); }};
const ShotRegistrar accessLost{
    "popover", "accessNudge", "lost", {400, 170}, [] { return accessCard(AppModel::DiskAccess::lost); }};

const ShotRegistrar usageQuestion{
    "popover", "usageQuestion", "unanswered", {400, 170}, [] {
        // Static so the settings outlive the card built from them; the file sits in the system's
        // temporary folder and is reused by later runs.
        static Settings settings(QDir::tempPath() + QStringLiteral("/korvane-shots-usage.conf"));
        settings.setValue(QStringLiteral("usageProfiles"), QStringLiteral("Everyday,Coding"));
        return onGround(new UsageQuestionCard(settings));
    }};

// The tray label at the tray's size (22 px) and at twice that, for each disk level.
const ShotRegistrar trayLabel{"popover", "trayLabel", "levels", {400, 120}, [] {
                                  auto* window = new QWidget;
                                  window->setAutoFillBackground(true);
                                  auto* layout = new QHBoxLayout(window);
                                  // Each call adds one label drawn as an image of side 22 at the
                                  // given scale, its tooltip carrying the title text for the same
                                  // figures.
                                  const auto add = [layout](std::optional<DiskStatus> status, DiskLevel level, int side,
                                                            qreal scale) {
                                      MenuBarFigures figures;
                                      figures.status = status;
                                      figures.level = level;
                                      auto* label = new QLabel;
                                      label->setPixmap(QPixmap::fromImage(MenuBarLabel::image(figures, side, scale)));
                                      label->setToolTip(MenuBarText::title(figures));
                                      layout->addWidget(label);
                                  };
                                  // The same 500 GB disk with 120 GB, 9 GB and 900 MB free for the
                                  // three levels.
                                  const DiskStatus fine{500 * GB, 120 * GB};
                                  const DiskStatus low{500 * GB, 9 * GB};
                                  const DiskStatus critical{500 * GB, 900 * MB};
                                  // Four labels at scale 1 and the same four at scale 2, eight in
                                  // a row; the last of each four has no disk status at all.
                                  for (const qreal scale : {1.0, 2.0}) {
                                      add(fine, DiskLevel::ok, 22, scale);
                                      add(low, DiskLevel::warning, 22, scale);
                                      add(critical, DiskLevel::critical, 22, scale);
                                      add(std::nullopt, DiskLevel::ok, 22, scale);
                                  }
                                  // The stretch keeps the eight labels packed at the left.
                                  layout->addStretch(1);
                                  return window;
                              }};

}  // namespace
