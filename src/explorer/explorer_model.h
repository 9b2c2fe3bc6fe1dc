#pragma once

// The model behind the Explorer window. It owns the disk index of the chosen scope
// through its whole life (load, catch-up, full scan, live updates, save), the results
// derived from it (old files, biggest files, kind totals, untouched bytes, duplicates,
// Find results), the space map's position, the cleanup list, the last Trash batch with
// its undo, and archiving to another drive. It lives on the main thread; every heavy step
// runs on the thread pool and its result is applied only while the index, scope and
// generation it was computed for still hold.
//
// Every published field is a getter with a change signal that fires on every assignment
// (also of an unchanged value). Operations that wait for background work take an
// optional `done` continuation, called on the main thread when the operation ends.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "cleanup/cleanup_queue.h"
#include "cleanup/insights.h"
#include "cleanup/trash.h"
#include "cleanup/trends.h"
#include "explorer/explorer_section.h"
#include "explorer/pick_row.h"
#include "explorer/scan_scope.h"
#include "index/disk_index.h"
#include "index/duplicate_group.h"
#include "index/file_change_set.h"
#include "index/file_kind.h"
#include "index/folder_size.h"
#include "index/own_changes.h"
#include "platform/date.h"

namespace korvane {

class AppsModel;
class CompressModel;
class DeveloperModel;
class FileWatcher;
class MonitorModel;
class Settings;
class SystemStorageModel;

class ExplorerModel : public QObject {
    Q_OBJECT
public:
    using Index = std::shared_ptr<const DiskIndex>;
    using Done = std::function<void()>;

    // Callbacks to the main model (each optional, each called on the main thread).
    // onRecord: a history record for moved bytes; returns the record's date, or none.
    using RecordCallback =
        std::function<std::optional<Date>(const QString& name, std::int64_t bytes, bool movedToTrash)>;
    // onUndoRecord: removes the history record with that date.
    using UndoRecordCallback = std::function<void(Date recordDate)>;
    // onScan: a full scan finished.
    using ScanCallback = std::function<void(const QString& name, std::int64_t bytes)>;
    // onUpToDate: a full scan or a catch-up has brought the scope's index up to date,
    // including what this model itself moved; `index()` is that index.
    using UpToDateCallback = std::function<void()>;

    // Whether a place that only full disk access opens can be read.
    using AccessProbe = std::function<bool()>;
    // Asks the user for the archive's destination folder (modal); none when cancelled.
    // The text is the explanation shown in the chooser.
    using FolderChooser = std::function<std::optional<std::string>(const QString& message)>;
    // Whether the Explorer window is on screen (exists, visible and not covered).
    using OnScreenProbe = std::function<bool()>;
    using Clock = std::function<Date()>;

    struct LastBatchRecord {
        QString name;
        Date date;
        bool operator==(const LastBatchRecord&) const = default;
    };

    // What the model works against. Every member left empty takes the real default:
    // the current user's home, the data folder of the moment (KORVANE_DATA_DIR, else the
    // XDG data folder), Settings::shared(), the default probe and chooser, the wall clock.
    struct Environment {
        std::string home;
        std::string dataFolder;
        Settings* settings = nullptr;
        AccessProbe fullDiskAccess;
        FolderChooser chooseArchiveFolder;
        OnScreenProbe windowOnScreen;
        Clock clock;
        // Step lengths of the waits and timers, in seconds; tests shorten them.
        double waitStep = 0.2;        // the model's own waits for a running index job
        double freshWaitStep = 0.3;   // the main model's waits for an up-to-date index
        double onScreenDelay = 3.0;   // live updates while the window is on screen
        double soonDelay = 0.2;       // live updates right after the window is shown
        double watcherLatency = 3.0;  // the watcher gathers a burst this long
        // Past the watch limit, how often the folders no watch reaches are walked in the
        // background.
        double outOfViewInterval = 300;
        // The most folders the live watcher watches; 0: as many as the system allows.
        std::size_t watchLimit = 0;
        // Above this many changed folders a catch-up gives way to a full scan.
        std::size_t catchUpFolderLimit = maxCatchUpFolders;
        // The scopes offered to pick from; the machine's own (ScanScope::available) unless given.
        std::function<std::vector<ScanScope>()> scopes;
    };

    // Fixed values of the model.
    static constexpr std::int64_t largeFileMinSize = 1'000'000;  // index builds
    static constexpr std::int64_t defaultDuplicateMinSize = 1'000'000;
    static constexpr std::int64_t oldFileMinSize = 50'000'000;
    static constexpr double oldFileAge = 31'536'000;  // 365 days
    static constexpr int untouchedDays = 365;
    static constexpr std::size_t biggestFileCount = 6;
    static constexpr int searchLimit = 500;
    static constexpr std::size_t maxCatchUpFolders = 5000;
    static constexpr double liveSaveInterval = 120;
    static constexpr double defaultBackgroundInterval = 60;
    static constexpr const char* includeContainersKey = "includeContainers";
    static constexpr const char* backgroundIntervalKey = "backgroundUpdateInterval";

    ExplorerModel();
    explicit ExplorerModel(Environment environment, QObject* parent = nullptr);
    ~ExplorerModel() override;
    ExplorerModel(const ExplorerModel&) = delete;
    ExplorerModel& operator=(const ExplorerModel&) = delete;

    // ---- Published fields ----------------------------------------------------------
    std::optional<ExplorerSection> section() const { return section_; }
    void setSection(std::optional<ExplorerSection> section);

    Index index() const { return index_; }
    // Grows with every index installed, none included. Views key their loads on it, not on
    // the index's event id: a walk of the folders no watch reaches, or a re-read of some
    // folders, changes sizes under the same event id.
    std::uint64_t indexGeneration() const { return indexGeneration_; }
    bool isIndexing() const { return isIndexing_; }
    // Progress of the running (or last) full scan.
    std::int64_t indexedFiles() const { return indexedFiles_; }
    std::int64_t indexedBytes() const { return indexedBytes_; }
    std::int64_t expectedBytes() const { return expectedBytes_; }
    std::optional<Date> scanStarted() const { return scanStarted_; }
    // One line on the last index operation; none while a full scan runs.
    std::optional<QString> indexStatus() const { return indexStatus_; }

    const std::vector<std::string>& mapPath() const { return mapPath_; }
    const std::vector<PickRow>& oldFiles() const { return oldFiles_; }
    const std::vector<FolderSize>& biggestFiles() const { return biggestFiles_; }

    const std::vector<DuplicateGroup>& duplicates() const { return duplicates_; }
    const std::set<std::string>& duplicateSelection() const { return duplicateSelection_; }
    bool isFindingDuplicates() const { return isFindingDuplicates_; }
    double duplicateProgress() const { return duplicateProgress_; }
    bool includeNoiseDuplicates() const { return includeNoiseDuplicates_; }
    void setIncludeNoiseDuplicates(bool include);
    std::int64_t duplicateMinSize() const { return duplicateMinSize_; }
    void setDuplicateMinSize(std::int64_t bytes);

    const QString& query() const { return query_; }
    void setQuery(const QString& query);
    std::optional<FileKind> findKind() const { return findKind_; }
    void setFindKind(std::optional<FileKind> kind);
    std::int64_t findMinSize() const { return findMinSize_; }
    void setFindMinSize(std::int64_t bytes);
    std::optional<int> findWithinDays() const { return findWithinDays_; }
    void setFindWithinDays(std::optional<int> days);
    bool findInMapFolder() const { return findInMapFolder_; }
    void setFindInMapFolder(bool only);
    const std::vector<FolderSize>& results() const { return results_; }
    bool isSearching() const { return isSearching_; }

    const std::unordered_map<FileKind, std::int64_t>& kindTotals() const { return kindTotals_; }
    DiskIndex::Untouched untouched() const { return untouched_; }

    // Pushed by the main model.
    std::int64_t safeToClear() const { return safeToClear_; }
    void setSafeToClear(std::int64_t bytes);
    const std::vector<Insight>& weekInsights() const { return weekInsights_; }
    void setWeekInsights(std::vector<Insight> insights);
    const std::vector<FolderChange>& recentChanges() const { return recentChanges_; }
    void setRecentChanges(std::vector<FolderChange> changes);
    std::optional<Date> changesSince() const { return changesSince_; }
    void setChangesSince(std::optional<Date> date);
    const std::vector<PickRow>& oldDownloads() const { return oldDownloads_; }
    void setOldDownloads(std::vector<PickRow> rows);

    // The Explorer's message (refusals and results), shown as a toast until dismissed.
    // `problem` marks a failure or refusal whose words need not say so.
    std::optional<QString> message() const { return message_; }
    bool messageIsProblem() const { return messageIsProblem_; }
    void setMessage(std::optional<QString> message, bool problem = false);

    const CleanupQueue& queue() const { return queue_; }
    const std::vector<TrashedItem>& lastBatch() const { return lastBatch_; }
    std::optional<QString> lastBatchMessage() const { return lastBatchMessage_; }
    std::optional<LastBatchRecord> lastBatchRecord() const { return lastBatchRecord_; }
    // Each batch that reaches the Trash gets a new id (0: none yet). The message names the
    // batch it reports, whatever notes were added to its text, so Undo follows the batch.
    std::uint64_t lastBatchId() const { return lastBatchId_; }
    std::uint64_t messageBatchId() const { return messageBatchId_; }
    // Whether the message shown reports the batch that Undo would put back.
    bool messageOffersUndo() const {
        return !lastBatch_.empty() && messageBatchId_ != 0 && messageBatchId_ == lastBatchId_;
    }

    const ScanScope& scope() const { return scope_; }
    const std::string& home() const { return home_; }

    // ---- Working state that views do not observe -------------------------------------
    Date lastSave() const { return lastSave_; }
    bool isApplyingLive() const { return isApplyingLive_; }
    const FileChangeSet& pendingChanges() const { return pendingChanges_; }
    std::uint64_t pendingEventID() const { return pendingEventID_; }
    bool hasLiveTimer() const { return liveTimer_ != nullptr; }
    bool kindTotalsStale() const { return kindTotalsStale_; }
    bool isWatching() const { return watcher_ != nullptr; }
    bool hasOutOfViewTimer() const { return outOfViewTimer_ != nullptr; }
    std::int64_t searchGeneration() const { return searchGeneration_; }

    // ---- Callbacks to the main model ---------------------------------------------------
    RecordCallback onRecord;
    UndoRecordCallback onUndoRecord;
    ScanCallback onScan;
    UpToDateCallback onUpToDate;

    // The Developer page's model: made on the first call, linked weakly back to this model
    // (for the index and the Cleanup List), then kept for this model's life.
    DeveloperModel& developer();

    // The window host installs how to tell whether the Explorer is on screen.
    void setWindowOnScreenProbe(OnScreenProbe probe);

    // ---- Settings ------------------------------------------------------------------------
    // "backgroundUpdateInterval" in seconds: 60 when absent or not a number; 0 stays 0.
    static double backgroundInterval(const Settings& settings);
    double backgroundInterval() const;
    // The current scope's skip list, following "includeContainers" at the moment of the call.
    std::vector<std::string> skippedForScope(const ScanScope& scope) const;
    std::string rootForScope(const ScanScope& scope) const;
    // The scopes the user may pick from, read again at each call.
    std::vector<ScanScope> availableScopes() const;
    std::string indexFileForScope(const ScanScope& scope) const;
    std::string dataFolder() const;

    // ---- Index life cycle ----------------------------------------------------------------
    // Loads the scope's saved index when it fits (then catches it up), else scans.
    void buildIndexIfNeeded(Done done = {});
    // Catches the index up with the changes since its event id, or scans afresh.
    void refreshIndex(Done done = {});
    // The user's Rescan: a catch-up, then a walk of the folders no watch reaches.
    void rescan(Done done = {});
    // Walks the folders of the current index that no watch reaches (past the system's
    // watch limit), so what changed there reaches the index; nothing to do without them.
    // Runs at each Rescan and in the background every `outOfViewInterval` seconds.
    void refreshOutOfView(Done done = {});
    // A full scan of the scope, asked for by the user.
    void buildIndex(Done done = {});
    // An up-to-date home index for the main model, the folders no watch reaches walked
    // too; none when the scope is not the home.
    void freshIndex(std::function<void(Index)> done);
    // The index of whatever scope is current, loaded or built when there is none.
    void freshIndexForScope(std::function<void(Index)> done);
    // Walks the given folders of the home index again, saves, and catches up.
    void rescanFolders(const std::vector<std::string>& folders, Done done = {});
    // `path` was removed or put back by Korvane (this model or the main one), moved to or
    // from `trashed` when that is known: the next catch-up reads its folder (a file stands
    // for the folder it is in), and walks it whole when it is a folder now.
    void noteOwnChange(const std::string& path, const std::string& trashed = {});
    void noteOwnChanges(const std::vector<TrashedItem>& items);

    // ---- Scope switching -------------------------------------------------------------------
    void setScope(const ScanScope& scope, Done done = {});

    // ---- Live updates ----------------------------------------------------------------------
    // The window was shown: pending changes are applied shortly.
    void flushLiveSoon();
    // The user changed "backgroundUpdateInterval".
    void backgroundIntervalChanged();
    // Recomputes the kind totals when a live update made them stale.
    void refreshKindTotalsIfStale(Done done = {});

    // ---- Search --------------------------------------------------------------------------
    void search(Done done = {});

    // ---- Space map ---------------------------------------------------------------------
    std::vector<FolderSize> mapItems() const;
    std::int64_t mapSize() const;
    bool canGoBack() const { return !mapHistory_.empty(); }
    bool canGoForward() const { return !mapFuture_.empty(); }
    bool canGoUp() const { return mapPath_.size() > 1; }
    void navigateMap(const std::vector<std::string>& path);
    // Opens `folder` below the shown one with every folder between in the path; one
    // elsewhere in the scope with its path from the root. One step of the history.
    void openInMap(const std::string& folder);
    void mapUp();
    void mapBack();
    void mapForward();
    void showInMap(const std::string& item);

    // ---- Old files and old downloads ----------------------------------------------------
    std::vector<PickRow> extraOldDownloads() const;
    std::vector<PickRow> selectedOldFiles() const;
    void toggleOldFile(const std::string& url);
    void trashSelectedOldFiles(Done done = {});

    // ---- Trash batches -----------------------------------------------------------------
    void undoLastBatch(Done done = {});

    // ---- Duplicates --------------------------------------------------------------------
    void findDuplicates(Done done = {});
    void toggleDuplicate(const std::string& file, const DuplicateGroup& group);
    std::int64_t selectedDuplicateBytes() const;
    void trashSelectedDuplicates(Done done = {});
    void forgetDuplicates(const std::set<std::string>& gone);
    void stageSelectedDuplicates();

    // ---- Cleanup list ------------------------------------------------------------------
    bool canStage(const std::string& url) const;
    bool stage(const std::string& url, std::int64_t bytes, const QString& source);
    void unstage(const std::string& url);
    void clearQueue();
    void cleanQueue(Done done = {});
    // Hands files to the Compress page's model and shows the page.
    void sendToCompress(const std::vector<std::string>& urls);

    // The Activity page's and the System Data page's models, made with this model and
    // kept for its life.
    AppsModel& apps() const { return *apps_; }
    MonitorModel& monitor() const { return *monitor_; }
    // The Compress page's model, made with this model and kept for its life.
    CompressModel& compress() const { return *compress_; }
    SystemStorageModel& system() const { return *system_; }
    bool hasFullDiskAccess() const;

    // ---- Archiving -----------------------------------------------------------------------
    void archive(const std::vector<std::string>& urls, Done done = {});

    // The folder the archive chooser starts in: /run/media/$USER, /media/$USER, else /mnt.
    static std::string removableMediaFolder();

signals:
    void sectionChanged();
    void indexChanged();
    void isIndexingChanged();
    void scanProgressChanged();  // indexedFiles, indexedBytes, expectedBytes, scanStarted
    void indexStatusChanged();
    void mapPathChanged();
    void oldFilesChanged();
    void biggestFilesChanged();
    void duplicatesChanged();
    void duplicateSelectionChanged();
    void isFindingDuplicatesChanged();
    void duplicateProgressChanged();
    void includeNoiseDuplicatesChanged();
    void duplicateMinSizeChanged();
    void queryChanged();
    void findFiltersChanged();  // findKind, findMinSize, findWithinDays, findInMapFolder
    void resultsChanged();
    void isSearchingChanged();
    void kindTotalsChanged();
    void untouchedChanged();
    void safeToClearChanged();
    void weekInsightsChanged();
    void recentChangesChanged();
    void changesSinceChanged();
    void oldDownloadsChanged();
    void messageChanged();
    void queueChanged();
    void lastBatchChanged();  // lastBatch and lastBatchMessage
    void scopeChanged();

private:
    // What a background step hands back; see explorer_model_tasks.h.
    template <class Work, class Then>
    void inBackground(Work work, Then then);
    void after(double seconds, std::function<void()> step);
    Date now() const;

    // Index life cycle (explorer_model_index.cpp).
    void waitWhile(std::function<bool()> busy, double step, std::function<void()> then);
    void apply(Index index, Done done);
    void setIndex(Index index);
    void setIsIndexing(bool indexing);
    void setIndexStatus(std::optional<QString> status);
    void setRootProblem(const std::string& root);
    void linkSystemOnce();

    // Live updates (explorer_model_live.cpp).
    void startWatching(const std::string& root);
    void stopWatching();
    void noticeWatchLimit(const std::string& root);
    void startOutOfViewTimer();
    void queueLive(const FileChangeSet& changes, std::uint64_t eventID);
    void scheduleLive();
    void armLiveTimer(double seconds);
    void flushLive();
    void applyLive(FileChangeSet changes, std::uint64_t eventID, Done done);
    // Makes a new index from the current one with `update` in the background (none: nothing
    // to change), saving it when the last save is long enough ago, and installs it while
    // the index it started from still holds; `stale` runs when that one was replaced.
    void updateLive(std::function<Index(const DiskIndex&)> update, Done stale, Done done);

    // Batches (explorer_model_batches.cpp).
    // `note` follows the batch's own text in its message.
    void trash(const std::vector<std::string>& urls, const QString& name, std::function<void(bool)> done,
               const QString& note = {});
    void setLastBatch(std::vector<TrashedItem> items, std::optional<QString> text);
    void setBatchMessage(const QString& text, std::uint64_t batch);

    void setMapPath(std::vector<std::string> path);
    void setOldFiles(std::vector<PickRow> rows);
    void setDuplicates(std::vector<DuplicateGroup> groups);
    void setDuplicateSelection(std::set<std::string> selection);
    void setResults(std::vector<FolderSize> results);
    void setIsSearching(bool searching);
    void setKindTotals(std::unordered_map<FileKind, std::int64_t> totals);
    void setQueueItems(std::vector<QueuedItem> items);
    void setScanProgress(std::int64_t files, std::int64_t bytes);

    Environment env_;
    std::string home_;

    std::optional<ExplorerSection> section_ = ExplorerSection::overview;
    Index index_;
    std::uint64_t indexGeneration_ = 0;
    bool isIndexing_ = false;
    std::int64_t indexedFiles_ = 0;
    std::int64_t indexedBytes_ = 0;
    std::int64_t expectedBytes_ = 0;
    std::optional<Date> scanStarted_;
    std::optional<QString> indexStatus_;
    std::vector<std::string> mapPath_;
    std::vector<PickRow> oldFiles_;
    std::vector<FolderSize> biggestFiles_;
    std::vector<DuplicateGroup> duplicates_;
    std::set<std::string> duplicateSelection_;
    bool isFindingDuplicates_ = false;
    double duplicateProgress_ = 0;
    bool includeNoiseDuplicates_ = false;
    std::int64_t duplicateMinSize_ = defaultDuplicateMinSize;
    QString query_;
    std::optional<FileKind> findKind_;
    std::int64_t findMinSize_ = 0;
    std::optional<int> findWithinDays_;
    bool findInMapFolder_ = false;
    std::vector<FolderSize> results_;
    bool isSearching_ = false;
    std::unordered_map<FileKind, std::int64_t> kindTotals_;
    DiskIndex::Untouched untouched_;
    std::int64_t safeToClear_ = 0;
    std::vector<Insight> weekInsights_;
    std::vector<FolderChange> recentChanges_;
    std::optional<Date> changesSince_;
    std::vector<PickRow> oldDownloads_;

    std::shared_ptr<FileWatcher> watcher_;
    std::uint64_t watcherGeneration_ = 0;  // reports of a stopped watcher are dropped
    bool watchLimitNoticed_ = false;
    QTimer* outOfViewTimer_ = nullptr;  // repeats while the watcher leaves folders out of view
    bool outOfViewQueued_ = false;      // a background walk of them waits for its turn
    // Folders Korvane itself emptied or filled again (this model's batches, undo and
    // archiving, the main model's cleans, undos and plans): the next catch-up reads them
    // whether or not a watch saw them change.
    // Shared with the catch-up, which takes them on its worker right after its event id.
    std::shared_ptr<OwnChanges> ownChanges_ = std::make_shared<OwnChanges>();
    Date lastSave_;
    bool isApplyingLive_ = false;
    std::optional<QString> message_;
    bool messageIsProblem_ = false;
    CleanupQueue queue_;
    std::vector<TrashedItem> lastBatch_;
    std::optional<QString> lastBatchMessage_;
    std::optional<LastBatchRecord> lastBatchRecord_;
    std::uint64_t batchCount_ = 0;
    std::uint64_t lastBatchId_ = 0;
    std::uint64_t messageBatchId_ = 0;
    std::uint64_t undoingBatchId_ = 0;  // the batch being put back, 0 when none
    ScanScope scope_ = ScanScope::home();
    std::uint64_t scopeGeneration_ = 0;  // counts scope switches; late results of an old scope are dropped

    // The page models of the Apps, Activity, Compress, System Data and Developer pages are
    // owned here once those models exist: apps, monitor, compress and system are created
    // by the constructor, the developer model on first use; the System Data model is
    // linked back to this model when the first index load begins (linkSystemOnce).
    bool systemLinked_ = false;
    DeveloperModel* developer_ = nullptr;  // a child of this model once made
    AppsModel* apps_ = nullptr;
    MonitorModel* monitor_ = nullptr;
    CompressModel* compress_ = nullptr;
    SystemStorageModel* system_ = nullptr;

    std::optional<ScanScope> scopeTarget_;
    FileChangeSet pendingChanges_;
    std::uint64_t pendingEventID_ = 0;
    QTimer* liveTimer_ = nullptr;
    bool kindTotalsStale_ = false;
    std::vector<std::vector<std::string>> mapHistory_;
    std::vector<std::vector<std::string>> mapFuture_;
    std::int64_t searchGeneration_ = 0;
};

}  // namespace korvane
