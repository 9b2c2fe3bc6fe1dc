#pragma once

// The model behind the Explorer's Apps page: the installed
// apps with their sizes and support files, the leftovers of deleted apps with the
// user's selection among them, the last update check and the 24-hour activity of every
// app. Its operations start the engines on the thread pool and apply their results on
// the main thread; a result computed for a state that an uninstall or a move to the
// Trash has since changed is dropped and computed again (a generation count tells).
//
// The explorer model owns the one AppsModel for its whole life. The main model installs
// `onRecord` (freed space goes to the history with the source "App removals") and hands
// it an activity sample every minute through recordActivity(). The explorer model
// installs `onOwnChanges`, so what this model removes reaches the disk index.

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "apps/app_activity.h"
#include "apps/available_update.h"
#include "apps/installed_app.h"
#include "apps/leftover.h"
#include "cleanup/trash.h"
#include "platform/date.h"

namespace korvane {

class AppsModel : public QObject {
    Q_OBJECT
public:
    // The Bool setting that adds ~/.var/app/<id> to an app's support files.
    static constexpr const char* includeContainersKey = "includeContainers";

    // Name, freed bytes, moved-to-Trash flag.
    using RecordCallback = std::function<void(const QString& name, std::int64_t bytes, bool movedToTrash)>;
    // What an uninstall or a move of leftovers took away, once it is over: each item's
    // path and its place in the Trash (empty when a package manager removed it for good).
    using OwnChangesCallback = std::function<void(const std::vector<TrashedItem>& items)>;

    // What the model works on; tests hand it a temporary home and their own pieces.
    struct Options {
        std::string home;                         // default: the current user's home
        std::function<bool()> includeContainers;  // default: the setting above
        TrashOperation trash;                     // default: the standard move to the Trash
        std::string procRoot = "/proc";
    };

    explicit AppsModel(QObject* parent = nullptr);
    explicit AppsModel(Options options, QObject* parent = nullptr);

    const std::vector<InstalledApp>& apps() const { return apps_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& message() const { return message_; }
    void setMessage(const std::optional<QString>& message);

    const std::vector<Leftover>& leftovers() const { return leftovers_; }
    const std::set<std::string>& leftoverSelection() const { return leftoverSelection_; }
    void setLeftoverSelection(std::set<std::string> selection);
    bool isLoadingLeftovers() const { return isLoadingLeftovers_; }

    const std::vector<AvailableUpdate>& updates() const { return updates_; }
    bool isCheckingUpdates() const { return isCheckingUpdates_; }
    bool checkedUpdates() const { return checkedUpdates_; }
    bool isUpdating(const AvailableUpdate& update) const { return updating_.contains(update.id()); }

    const AppActivity::History& activity() const { return activity_; }
    const std::map<std::string, std::vector<std::int32_t>>& pids() const { return pids_; }
    const std::map<std::string, std::vector<std::string>>& openFiles() const { return openFiles_; }
    const std::string& home() const { return options_.home; }
    // The package tools that didn't answer in time during the last inventory and the
    // last update check, each as a sentence ("snap list didn't answer within 10 seconds.").
    std::vector<std::string> noAnswer() const;

    void setOnRecord(RecordCallback callback) { onRecord_ = std::move(callback); }
    void setOnOwnChanges(OwnChangesCallback callback) { onOwnChanges_ = std::move(callback); }

    // What loads, searches and checks publish, set at once: for the pictures of the pages
    // and for view tests that need a state no engine run gives on demand.
    struct State {
        std::vector<InstalledApp> apps;
        bool isLoading = false;
        std::vector<Leftover> leftovers;
        std::set<std::string> leftoverSelection;
        bool isLoadingLeftovers = false;
        std::vector<AvailableUpdate> updates;
        bool isCheckingUpdates = false;
        bool checkedUpdates = false;
        std::map<std::string, std::vector<std::string>> openFiles;
        std::optional<QString> message;
        std::vector<std::string> noAnswer;
    };
    void setState(State state);

    // Refreshes the app list (a second call while one runs does nothing).
    void load();
    // Refreshes the leftovers and clears the selection.
    void loadLeftovers();
    // Moves the selected leftovers to the Trash.
    void trashSelectedLeftovers();
    // Refreshes the updates, loading the apps first when the list is empty.
    void checkUpdates();
    // Runs the update's own source to apply it.
    void applyUpdate(const AvailableUpdate& update);
    // Removes the app with its support files (refused while it runs).
    void uninstall(const InstalledApp& app);
    // Folds one activity sample (keyed by app name) into the history and keeps the pids.
    void recordActivity(const std::map<std::string, AppActivity::Usage>& usage,
                        const std::map<std::string, std::set<std::string>>& hosts,
                        const std::map<std::string, std::vector<std::int32_t>>& pids, Date at = Date::now());
    // Looks up the open files of the app's processes of the latest sample.
    void loadOpenFiles(const std::string& name);

signals:
    void appsChanged();
    void loadingChanged();
    void messageChanged();
    void leftoversChanged();
    void leftoverSelectionChanged();
    void loadingLeftoversChanged();
    void updatesChanged();  // updates, isCheckingUpdates, checkedUpdates or the updating rows
    void activityChanged();
    void openFilesChanged();
    void noAnswerChanged();
    // An uninstall, a move of leftovers or an update finished (after its message is set).
    void actionFinished();

private:
    void startInventory();
    void startLeftoverSearch();
    void startUpdateCheck();

    Options options_;
    RecordCallback onRecord_;
    OwnChangesCallback onOwnChanges_;
    std::vector<InstalledApp> apps_;
    bool isLoading_ = false;
    std::optional<QString> message_;
    std::vector<Leftover> leftovers_;
    std::set<std::string> leftoverSelection_;
    bool isLoadingLeftovers_ = false;
    std::vector<AvailableUpdate> updates_;
    bool isCheckingUpdates_ = false;
    bool checkedUpdates_ = false;
    bool checkAfterLoad_ = false;
    std::set<std::string> updating_;
    std::vector<std::string> inventoryNoAnswer_;
    std::vector<std::string> updatesNoAnswer_;
    AppActivity::History activity_{86'400};
    std::map<std::string, std::vector<std::int32_t>> pids_;
    std::map<std::string, std::vector<std::string>> openFiles_;
    // Raised whenever an action changes what is installed or on disk; a list computed
    // under an older value is stale.
    std::uint64_t appsGeneration_ = 0;
    std::uint64_t leftoversGeneration_ = 0;
};

}  // namespace korvane
