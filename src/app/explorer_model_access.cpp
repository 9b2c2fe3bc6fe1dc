/*
 * Adapts the Explorer's model to the ExplorerAccess interface that the main model talks to. Most
 * methods forward straight to the owned model. The others turn the std::string callbacks into the
 * QString ones that the model and its page models take, or chain section, scope and index steps
 * for links and the file-manager action. A refresh asked for while the model is indexing is held
 * in refreshWaits_ and replayed once indexing ends, through a connection made in the constructor
 * and cut in the destructor.
 */
#include "app/explorer_model_access.h"

#include "app/settings.h"
#include "apps/apps_model.h"
#include "compress/compress_model.h"
#include "explorer_window/explorer_view.h"
#include "system/monitor_model.h"
#include "system/system_storage_model.h"

#include <QLabel>
#include <QTimer>

namespace korvane {

ExplorerModelAccess::ExplorerModelAccess(std::unique_ptr<ExplorerModel> model) : model_(std::move(model)) {
    ExplorerModel* explorer = model_.get();
    // The lambda captures this, and its context object is the model that this object owns.
    indexingEnds_ = QObject::connect(explorer, &ExplorerModel::isIndexingChanged, explorer, [this, explorer] {
        if (!refreshWaits_ || explorer->isIndexing()) return;
        // Not at once: the job that just ended installs its index right after saying so.
        QTimer::singleShot(0, explorer, [this] { refreshWhenIdle(); });
    });
}

ExplorerModelAccess::~ExplorerModelAccess() {
    // model_ is destroyed only after this body runs, so without this disconnect a signal sent
    // while it is destroyed could reach a lambda holding a destroyed this.
    QObject::disconnect(indexingEnds_);
}

void ExplorerModelAccess::freshIndex(std::function<void(std::shared_ptr<const DiskIndex>)> done) {
    model_->freshIndex(std::move(done));
}

void ExplorerModelAccess::rescanFolders(const std::vector<std::string>& folders) {
    model_->rescanFolders(folders);
}

void ExplorerModelAccess::refreshIndex() {
    // While a job runs the request is only remembered, so several requests during one job become a
    // single refresh after it.
    if (model_->isIndexing()) {
        refreshWaits_ = true;
        return;
    }
    model_->refreshIndex();
}

void ExplorerModelAccess::noteOwnChanges(const std::vector<TrashedItem>& items) {
    model_->noteOwnChanges(items);
}

void ExplorerModelAccess::refreshWhenIdle() {
    // Returns at once when nothing waits, for example when a second queued call finds that the
    // first one already refreshed.
    if (!refreshWaits_) return;
    refreshWaits_ = false;
    // A job started after the request reads what the request was about: it is enough.
    if (!model_->isIndexing()) model_->refreshIndex();
}

void ExplorerModelAccess::setSafeToClear(std::int64_t bytes) {
    model_->setSafeToClear(bytes);
}

void ExplorerModelAccess::setOldDownloads(const std::vector<PickRow>& downloads) {
    model_->setOldDownloads(downloads);
}

void ExplorerModelAccess::setRecentChanges(const std::vector<FolderChange>& changes) {
    model_->setRecentChanges(changes);
}

void ExplorerModelAccess::setChangesSince(std::optional<Date> date) {
    model_->setChangesSince(date);
}

void ExplorerModelAccess::setWeekInsights(const std::vector<Insight>& insights) {
    model_->setWeekInsights(insights);
}

std::vector<DuplicateGroup> ExplorerModelAccess::duplicates() const {
    return model_->duplicates();
}

void ExplorerModelAccess::forgetDuplicates(const std::set<std::string>& gone) {
    model_->forgetDuplicates(gone);
}

void ExplorerModelAccess::installCallbacks(Callbacks callbacks) {
    // A missing callback clears the model's own, so each install replaces everything installed
    // before, the empty ones included.
    if (auto record = std::move(callbacks.onRecord)) {
        model_->onRecord = [record = std::move(record)](const QString& name, std::int64_t bytes, bool movedToTrash) {
            return record(name.toStdString(), bytes, movedToTrash);
        };
    } else {
        model_->onRecord = nullptr;
    }
    model_->onUndoRecord = std::move(callbacks.onUndoRecord);
    if (auto scan = std::move(callbacks.onScan)) {
        model_->onScan = [scan = std::move(scan)](const QString& name, std::int64_t bytes) {
            scan(name.toStdString(), bytes);
        };
    } else {
        model_->onScan = nullptr;
    }
    if (auto upToDate = std::move(callbacks.onHomeUpToDate)) {
        model_->onUpToDate = [model = model_.get(), upToDate = std::move(upToDate)] {
            // Reported only while the Explorer is on the home scope and holds an index; on any
            // other scope the up-to-date signal goes nowhere.
            if (model->scope().kind == ScanScope::Kind::home && model->index()) upToDate(model->index());
        };
    } else {
        model_->onUpToDate = nullptr;
    }
    // The page models write their own history records: uninstalls, System Data cleans and
    // compression runs each under their own source.
    auto page = [](ExplorerAccess::PageRecordCallback record) {
        return [record = std::move(record)](const QString& name, std::int64_t bytes, bool movedToTrash) {
            // An empty page callback still installs a wrapper, one that does nothing, whereas the
            // three callbacks above are set to null.
            if (record) record(name.toStdString(), bytes, movedToTrash);
        };
    };
    model_->apps().setOnRecord(page(std::move(callbacks.appsRecord)));
    model_->system().onRecord = page(std::move(callbacks.systemRecord));
    model_->compress().onRecord = page(std::move(callbacks.compressionRecord));
}

std::vector<std::string> ExplorerModelAccess::lastBatchTrashedPaths() const {
    std::vector<std::string> paths;
    // Only each item's Trash-side path is kept, in the batch's order.
    for (const TrashedItem& item : model_->lastBatch()) paths.push_back(item.trashed);
    return paths;
}

void ExplorerModelAccess::showFind(const std::string& text) {
    // The query is set first, then the search section is shown.
    model_->setQuery(QString::fromStdString(text));
    model_->setSection(ExplorerSection::search);
}

void ExplorerModelAccess::showOverview() {
    model_->setSection(ExplorerSection::overview);
}

void ExplorerModelAccess::analyze(const ScanScope& scope, const std::string& path) {
    // The section changes at once. The item is shown only after the scope switch completes and
    // that scope's index is brought up to date, each step reached through a callback; path is
    // captured by value because it must outlive this call.
    model_->setSection(ExplorerSection::map);
    ExplorerModel* model = model_.get();
    model->setScope(scope, [model, path] {
        model->freshIndexForScope([model, path](const ExplorerModel::Index&) { model->showInMap(path); });
    });
}

void ExplorerModelAccess::flushLiveSoon() {
    model_->flushLiveSoon();
}

void ExplorerModelAccess::setMenuBarStats(bool on) {
    model_->monitor().setMenuBarStats(on);
}

void ExplorerModelAccess::reloadSystemStorage() {
    model_->system().load();
}

void ExplorerModelAccess::recordActivity(const AppActivity::Sample& sample) {
    model_->apps().recordActivity(sample.usage, sample.hosts, sample.pids);
}

QWidget* ExplorerModelAccess::makeView(QWidget* parent) {
    // Only a host without a window of its own asks for this; the window is the view.
    auto* view = new ExplorerView(*model_, Settings::shared(), parent);
    // Qt::Widget turns the view from a top-level window into a child widget of the host.
    view->setWindowFlags(Qt::Widget);
    return view;
}

QMainWindow* ExplorerModelAccess::makeWindow(Settings& settings) {
    // Created without a parent, so it is a top-level window of its own.
    return new ExplorerView(*model_, settings);
}

}  // namespace korvane
