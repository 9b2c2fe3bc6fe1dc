/*
 * Keeps the app's shared state (disk status and forecast, cleanup rows and picks, folder changes,
 * weekly insights, Trash size, history and settings) and passes most of these values to the
 * explorer whenever they change. The constructor fills each missing environment hook with a
 * default, reads settings, loads history and changes, and reads disk status. When asked, it also
 * starts the status timer and a deferred rescan; it then installs the explorer callbacks and
 * becomes current. Slow work goes through inBackground, whose second callback takes the result.
 * The Trash measurement carries a generation number, so a result from an older measurement is
 * never applied over a newer one. Setters write to the settings store and then emit their change
 * signal.
 */
#include "app/app_model.h"

#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <filesystem>
#include <limits>

#include "app/app_settings.h"
#include "app/saved_index_explorer.h"
#include "cleanup/auto_clean.h"
#include "cleanup/byte_format.h"
#include "cleanup/catalog.h"
#include "index/alert_policy.h"
#include "index/file_changes.h"
#include "index/size_scanner.h"
#include "platform/directory_entries.h"
#include "platform/path_normalize.h"
#include "platform/xdg.h"

namespace korvane {

namespace {

constexpr int statusInterval = 60'000;
constexpr int accessInterval = 4'000;
// Seconds in seven days (7 × 86,400), used both for Date::adding(-week) and for comparing since()
// against a week.
constexpr double week = 604'800;

}  // namespace

// A QPointer, so current() gives null once the model object is destroyed.
QPointer<AppModel> AppModel::current_;

AppModel* AppModel::current() {
    return current_.data();
}

AppModel::AppModel() : AppModel(Environment{}) {}

AppModel::AppModel(Environment environment) : environment_(std::move(environment)) {
    // 1-3: the Explorer first, then the home folder.
    home_ = environment_.home.empty() ? currentHome() : environment_.home;
    const std::string dataFolder =
        environment_.dataFolder.empty() ? Store::defaultDirectory() : environment_.dataFolder;
    // An injected explorer is used as given; otherwise a SavedIndexExplorer is built on the same
    // home and data folder as the store.
    if (environment_.explorer) {
        explorer_ = std::move(environment_.explorer);
    } else {
        explorer_ = std::make_unique<SavedIndexExplorer>(home_, dataFolder);
    }
    // Each hook left empty is filled here, so later code calls these hooks without checking them.
    if (!environment_.now) environment_.now = [] { return Date::now(); };
    if (!environment_.activitySample) environment_.activitySample = [] { return AppActivity::sample(); };
    if (!environment_.mounts) environment_.mounts = [] { return readMountTable(); };
    if (!environment_.diskStatus) {
        environment_.diskStatus = [](const std::string& path) { return DiskStatus::read(path); };
    }
    settings_ = environment_.settings ? environment_.settings : &Settings::shared();
    notifier_ = environment_.notifier ? environment_.notifier : std::make_shared<DesktopNotifier>();

    // 5: the history store on the data folder.
    store_ = std::make_unique<Store>(dataFolder);

    // 7: settings, read once, without writing anything back.
    accessNudgeSnoozedUntil_ = AppSettings::date(*settings_, QStringLiteral("accessNudgeSnoozedUntil"));
    queuedCleans_.clear();
    showSystemStats_ = AppSettings::showSystemStats(*settings_);
    menuBarCPU_ = AppSettings::menuBarCPU(*settings_);
    menuBarMemory_ = AppSettings::menuBarMemory(*settings_);
    menuBarNetwork_ = AppSettings::menuBarNetwork(*settings_);
    appearance_ = AppSettings::appearance(*settings_);
    thresholdGB_ = AppSettings::thresholdGB(*settings_);
    autoCleanEnabled_ = AppSettings::autoCleanEnabled(*settings_);

    // 8-11: history, folder changes, notification permission, disk status.
    history_ = store_->history();
    loadChanges();
    notifier_->requestAuthorization();
    // Runs before the timers exist. It records a free-space sample and schedules autoCleanIfDue
    // for the next event-loop turn.
    refreshStatus();

    // 12-13: the status timer and the first rescan once the main thread is free.
    if (environment_.startTimers) {
        // Skipped when startTimers is false: then no periodic tick and no first rescan, and
        // statusTimerInterval reports 0.
        timer_ = new QTimer(this);
        timer_->setInterval(statusInterval);
        connect(timer_, &QTimer::timeout, this, &AppModel::tick);
        timer_->start();
        QTimer::singleShot(0, this, [this] { rescan(); });
    }

    // 14-18.
    installExplorerCallbacks();
    applyAppearance();
    // The model becomes reachable through current() only after its explorer callbacks are
    // installed.
    current_ = this;
    updateMenuBarStats();
    checkFullDiskAccess();
}

AppModel::~AppModel() {
    // Clears the pointer only when it still names this model, so destroying an older model leaves
    // a newer current one in place.
    if (current_ == this) current_ = nullptr;
}

// Settings

void AppModel::setAutoCleanEnabled(bool on) {
    autoCleanEnabled_ = on;
    settings_->setValue(QStringLiteral("autoCleanEnabled"), on);
    emit settingsChanged();
}

// The alert level depends on thresholdBytes, so a new threshold is checked against the last status
// at once.
void AppModel::setThresholdGB(std::int64_t gigabytes) {
    thresholdGB_ = gigabytes;
    settings_->setValue(QStringLiteral("thresholdGB"), static_cast<qlonglong>(gigabytes));
    emit settingsChanged();
    emit statusChanged();
    checkAlert();
}

void AppModel::setShowSystemStats(bool on) {
    showSystemStats_ = on;
    settings_->setValue(QStringLiteral("showSystemStats"), on);
    emit settingsChanged();
}

void AppModel::setMenuBarCPU(bool on) {
    menuBarCPU_ = on;
    settings_->setValue(QStringLiteral("menuBarCPU"), on);
    emit settingsChanged();
    updateMenuBarStats();
}

void AppModel::setMenuBarMemory(bool on) {
    menuBarMemory_ = on;
    settings_->setValue(QStringLiteral("menuBarMemory"), on);
    emit settingsChanged();
    updateMenuBarStats();
}

void AppModel::setMenuBarNetwork(bool on) {
    menuBarNetwork_ = on;
    settings_->setValue(QStringLiteral("menuBarNetwork"), on);
    emit settingsChanged();
    updateMenuBarStats();
}

void AppModel::setAppearance(const QString& appearance) {
    appearance_ = appearance;
    settings_->setValue(QStringLiteral("appearance"), appearance);
    emit settingsChanged();
    applyAppearance();
}

void AppModel::setAccessNudgeSnoozedUntil(std::optional<Date> date) {
    accessNudgeSnoozedUntil_ = date;
    AppSettings::setDate(*settings_, QStringLiteral("accessNudgeSnoozedUntil"), date);
    emit diskAccessChanged();
}

void AppModel::setPlanSelection(std::set<std::string> selection) {
    planSelection_ = std::move(selection);
    emit planChanged();
}

void AppModel::applyAppearance() {
    if (environment_.applyAppearance) environment_.applyAppearance(appearance_);
}

// Stats stay on while any one of the three menu-bar readings is enabled.
void AppModel::updateMenuBarStats() {
    explorer_->setMenuBarStats(menuBarCPU_ || menuBarMemory_ || menuBarNetwork_);
}

// Published lists and their observers

void AppModel::setRows(std::vector<CategoryRow> rows) {
    rows_ = std::move(rows);
    // Sums only rows whose size is known and that are not downloads, aimodels or worktrees. Rows
    // of 2 GB caches, 5 GB downloads and 1 GB logs give 3 GB safe to clear, while reclaimable()
    // counts all 8 GB.
    std::int64_t safe = 0;
    for (const auto& row : rows_) {
        const std::string& id = row.category.id;
        if (row.bytes && id != "downloads" && id != "aimodels" && id != "worktrees") safe += *row.bytes;
    }
    explorer_->setSafeToClear(safe);
    emit rowsChanged();
}

void AppModel::setPicks(std::map<std::string, std::vector<PickRow>> picks) {
    picks_ = std::move(picks);
    // The explorer gets a copy of the downloads picks with every selection cleared; the model's
    // own picks keep their selections.
    std::vector<PickRow> downloads;
    if (const auto found = picks_.find("downloads"); found != picks_.end()) downloads = found->second;
    for (auto& pick : downloads) pick.isSelected = false;
    explorer_->setOldDownloads(downloads);
    emit picksChanged();
}

void AppModel::setChanges(std::vector<FolderChange> changes, std::optional<Date> since) {
    changes_ = std::move(changes);
    explorer_->setRecentChanges(changes_);
    changesSince_ = since;
    explorer_->setChangesSince(changesSince_);
    emit changesChanged();
}

void AppModel::setInsights(std::vector<Insight> insights) {
    insights_ = std::move(insights);
    explorer_->setWeekInsights(insights_);
    emit insightsChanged();
}

void AppModel::reloadHistory() {
    history_ = store_->history();
    emit historyChanged();
}

CategoryRow* AppModel::findRow(const std::string& categoryID) {
    const auto found =
        std::find_if(rows_.begin(), rows_.end(), [&](const CategoryRow& row) { return row.id() == categoryID; });
    // The pointer aims into rows_ and is invalidated by any setRows, which replaces the vector.
    return found == rows_.end() ? nullptr : &*found;
}

std::int64_t AppModel::rowBytes(const std::string& categoryID) const {
    for (const auto& row : rows_) {
        // The first row with the id decides; a row whose size is still unknown counts as 0, as
        // does an id with no row.
        if (row.id() == categoryID) return row.bytes.value_or(0);
    }
    return 0;
}

std::vector<std::string> AppModel::allCategoryPaths() const {
    std::vector<std::string> paths;
    // Paths are concatenated in row order; a path shared by two categories appears twice.
    for (const auto& row : rows_) paths.insert(paths.end(), row.category.paths.begin(), row.category.paths.end());
    return paths;
}

Cleaner AppModel::makeCleaner(const std::vector<std::string>& allowed) const {
    return Cleaner(PathGuard(home_, allowed));
}

std::optional<std::int64_t> AppModel::freeSpace() const {
    const auto read = environment_.diskStatus(home_);
    // Null when the disk status of the home cannot be read, as opposed to 0 bytes free.
    if (!read) return std::nullopt;
    return read->free;
}

void AppModel::notify(const std::string& title, const std::string& body) {
    // Notification servers read a notice's body as markup (links, pictures, bold); ours is
    // plain text that may hold a link's category id or a file's name, so it is escaped.
    std::string plain;
    plain.reserve(body.size());
    // A body of "a < b & c" is sent as "a &lt; b &amp; c".
    for (const char c : body) {
        if (c == '&') {
            plain += "&amp;";
        } else if (c == '<') {
            plain += "&lt;";
        } else if (c == '>') {
            plain += "&gt;";
        } else {
            plain += c;
        }
    }
    notifier_->send(title, plain);
}

// Derived values

std::int64_t AppModel::thresholdBytes() const {
    return AppSettings::gigabytesToBytes(thresholdGB_);
}

DiskLevel AppModel::level() const {
    // Without a status reading the level counts as ok, so no low-space alert can fire.
    if (!status_) return DiskLevel::ok;
    return status_->level(thresholdBytes());
}

std::int64_t AppModel::reclaimable() const {
    std::int64_t total = 0;
    for (const auto& row : rows_) total += row.bytes.value_or(0);
    return total;
}

std::int64_t AppModel::selectedBytes(const std::string& categoryID) const {
    const auto found = picks_.find(categoryID);
    if (found == picks_.end()) return 0;
    std::int64_t total = 0;
    for (const auto& pick : found->second) {
        if (pick.isSelected) total += pick.bytes;
    }
    return total;
}

std::int64_t AppModel::freedThisWeek() const {
    // Counts only records dated within the last 604,800 seconds from the environment's clock.
    return Trends::freed(history_, environment_.now().adding(-week));
}

std::int64_t AppModel::freedAllTime() const {
    return Trends::freed(history_, Date::distantPast());
}

std::int64_t AppModel::inTrashBytes() const {
    return Trends::inTrash(history_);
}

std::string AppModel::autoCleanCaption() const {
    return AutoClean::caption();
}

bool AppModel::showsAccessNudge() const {
    switch (diskAccess_) {
        case DiskAccess::granted:
            return false;
        case DiskAccess::lost:
            return true;
        case DiskAccess::missing:
            // With no snooze date the distant past is used, so the nudge shows; it shows again
            // once a snooze date has passed.
            return accessNudgeSnoozedUntil_.value_or(Date::distantPast()) < environment_.now();
    }
    return false;
}

// History

std::optional<Date> AppModel::record(const std::string& name, std::int64_t freed, bool trashed,
                                     std::optional<CleanSource> source,
                                     std::optional<std::vector<std::string>> trashedPaths) {
    // Nothing below one byte is stored, and the caller gets no date.
    if (freed < 1) return std::nullopt;
    const Date now = environment_.now();
    const StoreResult stored =
        store_->addRecord(CleanRecord{now, name, freed, trashed, source, std::move(trashedPaths)});
    reloadHistory();
    // The store may report its own date for the record; otherwise the time taken before storing is
    // returned.
    return stored.recordDate.value_or(now);
}

void AppModel::markTrashEmptied() {
    store_->markTrashEmptied();
    reloadHistory();
}

void AppModel::clearHistory() {
    store_->clearHistory(true);
    reloadHistory();
}

void AppModel::recordFromPage(const std::string& name, std::int64_t bytes, bool trashed, CleanSource source,
                              std::optional<std::vector<std::string>> trashedPaths, std::optional<Date>* date) {
    std::optional<Date> recorded;
    // Only a record that was actually stored yields a date; a caller passing null for date gets
    // none back.
    if (bytes >= 1) recorded = record(name, bytes, trashed, source, std::move(trashedPaths));
    if (date) *date = recorded;
    // Deferred to the next event-loop turn, so the Trash is measured after the caller's move has
    // returned.
    QTimer::singleShot(0, this, [this] { refreshTrash(); });
}

void AppModel::installExplorerCallbacks() {
    // Each callback holds this weak pointer, so callbacks that fire after the model is gone do
    // nothing or return no date.
    QPointer<AppModel> model(this);
    ExplorerAccess::Callbacks callbacks;
    callbacks.onRecord = [model](const std::string& name, std::int64_t bytes, bool trashed) -> std::optional<Date> {
        if (!model) return std::nullopt;
        std::optional<Date> date;
        // The date returned here is what onUndoRecord later receives to remove the same record.
        model->recordFromPage(name, bytes, trashed, CleanSource::cleanup, model->explorer_->lastBatchTrashedPaths(),
                              &date);
        return date;
    };
    callbacks.onUndoRecord = [model](Date date) {
        if (!model) return;
        model->store_->removeRecord(date);
        model->reloadHistory();
        QTimer::singleShot(0, model.data(), [model] { model->refreshTrash(); });
    };
    callbacks.appsRecord = [model](const std::string& name, std::int64_t bytes, bool trashed) {
        if (model) model->recordFromPage(name, bytes, trashed, CleanSource::uninstall, std::nullopt, nullptr);
    };
    callbacks.systemRecord = [model](const std::string& name, std::int64_t bytes, bool trashed) {
        if (model) model->recordFromPage(name, bytes, trashed, CleanSource::cleanup, std::nullopt, nullptr);
    };
    callbacks.compressionRecord = [model](const std::string& name, std::int64_t bytes, bool trashed) {
        if (model) model->recordFromPage(name, bytes, trashed, CleanSource::compression, std::nullopt, nullptr);
    };
    callbacks.onScan = [model](const std::string& name, std::int64_t bytes) {
        if (!model) return;
        model->store_->recordScan(name, bytes, model->environment_.now());
        model->reloadHistory();
    };
    // What Changed follows what the Explorer sees of the home folder after its scans and
    // its own moves to the Trash, not only the popover's cleans.
    callbacks.onHomeUpToDate = [model](std::shared_ptr<const DiskIndex> index) {
        if (model) model->remeasureChanges(std::move(index));
    };
    explorer_->installCallbacks(std::move(callbacks));
}

// Timers

void AppModel::tick() {
    refreshStatus();
    // Ticks do not wait for each other: a slow sample simply overlaps the next one.
    inBackground<AppActivity::Sample>(environment_.activitySample,
                                      [this](AppActivity::Sample sample) { explorer_->recordActivity(sample); });
}

int AppModel::statusTimerInterval() const {
    // Returns 0 when no timer was started or the timer has stopped.
    return timer_ && timer_->isActive() ? timer_->interval() : 0;
}

int AppModel::accessTimerInterval() const {
    return accessTimer_ && accessTimer_->isActive() ? accessTimer_->interval() : 0;
}

// Disk status, low-space alert and changes

void AppModel::refreshStatus() {
    status_ = environment_.diskStatus(home_);
    if (status_) {
        const Date now = environment_.now();
        // The free bytes go into the store as a sample, and the forecast is recomputed from all
        // stored samples.
        store_->addSample(FreeSample{now, status_->free}, AlertPolicy::interval, 90);
        const auto samples = store_->samples();
        forecastDays_ = Trends::forecastDays(samples, now);
        // The forecast counts as backed by history only once the stored samples span at least two
        // days.
        hasForecastHistory_ = Trends::sampleSpanDays(samples, now) >= 2.0;
        emit forecastChanged();
    }
    emit statusChanged();
    checkAlert();
    // Deferred so the auto-clean check runs after the status signals have been handled.
    QTimer::singleShot(0, this, [this] { autoCleanIfDue(); });
}

void AppModel::checkAlert() {
    if (!status_) return;
    const Date now = environment_.now();
    // AlertPolicy decides from the level and the last alert time; lastAlert_ moves only when a
    // notice is sent.
    if (!AlertPolicy::shouldNotify(level(), lastAlert_, now)) return;
    lastAlert_ = now;
    notify("Disk space is low", ByteFormat::shortText(status_->free) + " free. Open Korvane to clean up.");
}

void AppModel::loadChanges() {
    // A stored snapshot's data was read before anything measured in this run.
    measured_ = {};
    // Moment 0 stands for the stored snapshot.
    loadChanges(0);
}

void AppModel::loadChanges(FolderReadings::Moment readAt) {
    const auto snapshots = store_->snapshots();
    if (!snapshots.empty()) measured_.rebase(snapshots.back().folders, readAt);
    showMeasuredChanges(snapshots);
}

void AppModel::showMeasuredChanges(const std::vector<Snapshot>& snapshots) {
    const auto baseline = Trends::baseline(snapshots);
    // Without a snapshot or a baseline the list is emptied and its since date cleared.
    if (snapshots.empty() || !baseline) {
        setChanges({}, std::nullopt);
        return;
    }
    Snapshot latest = snapshots.back();
    // The newest snapshot is compared with the folder sizes measured in this run in place of its
    // stored ones.
    latest.folders = measured_.folders();
    setChanges(Trends::changes(*baseline, latest, 50'000'000, 10), baseline->date);
}

namespace {

// Compares on path boundaries. "/home/a" and "/home/a/b" match either way round, "/home/a" and
// "/home/ab" do not, and "/" holds every absolute path because the check of the separator is
// skipped for it.
bool holdsOrLiesIn(const std::string& folder, const std::string& place) {
    const auto inside = [](const std::string& path, const std::string& parent) {
        return path.size() > parent.size() && path.compare(0, parent.size(), parent) == 0 &&
               (parent == "/" || path[parent.size()] == '/');
    };
    return folder == place || inside(folder, place) || inside(place, folder);
}

// Carried through inBackground by shared pointer, from the measuring lambda to takeRemeasured.
struct Remeasured {
    FolderReadings::Sizes sizes;
    FolderReadings::Moment readAt = 0;
};

}  // namespace

void AppModel::remeasureChanges(std::optional<std::vector<std::string>> places) {
    // Without a baseline there is nothing to compare against, so nothing is measured.
    if (!Trends::baseline(store_->snapshots())) return;
    // Earlier measurements count: a folder cleaned a moment ago keeps its new size.
    std::vector<std::string> folders;
    // With places, only folders measured earlier that hold or lie inside one of them are read
    // again. An empty list selects none and returns below.
    if (places) {
        for (const auto& [folder, bytes] : measured_.folders()) {
            if (std::any_of(places->begin(), places->end(),
                            [&](const std::string& place) { return holdsOrLiesIn(folder, tidyPath(place)); })) {
                folders.push_back(folder);
            }
        }
    } else {
        // Without places, every folder in the current changes list is read again.
        for (const auto& change : changes_) folders.push_back(change.path);
    }
    if (folders.empty()) return;
    inBackground<std::shared_ptr<Remeasured>>(
        [folders] {
            auto measured = std::make_shared<Remeasured>();
            // Taken before the first folder is read: what the walk finds is at least this new.
            measured->readAt = FileChanges::currentEventID();
            for (const auto& folder : folders) {
                std::error_code error;
                // A folder that no longer exists, or is not a directory, is recorded as having no
                // size rather than 0 bytes.
                measured->sizes[folder] = std::filesystem::is_directory(folder, error)
                                              ? std::optional<std::int64_t>(SizeScanner::size(folder))
                                              : std::nullopt;
            }
            return measured;
        },
        [this](std::shared_ptr<Remeasured> measured) { takeRemeasured(measured->sizes, false, measured->readAt); });
}

void AppModel::remeasureChanges(std::shared_ptr<const DiskIndex> index) {
    // Reads sizes from the given index instead of the disk, so no folder is walked here.
    if (!index || !Trends::baseline(store_->snapshots())) return;
    inBackground<std::shared_ptr<Remeasured>>(
        [home = home_, index] {
            // The folders a rescan would store, measured as it measures them.
            auto measured = std::make_shared<Remeasured>();
            // The index's event ID marks how recent its contents are, like currentEventID for a
            // disk walk.
            measured->readAt = index->eventID;
            const ScanSummary summary =
                index->summary(SizeScanner::candidateFolders(home), 0, std::numeric_limits<std::int64_t>::max());
            for (const auto& folder : summary.allFolders) measured->sizes[folder.url] = folder.bytes;
            return measured;
        },
        [this](std::shared_ptr<Remeasured> measured) { takeRemeasured(measured->sizes, true, measured->readAt); });
}

void AppModel::takeRemeasured(const FolderReadings::Sizes& sizes, bool whole, FolderReadings::Moment readAt) {
    // A measurement that ends after another may have read the disk before it did: the
    // Explorer's index caught up before a clean must not bring back the size the clean freed.
    const auto snapshots = store_->snapshots();
    // The snapshots are read again when the result arrives; if no baseline is left by then, the
    // result is dropped.
    if (!Trends::baseline(snapshots)) return;
    measured_.take(sizes, readAt, whole);
    showMeasuredChanges(snapshots);
}

// Weekly auto-clean and insights

void AppModel::autoCleanIfDue(Done done) {
    // Every early return still calls done, so a caller chaining on it always continues.
    const auto finish = [done] {
        if (done) done();
    };
    // Skips when switched off, already running, during a scan, or before any rows exist.
    if (!autoCleanEnabled_ || isAutoCleaning_ || isScanning_ || rows_.empty()) return finish();
    const Date now = environment_.now();
    if (!AutoClean::isDue(AppSettings::date(*settings_, QStringLiteral("lastAutoClean")), now)) return finish();
    isAutoCleaning_ = true;
    // The date is written before any clean starts, so a run counts as done from the moment it
    // begins.
    AppSettings::setDate(*settings_, QStringLiteral("lastAutoClean"), now);

    struct Run {
        std::vector<std::string> ids;
        std::int64_t total = 0;
    };
    auto run = std::make_shared<Run>();
    for (const auto& row : rows_) {
        // Only auto-clean categories with a known size above zero that are not already cleaning
        // are taken.
        if (AutoClean::categoryIDs().contains(row.id()) && row.bytes && *row.bytes > 0 && !row.isCleaning) {
            run->ids.push_back(row.id());
        }
    }
    auto step = std::make_shared<std::function<void(std::size_t)>>();
    // The step holds itself only weakly; each pending clean keeps it alive.
    *step = [this, run, weak = std::weak_ptr(step), done](std::size_t next) {
        // Reached after the last id, or at once when no row qualified. The flag is cleared and a
        // notice is sent only if something was freed.
        if (next == run->ids.size()) {
            isAutoCleaning_ = false;
            if (run->total > 0) {
                notify("Korvane cleaned up",
                       "Weekly auto-clean freed " + ByteFormat::longText(run->total) + " of package and build caches.");
            }
            if (done) done();
            return;
        }
        const std::string id = run->ids[next];
        const std::int64_t before = rowBytes(id);
        nextCleanIsAutomatic_ = true;
        // Locking here, while the step is still running, gives the pending clean a strong
        // reference that keeps the chain alive until its completion.
        clean(id, CleanMode::deleteNow, [this, run, step = weak.lock(), id, before, next] {
            // Freed bytes are the row's size before minus after, floored at 0. From 3 GB to 1 GB
            // adds 2 GB; a row that grew adds nothing.
            run->total += std::max<std::int64_t>(0, before - rowBytes(id));
            (*step)(next + 1);
        });
    };
    (*step)(0);
}

void AppModel::updateInsights() {
    const Date now = environment_.now();
    // Insights are published on every call; the notice below is rate-limited.
    setInsights(Insights::weekly(store_->snapshots(), now, 1'000'000'000, home_));
    const auto lastNotice = AppSettings::date(*settings_, QStringLiteral("lastInsightNotice"));
    if (insights_.empty()) return;
    // At most one insight notice per week; a missing date allows one now.
    if (lastNotice && now.since(*lastNotice) < week) return;
    AppSettings::setDate(*settings_, QStringLiteral("lastInsightNotice"), now);
    std::string body = insights_[0].text;
    // Two insights "A" and "B" give the body "A. B.".
    if (insights_.size() > 1) body += ". " + insights_[1].text;
    notify("This week on your disk", body + ".");
}

// Full Disk Access. On Linux the probe reads the home's Trash folder and the settings
// folder: an ordinary install always can, a sandbox that hides the home cannot.

bool AppModel::canReadProtectedFolders(const std::string& home) {
    // Either folder being listable is enough; the config folder is tried only when the Trash
    // cannot be listed.
    if (listDirectory(TrashInfo::url(home))) return true;
    return listDirectory(xdgConfigHome(home)).has_value();
}

void AppModel::checkFullDiskAccess() {
    // Polled every four seconds by the access timer while access is missing, until a probe
    // succeeds.
    const bool readable = canReadProtectedFolders(home_);
    const DiskAccess previous = diskAccess_;
    if (readable) {
        diskAccess_ = DiskAccess::granted;
        settings_->setValue(QStringLiteral("hadFullDiskAccess"), true);
        if (accessTimer_) {
            accessTimer_->stop();
            // deleteLater, because this method may be running from that timer's own timeout.
            accessTimer_->deleteLater();
            accessTimer_ = nullptr;
        }
        emit diskAccessChanged();
        if (previous != DiskAccess::granted) {
            // Only on a change to granted: the Trash is measured, then system storage reloads once
            // the measurement ends.
            QTimer::singleShot(0, this, [this] { refreshTrash([this] { explorer_->reloadSystemStorage(); }); });
        }
        return;
    }
    // Lost when access was once recorded as granted, missing otherwise; only missing honours the
    // snooze date.
    diskAccess_ =
        settings_->boolValue(QStringLiteral("hadFullDiskAccess"), false) ? DiskAccess::lost : DiskAccess::missing;
    emit diskAccessChanged();
    startAccessTimer();
}

void AppModel::startAccessTimer() {
    // At most one access timer runs at a time.
    if (accessTimer_) return;
    accessTimer_ = new QTimer(this);
    accessTimer_->setInterval(accessInterval);
    connect(accessTimer_, &QTimer::timeout, this, &AppModel::checkFullDiskAccess);
    accessTimer_->start();
}

bool AppModel::openAccessSettings() {
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toUpper();
    QString program;
    QStringList arguments;
    // Matched by substring of the upper-cased XDG_CURRENT_DESKTOP; on any other desktop no program
    // is chosen.
    if (desktop.contains(QLatin1String("GNOME"))) {
        program = QStandardPaths::findExecutable(QStringLiteral("gnome-control-center"));
        arguments = {QStringLiteral("applications")};
    } else if (desktop.contains(QLatin1String("KDE"))) {
        program = QStandardPaths::findExecutable(QStringLiteral("systemsettings"));
        arguments = {QStringLiteral("kcm_flatpak")};
    }
    // False when no settings program was found; otherwise whether the detached start succeeded.
    if (program.isEmpty()) return false;
    return QProcess::startDetached(program, arguments);
}

// Trash

void AppModel::refreshTrash(Done done) {
    const std::optional<std::int64_t> before = trashBytes_;
    // Every refresh takes a new number; only the result whose number is still the latest is
    // applied.
    const std::uint64_t generation = ++trashGeneration_;
    inBackground<std::optional<std::int64_t>>(
        [home = home_, mounts = environment_.mounts] { return TrashInfo::size(home, mounts()); },
        [this, before, generation, done](std::optional<std::int64_t> size) {
            // A measurement started before a newer one (or before an emptying) is stale.
            if (generation == trashGeneration_) {
                trashBytes_ = size;
                // Clears the message only when a known size changed and either dropped to 0 or
                // grew. 500 to 0 clears it, 500 to 800 clears it, 500 to 300 keeps it.
                if (before && size && *before != *size && (*size == 0 || *size > *before)) {
                    trashMessage_.reset();
                    trashMessageIsError_ = false;
                }
                emit trashChanged();
                // Whenever history still counts bytes in the Trash, the store reconciles them
                // against the Trash.
                if (Trends::inTrash(history_) >= 1) {
                    store_->reconcileTrash();
                    reloadHistory();
                }
                // An empty Trash while history still counts trashed bytes marks them emptied.
                if (trashBytes_ && *trashBytes_ == 0 && Trends::inTrash(history_) >= 1) {
                    store_->markTrashEmptied();
                    reloadHistory();
                }
            }
            // Called even for a stale result, so the caller's chain always continues.
            if (done) done();
        });
}

void AppModel::emptyTrash(Done done) {
    const std::optional<std::int64_t> before = trashBytes_;
    // Nothing steps aside: no emptying here brings up a dialog of the system's.
    ++trashGeneration_;  // a measurement running now describes the Trash before emptying
    inBackground<std::optional<std::string>>(
        [home = home_, mounts = environment_.mounts] { return TrashInfo::empty(home, mounts()); },
        [this, before, done](std::optional<std::string> failure) {
            // On failure the message holds the failure's text and the known Trash size stays as it
            // was.
            trashMessageIsError_ = failure.has_value();
            if (failure) {
                trashMessage_ = *failure;
            } else {
                // Names the freed amount only when the size before emptying was known and at least
                // one byte.
                trashMessage_ = before && *before >= 1 ? "Emptied the Trash (" + ByteFormat::longText(*before) + ")."
                                                       : std::string("Emptied the Trash.");
                // The Trash is known to be empty now: the follow-up measurement must not take the
                // drop to 0 for an outside emptying and clear the message just set.
                trashBytes_ = 0;
                store_->markTrashEmptied();
                reloadHistory();
                planUndo_.clear();
                planRecordDate_.reset();
                emit planChanged();
                // Each trashed row is reset by its own setRows call, so the rows are published
                // once per such row.
                for (std::size_t i = 0; i < rows_.size(); ++i) {
                    if (!rows_[i].trashed) continue;
                    auto rows = rows_;
                    rows[i].trashed = false;
                    rows[i].undoItems.clear();
                    rows[i].message = "Emptied the Trash; that space is free now.";
                    setRows(std::move(rows));
                }
            }
            emit trashChanged();
            // The Trash is measured again, then disk status is read, before done is called.
            refreshTrash([this, done] {
                refreshStatus();
                if (done) done();
            });
        });
}

}  // namespace korvane
