/*
 * Implements the Explorer model's construction and its direct state changes. The constructor fills
 * each empty Environment member with a real default, then creates the Apps, Activity, Compress and
 * System Data page models as children. Their own file changes are noted and followed by a
 * catch-up. Each setter stores its value and emits its change signal, and index installs are
 * wrapped so that freeing an old index leaves the main thread. Around that state sit the space
 * map's back and forward history, Cleanup List staging limited to folders well inside the home
 * folder, and the selection of old files and old downloads.
 */
#include "explorer/explorer_model.h"

#include <QFileDialog>
#include <QThread>
#include <QTimer>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "app/settings.h"
#include "apps/apps_model.h"
#include "cleanup/protected_paths.h"
#include "cleanup/store.h"
#include "cleanup/trash.h"
#include "compress/compress_model.h"
#include "developer/developer_model.h"
#include "explorer/explorer_model_tasks.h"
#include "index/file_watcher.h"
#include "platform/path_parts.h"
#include "platform/xdg.h"
#include "system/background_qt.h"
#include "system/monitor_model.h"
#include "system/system_storage_model.h"

namespace korvane {

namespace {

// False only when the system says no: a folder that does not exist hides nothing.
bool listable(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir) {
        ::closedir(dir);
        return true;
    }
    // errno is read right after the failed opendir, before any other call can change it. So a
    // missing folder (ENOENT) or any error other than a refusal counts as listable.
    return errno != EACCES && errno != EPERM;
}

bool isFolder(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link that points to a folder counts as a folder.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The chooser opens in the removable media folder and shows folders only. It gives none when the
// user cancels or selects nothing; otherwise it gives the first selected path.
std::optional<std::string> chooseWithDialog(const QString& message) {
    QFileDialog dialog(nullptr, message, QString::fromStdString(ExplorerModel::removableMediaFolder()));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Move here"));
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.front().toStdString();
}

// Inside the home folder, and how many levels below it; both paths normalised.
struct HomePlace {
    bool inside = false;
    int depth = 0;
};

// Example with home "/home/u": base becomes "/home/u/". For "/home/u/Downloads/a.zip", the parts
// "Downloads" and "a.zip" give depth 2, and "/home/u/Downloads" gives depth 1.
HomePlace placeInHome(const std::string& url, const std::string& home) {
    const std::string path = DiskIndex::normalize(url);
    std::string base = DiskIndex::normalize(home);
    // A home of "/" keeps its single slash, so the prefix test below does not look for "//".
    if (base != "/") base += "/";
    // The length test makes the home folder itself count as outside: "/home/u" is shorter than the
    // base "/home/u/".
    if (path.size() <= base.size() || path.compare(0, base.size(), base) != 0) return {};
    HomePlace place{true, 0};
    std::size_t start = base.size();
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        // Empty parts between doubled slashes add no depth.
        if (end > start) ++place.depth;
        start = end + 1;
    }
    return place;
}

}  // namespace

ExplorerModel::ExplorerModel() : ExplorerModel(Environment{}) {}

ExplorerModel::ExplorerModel(Environment environment, QObject* parent) : QObject(parent), env_(std::move(environment)) {
    // Defaults are filled before home_ is copied, so every later use sees the completed
    // environment.
    if (env_.home.empty()) env_.home = currentHome();
    if (!env_.settings) env_.settings = &Settings::shared();
    if (!env_.clock) env_.clock = [] { return Date::now(); };
    if (!env_.chooseArchiveFolder) env_.chooseArchiveFolder = chooseWithDialog;
    if (!env_.fullDiskAccess) {
        const std::string home = env_.home;
        // The probe captures its own copy of the home path. It is true only when both the Trash's
        // folder and the XDG config folder can be listed.
        env_.fullDiskAccess = [home] { return listable(TrashInfo::url(home)) && listable(xdgConfigHome(home)); };
    }
    if (!env_.windowOnScreen) env_.windowOnScreen = [] { return false; };
    home_ = env_.home;
    // Starting lastSave_ at construction time means a live update does not treat a save as long
    // overdue right after start.
    lastSave_ = now();
    // The page models of the Apps, Activity, Compress and System Data pages, idle: none
    // loads, samples or measures anything until a page (or the main model) asks.
    AppsModel::Options apps;
    apps.home = home_;
    // The flag is read from settings on each call, so a change to the setting reaches the Apps
    // model without rebuilding it.
    apps.includeContainers = [settings = env_.settings] {
        return settings->boolValue(QString::fromLatin1(AppsModel::includeContainersKey), false);
    };
    apps_ = new AppsModel(std::move(apps), this);
    monitor_ = new MonitorModel(this);
    compress_ = new CompressModel(this);
    // What the Apps and Compress pages remove or write reaches the index at the next
    // catch-up, even in folders no watch covers.
    const auto noteAndCatchUp = [this](const std::vector<TrashedItem>& items) {
        noteOwnChanges(items);
        refreshIndex();
    };
    apps_->setOnOwnChanges(noteAndCatchUp);
    compress_->onOwnChanges = noteAndCatchUp;
    system_ = new SystemStorageModel(SystemStorageModel::Sources::system(), *env_.settings, home_, this);
}

ExplorerModel::~ExplorerModel() {
    // Watching is stopped first so that no watcher report arrives for a model being destroyed.
    stopWatching();
}

Date ExplorerModel::now() const {
    return env_.clock();
}

void ExplorerModel::after(double seconds, std::function<void()> step) {
    // Seconds are rounded to milliseconds and negatives clamp to zero: 0.2 gives 200 ms, and -1
    // gives 0. Because this model is the timer's context, the step is dropped if the model is
    // destroyed first.
    const auto delay = std::chrono::milliseconds(std::max<long long>(0, std::llround(seconds * 1000)));
    QTimer::singleShot(delay, this, std::move(step));
}

// When not busy, `then` runs at once and synchronously. Otherwise busy is checked again every
// `step` seconds through timers, so each check runs from the event loop rather than from a deeper
// call.
void ExplorerModel::waitWhile(std::function<bool()> busy, double step, std::function<void()> then) {
    if (!busy()) {
        then();
        return;
    }
    after(step, [this, busy = std::move(busy), step, then = std::move(then)]() mutable {
        waitWhile(std::move(busy), step, std::move(then));
    });
}

DeveloperModel& ExplorerModel::developer() {
    // The Developer model is made lazily as a child of this model and then reused; setExplorer
    // links it back to this model.
    if (!developer_) {
        developer_ = new DeveloperModel(home_, DeveloperTools(), this);
        developer_->setExplorer(this);
    }
    return *developer_;
}

void ExplorerModel::setWindowOnScreenProbe(OnScreenProbe probe) {
    // A null probe falls back to one that always answers false (not on screen).
    env_.windowOnScreen = probe ? std::move(probe) : OnScreenProbe([] { return false; });
}

// ---- Settings ----------------------------------------------------------------------------

double ExplorerModel::backgroundInterval(const Settings& settings) {
    return settings.doubleValue(QString::fromLatin1(backgroundIntervalKey), defaultBackgroundInterval);
}

double ExplorerModel::backgroundInterval() const {
    return backgroundInterval(*env_.settings);
}

std::vector<std::string> ExplorerModel::skippedForScope(const ScanScope& scope) const {
    // includeContainers is read at each call, so the skip list follows the current setting.
    return scope.skippedWith(env_.settings->boolValue(QString::fromLatin1(includeContainersKey), false));
}

std::string ExplorerModel::rootForScope(const ScanScope& scope) const {
    return scope.root(home_);
}

std::vector<ScanScope> ExplorerModel::availableScopes() const {
    // A scopes function supplied in the environment takes precedence over the machine's own list.
    return env_.scopes ? env_.scopes() : ScanScope::available();
}

std::string ExplorerModel::dataFolder() const {
    // An empty dataFolder means the store's default directory, looked up again at each call.
    return env_.dataFolder.empty() ? Store::defaultDirectory() : env_.dataFolder;
}

std::string ExplorerModel::indexFileForScope(const ScanScope& scope) const {
    return scope.indexFile(dataFolder());
}

// ---- Published fields ----------------------------------------------------------------------

void ExplorerModel::setSection(std::optional<ExplorerSection> section) {
    section_ = section;
    emit sectionChanged();
}

void ExplorerModel::setIncludeNoiseDuplicates(bool include) {
    includeNoiseDuplicates_ = include;
    emit includeNoiseDuplicatesChanged();
}

void ExplorerModel::setDuplicateMinSize(std::int64_t bytes) {
    duplicateMinSize_ = bytes;
    emit duplicateMinSizeChanged();
}

void ExplorerModel::setQuery(const QString& query) {
    query_ = query;
    emit queryChanged();
}

void ExplorerModel::setFindKind(std::optional<FileKind> kind) {
    findKind_ = kind;
    emit findFiltersChanged();
}

void ExplorerModel::setFindMinSize(std::int64_t bytes) {
    findMinSize_ = bytes;
    emit findFiltersChanged();
}

void ExplorerModel::setFindWithinDays(std::optional<int> days) {
    findWithinDays_ = days;
    emit findFiltersChanged();
}

void ExplorerModel::setFindInMapFolder(bool only) {
    findInMapFolder_ = only;
    emit findFiltersChanged();
}

void ExplorerModel::setSafeToClear(std::int64_t bytes) {
    safeToClear_ = bytes;
    emit safeToClearChanged();
}

void ExplorerModel::setWeekInsights(std::vector<Insight> insights) {
    weekInsights_ = std::move(insights);
    emit weekInsightsChanged();
}

void ExplorerModel::setRecentChanges(std::vector<FolderChange> changes) {
    recentChanges_ = std::move(changes);
    emit recentChangesChanged();
}

void ExplorerModel::setChangesSince(std::optional<Date> date) {
    changesSince_ = date;
    emit changesSinceChanged();
}

void ExplorerModel::setOldDownloads(std::vector<PickRow> rows) {
    oldDownloads_ = std::move(rows);
    emit oldDownloadsChanged();
}

void ExplorerModel::setMessage(std::optional<QString> message, bool problem) {
    message_ = std::move(message);
    // A problem flag without a message is dropped, and the batch id is reset so a plain message
    // never offers Undo.
    messageIsProblem_ = message_ && problem;
    messageBatchId_ = 0;
    emit messageChanged();
}

void ExplorerModel::setBatchMessage(const QString& text, std::uint64_t batch) {
    message_ = text;
    messageIsProblem_ = false;
    // Tying the message to the batch id lets messageOffersUndo stay true only while this batch is
    // still the last one.
    messageBatchId_ = batch;
    emit messageChanged();
}

namespace {

// Freeing a large index takes milliseconds, and the last reference to a replaced index may
// be dropped anywhere on the main thread (a finished task still holding the index it
// started from); wherever that happens, the freeing itself runs on the pool.
ExplorerModel::Index freedOffMainThread(ExplorerModel::Index index) {
    // An empty index is passed through unwrapped.
    if (!index) return index;
    const DiskIndex* raw = index.get();
    // The returned pointer carries the same raw pointer, but its deleter owns the original shared
    // pointer. When the last copy of the wrapper goes, that original's release is moved elsewhere.
    return ExplorerModel::Index(raw, [keep = std::move(index)](const DiskIndex*) mutable {
        QCoreApplication* application = QCoreApplication::instance();
        // Only on the application's main thread is the release sent to the pool. With no
        // application object, or on a worker thread, it happens in place.
        if (application && QThread::currentThread() == application->thread()) {
            startInBackground([keep = std::move(keep)]() mutable { keep.reset(); });
        } else {
            keep.reset();
        }
    });
}

}  // namespace

void ExplorerModel::setIndex(Index index) {
    index_ = freedOffMainThread(std::move(index));
    // The generation grows for every install, a null index included, so views keyed on it reload
    // even when sizes changed under the same event id.
    ++indexGeneration_;
    emit indexChanged();
}

void ExplorerModel::setIsIndexing(bool indexing) {
    isIndexing_ = indexing;
    emit isIndexingChanged();
}

void ExplorerModel::setIndexStatus(std::optional<QString> status) {
    indexStatus_ = std::move(status);
    emit indexStatusChanged();
}

void ExplorerModel::setMapPath(std::vector<std::string> path) {
    mapPath_ = std::move(path);
    emit mapPathChanged();
}

void ExplorerModel::setOldFiles(std::vector<PickRow> rows) {
    oldFiles_ = std::move(rows);
    emit oldFilesChanged();
}

void ExplorerModel::setDuplicates(std::vector<DuplicateGroup> groups) {
    duplicates_ = std::move(groups);
    emit duplicatesChanged();
}

void ExplorerModel::setDuplicateSelection(std::set<std::string> selection) {
    duplicateSelection_ = std::move(selection);
    emit duplicateSelectionChanged();
}

void ExplorerModel::setResults(std::vector<FolderSize> results) {
    results_ = std::move(results);
    emit resultsChanged();
}

void ExplorerModel::setIsSearching(bool searching) {
    isSearching_ = searching;
    emit isSearchingChanged();
}

void ExplorerModel::setKindTotals(std::unordered_map<FileKind, std::int64_t> totals) {
    kindTotals_ = std::move(totals);
    emit kindTotalsChanged();
}

void ExplorerModel::setQueueItems(std::vector<QueuedItem> items) {
    queue_.items = std::move(items);
    emit queueChanged();
}

void ExplorerModel::setScanProgress(std::int64_t files, std::int64_t bytes) {
    indexedFiles_ = files;
    indexedBytes_ = bytes;
    emit scanProgressChanged();
}

void ExplorerModel::setLastBatch(std::vector<TrashedItem> items, std::optional<QString> text) {
    lastBatch_ = std::move(items);
    lastBatchMessage_ = std::move(text);
    emit lastBatchChanged();
}

// ---- Space map -------------------------------------------------------------------------------

std::vector<FolderSize> ExplorerModel::mapItems() const {
    // Without a map path or an index, the map shows nothing and its size is 0.
    if (mapPath_.empty() || !index_) return {};
    return index_->children(mapPath_.back());
}

std::int64_t ExplorerModel::mapSize() const {
    if (mapPath_.empty() || !index_) return 0;
    return index_->size(mapPath_.back());
}

void ExplorerModel::navigateMap(const std::vector<std::string>& path) {
    // An empty path or the current path adds no history entry. Any new navigation drops the
    // forward stack, as a browser does.
    if (path.empty() || path == mapPath_) return;
    mapHistory_.push_back(mapPath_);
    mapFuture_.clear();
    setMapPath(path);
}

void ExplorerModel::openInMap(const std::string& folder) {
    if (mapPath_.empty()) return;
    // A nested tile or an outer ring opens a folder several levels down: the folders
    // between join the path too, so Up climbs one level at a time. A folder elsewhere
    // in the scope is reached from its root, as Show in Map does.
    std::vector<std::string> path = mapPath_;
    // If the folder cannot be reached from the shown folder, the path restarts from the map's
    // first entry. If it cannot be reached from there either, nothing changes.
    std::optional<std::vector<std::string>> below = foldersBelow(path.back(), folder);
    if (!below) {
        path = {mapPath_.front()};
        below = foldersBelow(path.back(), folder);
        if (!below) return;
    }
    path.insert(path.end(), below->begin(), below->end());
    navigateMap(path);
}

void ExplorerModel::mapUp() {
    // At the root there is no level above. Up goes through navigateMap, so it becomes one step of
    // the Back history.
    if (mapPath_.size() < 2) return;
    navigateMap(std::vector<std::string>(mapPath_.begin(), mapPath_.end() - 1));
}

void ExplorerModel::mapBack() {
    if (mapHistory_.empty()) return;
    // Back and Forward move the current path onto the opposite stack and call setMapPath directly,
    // so the forward stack survives.
    std::vector<std::string> previous = std::move(mapHistory_.back());
    mapHistory_.pop_back();
    mapFuture_.push_back(mapPath_);
    setMapPath(std::move(previous));
}

void ExplorerModel::mapForward() {
    if (mapFuture_.empty()) return;
    std::vector<std::string> next = std::move(mapFuture_.back());
    mapFuture_.pop_back();
    mapHistory_.push_back(mapPath_);
    setMapPath(std::move(next));
}

void ExplorerModel::showInMap(const std::string& item) {
    if (!index_) return;
    // The path is built from the index's root, not from the map's current path, so it works
    // whatever the map shows.
    const std::string& root = index_->rootPath;
    std::vector<std::string> full{root};
    // An item outside the scope shows the root.
    if (const auto below = foldersBelow(root, item)) full.insert(full.end(), below->begin(), below->end());
    navigateMap(full);
    setSection(ExplorerSection::map);
}

// ---- Cleanup list staging ---------------------------------------------------------------------

bool ExplorerModel::canStage(const std::string& url) const {
    const HomePlace place = placeInHome(url, home_);
    // Depth above 1 keeps folders directly in the home folder out: "/home/u/Downloads" is refused,
    // "/home/u/Downloads/a.zip" is allowed.
    return place.inside && place.depth > 1 && !ProtectedPaths::isProtected(url, home_);
}

bool ExplorerModel::stage(const std::string& url, std::int64_t bytes, const QString& source) {
    const QString name = QString::fromStdString(lastPathComponent(url));
    const HomePlace place = placeInHome(url, home_);
    // The checks run in a fixed order: outside the home, then protected, then depth, then
    // duplicates. Only the direct-in-home refusal is flagged as a problem.
    if (!place.inside) {
        setMessage(QStringLiteral("Korvane only cleans inside your home folder; ") + name +
                   QStringLiteral(" is outside it."));
        return false;
    }
    if (ProtectedPaths::isProtected(url, home_)) {
        setMessage(name + QStringLiteral(" is protected (system, cloud-synced or git data) and can't be cleaned."));
        return false;
    }
    if (place.depth > 1) {
        // The queue is edited on a copy and installed through setQueueItems, so queue_ changes
        // only together with queueChanged.
        CleanupQueue next = queue_;
        if (next.add(QueuedItem{url, bytes, source.toStdString()})) {
            setQueueItems(std::move(next.items));
            return true;
        }
        setMessage(name + QStringLiteral(" is already on the cleanup list."));
        return false;
    }
    setMessage(name + QStringLiteral(" sits directly in your home folder, which Korvane never cleans. Clean what's "
                                     "inside it instead."),
               true);
    return false;
}

void ExplorerModel::unstage(const std::string& url) {
    // queueChanged fires even when the url was not on the list.
    CleanupQueue next = queue_;
    next.remove(url);
    setQueueItems(std::move(next.items));
}

void ExplorerModel::clearQueue() {
    setQueueItems({});
}

void ExplorerModel::sendToCompress(const std::vector<std::string>& urls) {
    // The page is shown even when the model takes none of the files. The paths stay bytes:
    // a name that is no UTF-8 must not turn into another file's name.
    compress_->add(urls);
    // The section switches to Compress regardless of how many files the model accepted.
    setSection(ExplorerSection::compress);
}

bool ExplorerModel::hasFullDiskAccess() const {
    return env_.fullDiskAccess();
}

std::string ExplorerModel::removableMediaFolder() {
    // An unset or empty USER skips both per-user media folders; /run/media is tried before /media.
    const char* user = std::getenv("USER");
    const std::string name = user && *user ? user : "";
    if (!name.empty()) {
        for (const std::string base : {"/run/media/", "/media/"}) {
            if (isFolder(base + name)) return base + name;
        }
    }
    return "/mnt";
}

// ---- Old files and old downloads -------------------------------------------------------------

std::vector<PickRow> ExplorerModel::extraOldDownloads() const {
    // Downloads already listed among the old files are left out, matched by url; the rest keep
    // their order.
    std::set<std::string> old;
    for (const auto& row : oldFiles_) old.insert(row.url);
    std::vector<PickRow> extra;
    for (const auto& row : oldDownloads_) {
        if (!old.count(row.url)) extra.push_back(row);
    }
    return extra;
}

std::vector<PickRow> ExplorerModel::selectedOldFiles() const {
    // Old files come first, then the extra downloads, so a download that is also an old file is
    // counted once, by its old-file row.
    std::vector<PickRow> selected;
    for (const auto& row : oldFiles_) {
        if (row.isSelected) selected.push_back(row);
    }
    for (const auto& row : extraOldDownloads()) {
        if (row.isSelected) selected.push_back(row);
    }
    return selected;
}

void ExplorerModel::toggleOldFile(const std::string& url) {
    // Only the first row with the url changes, and the old-files list is searched first. A url in
    // both lists toggles only its old-file row; an unknown url changes nothing and emits no
    // signal.
    for (auto& row : oldFiles_) {
        if (row.url == url) {
            row.isSelected = !row.isSelected;
            emit oldFilesChanged();
            return;
        }
    }
    for (auto& row : oldDownloads_) {
        if (row.url == url) {
            row.isSelected = !row.isSelected;
            emit oldDownloadsChanged();
            return;
        }
    }
}

}  // namespace korvane
