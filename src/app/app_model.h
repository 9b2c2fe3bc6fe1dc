#pragma once

// The one main model of the tray app. It holds everything the popover shows (disk
// status, the clean list and its pick lists, the biggest folders and files, the Space
// tab's browser, folder changes, history, forecast, Trash, the free-up plan, the Full Disk
// Access state) and the app's settings, owns the history store and the Explorer, and runs
// the long actions: rescans, cleans one at a time through a queue, undo, emptying the
// Trash, free-up plans, the weekly auto-clean and the low-space alert.
//
// It lives on the main thread. Each long action hands one engine call to the thread pool
// and continues when the result comes back; `done` callbacks mark the end of an action,
// so callers chain them where the app waits for one before the next. Results computed for
// a state that has moved on since (a newer rescan, another folder, a newer Trash reading)
// are dropped, and rows are always looked up again by id after a wait.

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/category_row.h"
#include "app/command_line.h"
#include "app/explorer_access.h"
#include "app/folder_readings.h"
#include "app/settings.h"
#include "cleanup/clean_record.h"
#include "cleanup/cleaner.h"
#include "cleanup/insights.h"
#include "cleanup/plan_candidate.h"
#include "cleanup/shell.h"
#include "cleanup/store.h"
#include "cleanup/trash.h"
#include "cleanup/trends.h"
#include "index/disk_status.h"
#include "index/folder_size.h"
#include "platform/concurrent_loop.h"
#include "platform/date.h"
#include "platform/mount_table.h"
#include "platform/notifier.h"

namespace korvane {

class AppModel : public QObject {
    Q_OBJECT
public:
    enum class DiskAccess { granted, missing, lost };
    using Done = std::function<void()>;

    // What the model works with. The defaults are the real ones; tests hand in a
    // temporary home, a clock, a recording notifier and an answer to link cleans.
    struct Environment {
        std::string home;                          // the current user's home when empty
        std::string dataFolder;                    // Store::defaultDirectory() when empty
        Settings* settings = nullptr;              // Settings::shared() when absent
        std::shared_ptr<Notifier> notifier;        // the desktop's notifications when absent
        std::function<Date()> now;                 // the clock
        std::unique_ptr<ExplorerAccess> explorer;  // the saved-index stand-in when absent
        std::function<std::optional<DiskStatus>(const std::string&)> diskStatus;  // DiskStatus::read
        // The drives whose trashes the Trash takes in besides the home's, read off the main
        // thread each time it is measured or emptied (readMountTable when absent).
        std::function<std::vector<MountEntry>()> mounts;
        // Sets the application's look from "light", "dark" or anything else (the system's).
        std::function<void(const QString&)> applyAppearance;
        // Asks the user before a link cleans anything: name and size in, the answer out
        // through the callback (false when there is no answer). Without one, links clean nothing.
        std::function<void(const std::string& name, std::int64_t bytes, std::function<void(bool)> answer)>
            confirmLinkClean;
        // Moves the pinned panel out of the way of a system dialog and back.
        std::function<void()> stepAside;
        std::function<void()> stepBack;
        // The executable the installed command links to; the running one when empty.
        std::string executable;
        bool startTimers = true;  // the 60 s status timer and the first rescan
        // The per-app activity sample of each tick, taken off the main thread.
        std::function<AppActivity::Sample()> activitySample;
    };

    AppModel();
    explicit AppModel(Environment environment);
    ~AppModel() override;

    // The model that links and the file-manager action reach; empty until construction ends.
    static AppModel* current();

    // State
    std::optional<DiskStatus> status() const { return status_; }
    const std::vector<CategoryRow>& rows() const { return rows_; }
    const std::map<std::string, std::vector<PickRow>>& picks() const { return picks_; }
    const std::vector<FolderSize>& topFolders() const { return topFolders_; }
    const std::vector<FolderSize>& bigFiles() const { return bigFiles_; }
    const std::vector<std::string>& browsePath() const { return browsePath_; }
    const std::vector<FolderSize>& browseItems() const { return browseItems_; }
    bool isBrowsing() const { return isBrowsing_; }
    bool isScanning() const { return isScanning_; }
    const std::vector<FolderChange>& changes() const { return changes_; }
    std::optional<Date> changesSince() const { return changesSince_; }
    const std::vector<CleanRecord>& history() const { return history_; }
    std::optional<std::int64_t> forecastDays() const { return forecastDays_; }
    bool hasForecastHistory() const { return hasForecastHistory_; }
    std::optional<std::int64_t> trashBytes() const { return trashBytes_; }
    const std::vector<Insight>& insights() const { return insights_; }
    const std::vector<PlanCandidate>& plan() const { return plan_; }
    const std::set<std::string>& planSelection() const { return planSelection_; }
    bool isApplyingPlan() const { return isApplyingPlan_; }
    const std::optional<std::string>& planMessage() const { return planMessage_; }
    const std::vector<TrashedItem>& planUndo() const { return planUndo_; }
    std::optional<Date> planRecordDate() const { return planRecordDate_; }
    const std::optional<std::string>& trashMessage() const { return trashMessage_; }
    bool trashMessageIsError() const { return trashMessageIsError_; }
    DiskAccess diskAccess() const { return diskAccess_; }
    std::optional<Date> accessNudgeSnoozedUntil() const { return accessNudgeSnoozedUntil_; }
    const std::set<std::string>& queuedCleans() const { return queuedCleans_; }
    ExplorerAccess& explorer() const { return *explorer_; }
    const std::string& home() const { return home_; }
    Settings& settings() const { return *settings_; }
    std::optional<Date> lastAlert() const { return lastAlert_; }
    bool isAutoCleaning() const { return isAutoCleaning_; }

    // Settings, written at once on every assignment (also of an unchanged value).
    bool autoCleanEnabled() const { return autoCleanEnabled_; }
    void setAutoCleanEnabled(bool on);
    std::int64_t thresholdGB() const { return thresholdGB_; }
    void setThresholdGB(std::int64_t gigabytes);
    bool showSystemStats() const { return showSystemStats_; }
    void setShowSystemStats(bool on);
    bool menuBarCPU() const { return menuBarCPU_; }
    void setMenuBarCPU(bool on);
    bool menuBarMemory() const { return menuBarMemory_; }
    void setMenuBarMemory(bool on);
    bool menuBarNetwork() const { return menuBarNetwork_; }
    void setMenuBarNetwork(bool on);
    const QString& appearance() const { return appearance_; }
    void setAppearance(const QString& appearance);
    void setAccessNudgeSnoozedUntil(std::optional<Date> date);
    void setPlanSelection(std::set<std::string> selection);

    // Derived
    std::int64_t thresholdBytes() const;
    DiskLevel level() const;
    bool canUndoPlan() const { return !planUndo_.empty(); }
    std::int64_t reclaimable() const;
    std::int64_t selectedBytes(const std::string& categoryID) const;
    std::int64_t freedThisWeek() const;
    std::int64_t freedAllTime() const;
    std::int64_t inTrashBytes() const;
    // What the weekly auto-clean may touch, for the settings caption: the whole fixed set,
    // whatever the last rescan found.
    std::string autoCleanCaption() const;
    std::int64_t plannedBytes() const;
    bool showsAccessNudge() const;

    // History
    std::optional<Date> record(const std::string& name, std::int64_t freed, bool trashed,
                               std::optional<CleanSource> source, std::optional<std::vector<std::string>> trashedPaths);
    void markTrashEmptied();
    void clearHistory();

    // Start-up and timers
    void tick();                      // what the 60 s timer does
    int statusTimerInterval() const;  // 0 when none runs
    int accessTimerInterval() const;  // 0 when none runs

    // Rescan, status, alerts, insights
    void rescan(Done done = {});
    void scanIfNeeded(Done done = {});
    void refreshStatus();
    void checkAlert();
    void loadChanges();
    // After a clean, an undo or a plan: the folders of the newest snapshot that hold or lie
    // inside one of `places` (all listed changes when absent) are measured again in the
    // background and the changes worked out anew against the same baseline. Measurements
    // add up, and each folder keeps the one whose data was read last, whichever ends last;
    // a rescan's snapshot replaces those read before it.
    void remeasureChanges(std::optional<std::vector<std::string>> places);
    // The same for every folder a rescan would store, read from an up-to-date index of
    // the home folder (the Explorer's, after its scans and its own moves), as of the
    // index's event id.
    void remeasureChanges(std::shared_ptr<const DiskIndex> index);
    void autoCleanIfDue(Done done = {});
    void updateInsights();

    // Full Disk Access
    static bool canReadProtectedFolders(const std::string& home);
    void checkFullDiskAccess();
    // Opens the desktop's settings for app permissions where one is known; false otherwise.
    static bool openAccessSettings();

    // Trash
    void refreshTrash(Done done = {});
    void emptyTrash(Done done = {});

    // Pick lists and the Space tab
    void togglePick(const std::string& categoryID, const std::string& url);
    void selectAllPicks(const std::string& categoryID, bool selected);
    void browse(const std::string& folder, Done done = {});
    void browseBack(Done done = {});

    // Cleaning
    void clean(const std::string& categoryID, CleanMode mode, Done done = {});
    void cleanBatch(const std::vector<std::string>& categoryIDs, CleanMode mode, Done done = {});
    void undo(const std::string& categoryID, Done done = {});

    // Free-up plan
    void makePlan(std::optional<std::int64_t> goalGB);
    void makePlanCancel();
    void applyPlan(Done done = {});
    void undoPlan(Done done = {});

    // Links and the file-manager action
    void handle(const CommandLine2& command, Done done = {});
    void analyze(const std::string& path, Done done = {});

    // The command in /usr/local/bin; the sentence to show comes back.
    void installCommandLineTool(std::function<void(QString)> done);

    // How the model shows the Explorer window; main wires the real window.
    std::function<void()> showExplorerWindow;

signals:
    void statusChanged();
    void rowsChanged();
    void picksChanged();
    void spaceChanged();
    void browseChanged();
    void scanningChanged();
    void changesChanged();
    void historyChanged();
    void forecastChanged();
    void trashChanged();
    void insightsChanged();
    void planChanged();
    void settingsChanged();
    void diskAccessChanged();
    void queuedCleansChanged();

private:
    struct PlanRun;

    template <typename Result>
    void inBackground(std::function<Result()> work, std::function<void(Result)> then);

    void setRows(std::vector<CategoryRow> rows);
    void setPicks(std::map<std::string, std::vector<PickRow>> picks);
    void setChanges(std::vector<FolderChange> changes, std::optional<Date> since);
    // After a rescan stored the newest snapshot from data read at `readAt`: folders measured
    // again later still keep their newer sizes.
    void loadChanges(FolderReadings::Moment readAt);
    void takeRemeasured(const FolderReadings::Sizes& sizes, bool whole, FolderReadings::Moment readAt);
    void showMeasuredChanges(const std::vector<Snapshot>& snapshots);
    void setInsights(std::vector<Insight> insights);
    void reloadHistory();
    CategoryRow* findRow(const std::string& categoryID);
    std::int64_t rowBytes(const std::string& categoryID) const;
    std::vector<std::string> allCategoryPaths() const;
    Cleaner makeCleaner(const std::vector<std::string>& allowed) const;
    std::optional<std::int64_t> freeSpace() const;
    void notify(const std::string& title, const std::string& body);
    void installExplorerCallbacks();
    void recordFromPage(const std::string& name, std::int64_t bytes, bool trashed, CleanSource source,
                        std::optional<std::vector<std::string>> trashedPaths, std::optional<Date>* date);
    void applyAppearance();
    void updateMenuBarStats();
    void startAccessTimer();
    void waitWhileScanning(Done then);
    void cleanLink(const std::string& categoryID, Done done);
    void runBatch(std::shared_ptr<std::vector<std::string>> ids, std::size_t next, CleanMode mode, Done done);
    void applyPlanCategories(std::shared_ptr<PlanRun> run, std::size_t next);
    void applyPlanTrash(std::shared_ptr<PlanRun> run);
    void finishPlan(std::shared_ptr<PlanRun> run);
    void loadBrowseItems(Done done);

    Environment environment_;
    std::string home_;
    Settings* settings_;
    std::shared_ptr<Notifier> notifier_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<ExplorerAccess> explorer_;
    QTimer* timer_ = nullptr;
    QTimer* accessTimer_ = nullptr;

    std::optional<DiskStatus> status_;
    std::vector<CategoryRow> rows_;
    std::map<std::string, std::vector<PickRow>> picks_;
    std::vector<FolderSize> topFolders_;
    std::vector<FolderSize> bigFiles_;
    std::vector<std::string> browsePath_;
    std::vector<FolderSize> browseItems_;
    bool isBrowsing_ = false;
    bool isScanning_ = false;
    std::vector<FolderChange> changes_;
    std::optional<Date> changesSince_;
    // The folders of the newest stored snapshot, with those measured again after its data
    // was read at their newer sizes.
    FolderReadings measured_;
    std::vector<CleanRecord> history_;
    std::optional<std::int64_t> forecastDays_;
    bool hasForecastHistory_ = false;
    std::optional<std::int64_t> trashBytes_;
    std::vector<Insight> insights_;
    std::vector<PlanCandidate> plan_;
    std::set<std::string> planSelection_;
    bool isApplyingPlan_ = false;
    std::optional<std::string> planMessage_;
    std::vector<TrashedItem> planUndo_;
    std::optional<Date> planRecordDate_;
    // Duplicate copies in the plan → the copy of their group that stays.
    std::map<std::string, std::string> planKeptCopies_;
    std::optional<std::string> trashMessage_;
    bool trashMessageIsError_ = false;
    bool autoCleanEnabled_ = false;
    std::int64_t thresholdGB_ = 15;
    std::optional<Date> lastAlert_;
    bool isAutoCleaning_ = false;
    // Set just before the auto-clean starts one of its cleans, taken by that clean: a clean
    // the user starts meanwhile is recorded as the user's.
    bool nextCleanIsAutomatic_ = false;
    DiskAccess diskAccess_ = DiskAccess::granted;
    std::optional<Date> accessNudgeSnoozedUntil_;
    std::set<std::string> queuedCleans_;
    bool showSystemStats_ = true;
    bool menuBarCPU_ = false;
    bool menuBarMemory_ = false;
    bool menuBarNetwork_ = false;
    QString appearance_ = QStringLiteral("system");

    // Generations: a background result is applied only while its generation is current.
    std::uint64_t scanGeneration_ = 0;
    std::uint64_t trashGeneration_ = 0;
    std::uint64_t browseGeneration_ = 0;

    static QPointer<AppModel> current_;
};

template <typename Result>
void AppModel::inBackground(std::function<Result()> work, std::function<void(Result)> then) {
    // The watcher is a child of the model: when the model goes, the result is dropped.
    auto* watcher = new QFutureWatcher<Result>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [watcher, then = std::move(then)] {
        watcher->deleteLater();
        then(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([work = std::move(work)] {
        lowerThisThreadPriority();
        return work();
    }));
}

}  // namespace korvane
