#pragma once

// The Explorer as the tray app sees it until the Explorer's own model takes its place:
// the home folder's saved index, loaded once in the background and accepted only when
// its root is the home folder, stands in for an up-to-date index. It remembers what the
// main model pushes and asks, so the Explorer window can show it and tests can read it.

#include <QObject>

#include <memory>

#include "app/explorer_access.h"

namespace korvane {

class SavedIndexExplorer final : public QObject, public ExplorerAccess {
    Q_OBJECT
public:
    SavedIndexExplorer(std::string home, std::string dataFolder, QObject* parent = nullptr);

    void freshIndex(std::function<void(std::shared_ptr<const DiskIndex>)> done) override;
    void rescanFolders(const std::vector<std::string>& folders) override;
    void refreshIndex() override { ++refreshRequests; }
    void noteOwnChanges(const std::vector<TrashedItem>& items) override {
        ownChanges.insert(ownChanges.end(), items.begin(), items.end());
    }

    void setSafeToClear(std::int64_t bytes) override { safeToClear = bytes; }
    void setOldDownloads(const std::vector<PickRow>& downloads) override { oldDownloads = downloads; }
    void setRecentChanges(const std::vector<FolderChange>& changes) override { recentChanges = changes; }
    void setChangesSince(std::optional<Date> date) override { changesSince = date; }
    void setWeekInsights(const std::vector<Insight>& insights) override { weekInsights = insights; }

    std::vector<DuplicateGroup> duplicates() const override { return duplicateGroups; }
    void forgetDuplicates(const std::set<std::string>& gone) override;

    void installCallbacks(Callbacks installed) override { callbacks = std::move(installed); }
    std::vector<std::string> lastBatchTrashedPaths() const override { return lastBatch; }

    void showFind(const std::string& text) override;
    void showOverview() override { section = "Overview"; }
    void analyze(const ScanScope& scope, const std::string& path) override;
    void flushLiveSoon() override {}

    void setMenuBarStats(bool on) override;
    MonitorModel* monitor() const override { return monitorModel; }
    void backgroundIntervalChanged() override { ++backgroundIntervalChanges; }
    void reloadSystemStorage() override { ++systemReloads; }
    void recordActivity(const AppActivity::Sample&) override { ++activitySamples; }

    QWidget* makeView(QWidget* parent) override;

    // What the main model pushed and asked, for the window and for tests.
    std::int64_t safeToClear = 0;
    std::vector<PickRow> oldDownloads;
    std::vector<FolderChange> recentChanges;
    std::optional<Date> changesSince;
    std::vector<Insight> weekInsights;
    std::vector<DuplicateGroup> duplicateGroups;
    std::vector<std::string> lastBatch;
    std::vector<std::vector<std::string>> rescannedFolders;
    std::vector<TrashedItem> ownChanges;
    int refreshRequests = 0;
    int systemReloads = 0;
    int activitySamples = 0;
    bool menuBarStats = false;
    int backgroundIntervalChanges = 0;
    MonitorModel* monitorModel = nullptr;  // not owned; none unless a caller hands one in
    std::string section;
    std::string query;
    std::optional<ScanScope> scope;
    std::string mapItem;
    Callbacks callbacks;

private:
    std::string home_;
    std::string indexFile_;
    std::shared_ptr<const DiskIndex> index_;
    bool loaded_ = false;
};

}  // namespace korvane
