#pragma once

// What the main model asks of the Explorer's model: an up-to-date home index for its
// rescans, re-reading folders after a clean, the values it pushes across (safe-to-clear
// bytes, old downloads, folder changes, weekly insights), the duplicate groups a free-up
// plan draws from, the record callbacks through which Explorer pages write history, and
// the requests of links and the file-manager action. The main model owns exactly one.

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/category_row.h"
#include "apps/app_activity.h"
#include "cleanup/insights.h"
#include "cleanup/trash.h"
#include "cleanup/trends.h"
#include "explorer/scan_scope.h"
#include "index/disk_index.h"
#include "index/duplicate_group.h"
#include "platform/date.h"

class QMainWindow;
class QWidget;

namespace korvane {

class MonitorModel;
class Settings;

class ExplorerAccess {
public:
    // name, bytes, moved-to-Trash flag; the Explorer's own callback returns the record's date.
    using RecordCallback = std::function<std::optional<Date>(const std::string&, std::int64_t, bool)>;
    using PageRecordCallback = std::function<void(const std::string&, std::int64_t, bool)>;

    struct Callbacks {
        RecordCallback onRecord;
        std::function<void(Date)> onUndoRecord;
        std::function<void(const std::string&, std::int64_t)> onScan;
        // The home folder's index after a full scan or a catch-up of the Explorer (also
        // the catch-up after its own moves to the Trash, undos and archiving).
        std::function<void(std::shared_ptr<const DiskIndex>)> onHomeUpToDate;
        PageRecordCallback appsRecord;
        PageRecordCallback systemRecord;
        PageRecordCallback compressionRecord;
    };

    virtual ~ExplorerAccess() = default;

    // The home index brought up to date, or none when the Explorer is on another scope
    // or has no index. Called back on the main thread.
    virtual void freshIndex(std::function<void(std::shared_ptr<const DiskIndex>)> done) = 0;
    virtual void rescanFolders(const std::vector<std::string>& folders) = 0;
    virtual void refreshIndex() = 0;
    // What a clean, an undo or a plan removed or put back: each item's place (a file
    // stands for its folder) and, for a move to or from the Trash, the Trash's side. The
    // next catch-up reads them, also where no watch sees them (past the watch limit).
    virtual void noteOwnChanges(const std::vector<TrashedItem>& items) = 0;

    virtual void setSafeToClear(std::int64_t bytes) = 0;
    virtual void setOldDownloads(const std::vector<PickRow>& downloads) = 0;
    virtual void setRecentChanges(const std::vector<FolderChange>& changes) = 0;
    virtual void setChangesSince(std::optional<Date> date) = 0;
    virtual void setWeekInsights(const std::vector<Insight>& insights) = 0;

    virtual std::vector<DuplicateGroup> duplicates() const = 0;
    virtual void forgetDuplicates(const std::set<std::string>& gone) = 0;

    // Each call replaces what was installed before.
    virtual void installCallbacks(Callbacks callbacks) = 0;
    // The Trash-side paths of the Explorer's last Trash batch, in order.
    virtual std::vector<std::string> lastBatchTrashedPaths() const = 0;

    // Link requests: the Find page with a query, the Overview page.
    virtual void showFind(const std::string& text) = 0;
    virtual void showOverview() = 0;
    // The file-manager action: switch to the scope, bring its index up to date, then show
    // the item in the space map.
    virtual void analyze(const ScanScope& scope, const std::string& path) = 0;
    // Pending live changes are applied soon (the window is being shown).
    virtual void flushLiveSoon() = 0;

    virtual void setMenuBarStats(bool on) = 0;
    virtual void reloadSystemStorage() = 0;
    // The live sampler behind the popover's stats strip and the tray label; none when the
    // Explorer has no monitor.
    virtual MonitorModel* monitor() const { return nullptr; }
    // "backgroundUpdateInterval" changed in the settings.
    virtual void backgroundIntervalChanged() {}
    // One per-app activity sample, taken by the main model's minute tick.
    virtual void recordActivity(const AppActivity::Sample& sample) = 0;

    // The Explorer window's content over this model.
    virtual QWidget* makeView(QWidget* parent) = 0;
    // The whole Explorer window (it keeps its own frame and deletes itself when closed),
    // or none when this model only has a content view for the host's plain window.
    virtual QMainWindow* makeWindow(Settings&) { return nullptr; }
};

}  // namespace korvane
