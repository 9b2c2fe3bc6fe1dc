#pragma once

// The main model's view of the Explorer, over the real ExplorerModel: the index it keeps
// live, the values the main model pushes across, the record callbacks of the Explorer and
// of its page models, and the link and file-manager requests. It owns the ExplorerModel.
//
// The main model asks for a catch-up after it changed files. A catch-up or scan already
// running then took its event id before the change and may miss it; the Explorer ignores
// a request while one runs, so this side asks again once it has ended.

#include <QObject>

#include <memory>

#include "app/explorer_access.h"
#include "explorer/explorer_model.h"

namespace korvane {

class ExplorerModelAccess final : public ExplorerAccess {
public:
    explicit ExplorerModelAccess(std::unique_ptr<ExplorerModel> model);
    ~ExplorerModelAccess() override;

    ExplorerModel& model() const { return *model_; }

    void freshIndex(std::function<void(std::shared_ptr<const DiskIndex>)> done) override;
    void rescanFolders(const std::vector<std::string>& folders) override;
    void refreshIndex() override;
    void noteOwnChanges(const std::vector<TrashedItem>& items) override;

    void setSafeToClear(std::int64_t bytes) override;
    void setOldDownloads(const std::vector<PickRow>& downloads) override;
    void setRecentChanges(const std::vector<FolderChange>& changes) override;
    void setChangesSince(std::optional<Date> date) override;
    void setWeekInsights(const std::vector<Insight>& insights) override;

    std::vector<DuplicateGroup> duplicates() const override;
    void forgetDuplicates(const std::set<std::string>& gone) override;

    void installCallbacks(Callbacks callbacks) override;
    void recordActivity(const AppActivity::Sample& sample) override;
    std::vector<std::string> lastBatchTrashedPaths() const override;

    void showFind(const std::string& text) override;
    void showOverview() override;
    void analyze(const ScanScope& scope, const std::string& path) override;
    void flushLiveSoon() override;

    void setMenuBarStats(bool on) override;
    void reloadSystemStorage() override;
    MonitorModel* monitor() const override { return &model_->monitor(); }
    void backgroundIntervalChanged() override { model_->backgroundIntervalChanged(); }

    QWidget* makeView(QWidget* parent) override;
    QMainWindow* makeWindow(Settings& settings) override;

private:
    void refreshWhenIdle();

    std::unique_ptr<ExplorerModel> model_;
    QMetaObject::Connection indexingEnds_;
    bool refreshWaits_ = false;
};

}  // namespace korvane
