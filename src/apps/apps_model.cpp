/*
 * Backs the Apps page: each operation copies what it needs from the model, runs its engine through
 * runInBackground and applies the result in the completion lambda, where the model's fields are
 * changed and their signals emitted. The inventory and the leftover search each carry a generation
 * counter; uninstalls, updates and moves of leftovers raise those counters, so a list computed
 * before such an action is thrown away and computed again. Busy flags (isLoading_,
 * isLoadingLeftovers_, isCheckingUpdates_, updating_) turn away repeated requests. Results leave
 * through the message, the onRecord_ and onOwnChanges_ callbacks and actionFinished.
 */
#include "apps/apps_model.h"

#include <sys/stat.h>

#include <algorithm>

#include "app/settings.h"
#include "apps/app_inventory.h"
#include "apps/app_uninstaller.h"
#include "apps/leftovers.h"
#include "apps/updates.h"
#include "cleanup/byte_format.h"
#include "cleanup/clean_category.h"
#include "cleanup/cleaner.h"
#include "cleanup/path_guard.h"
#include "platform/xdg.h"
#include "system/background_qt.h"
#include "ui/byte_text.h"

namespace korvane {

namespace {

// lstat does not follow links, so a dangling symlink still counts as present.
bool pathExists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Callers pass only a non-empty list; the message joins at most the first two errors with "; ".
QString firstTwo(const std::vector<std::string>& errors) {
    QString text = QString::fromStdString(errors.front());
    if (errors.size() > 1) text += QStringLiteral("; ") + QString::fromStdString(errors[1]);
    return text;
}

}  // namespace

AppsModel::AppsModel(QObject* parent) : AppsModel(Options{}, parent) {}

// Empty or unset options get their defaults here. includeContainers becomes a function, so the
// setting is read afresh each time an inventory starts.
AppsModel::AppsModel(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
    if (options_.home.empty()) options_.home = currentHome();
    if (!options_.includeContainers) {
        options_.includeContainers = [] {
            return Settings::shared().boolValue(QString::fromLatin1(includeContainersKey), false);
        };
    }
    if (!options_.trash) options_.trash = TrashUndo::moveToTrash;
}

void AppsModel::setMessage(const std::optional<QString>& message) {
    // Signals only on a real change, so setting the same message twice emits once.
    if (message_ == message) return;
    message_ = message;
    emit messageChanged();
}

void AppsModel::setLeftoverSelection(std::set<std::string> selection) {
    if (selection == leftoverSelection_) return;
    leftoverSelection_ = std::move(selection);
    emit leftoverSelectionChanged();
}

// Replaces everything a view shows in one step and emits every signal. The update tool notes are
// cleared, and noAnswer() then reports only the given inventory notes.
void AppsModel::setState(State state) {
    apps_ = std::move(state.apps);
    isLoading_ = state.isLoading;
    leftovers_ = std::move(state.leftovers);
    leftoverSelection_ = std::move(state.leftoverSelection);
    isLoadingLeftovers_ = state.isLoadingLeftovers;
    updates_ = std::move(state.updates);
    isCheckingUpdates_ = state.isCheckingUpdates;
    checkedUpdates_ = state.checkedUpdates;
    openFiles_ = std::move(state.openFiles);
    message_ = std::move(state.message);
    inventoryNoAnswer_ = std::move(state.noAnswer);
    updatesNoAnswer_.clear();
    emit appsChanged();
    emit noAnswerChanged();
    emit loadingChanged();
    emit leftoversChanged();
    emit leftoverSelectionChanged();
    emit loadingLeftoversChanged();
    emit updatesChanged();
    emit openFilesChanged();
    emit messageChanged();
}

std::vector<std::string> AppsModel::noAnswer() const {
    // Inventory notes come first, then each update note not already present, so a tool that failed
    // in both runs is listed once.
    std::vector<std::string> all = inventoryNoAnswer_;
    for (const auto& note : updatesNoAnswer_) {
        if (std::find(all.begin(), all.end(), note) == all.end()) all.push_back(note);
    }
    return all;
}

void AppsModel::load() {
    // isLoading_ stays true across any restarts in startInventory, so a second load() during that
    // time is ignored.
    if (isLoading_) return;
    isLoading_ = true;
    emit loadingChanged();
    startInventory();
}

void AppsModel::startInventory() {
    const std::string home = options_.home;
    // The setting and the generation are read on the main thread before the work starts; the
    // worker only sees these copies.
    const bool includeContainers = options_.includeContainers();
    const std::uint64_t generation = appsGeneration_;
    struct Inventory {
        std::vector<InstalledApp> apps;
        std::vector<std::string> noAnswer;
    };
    runInBackground(
        this,
        [home, includeContainers] {
            Inventory inventory;
            // Whatever goes wrong in there, the page must stop saying it is measuring.
            try {
                inventory.apps = AppInventory::apps(AppInventory::defaultFolders(home), home, includeContainers,
                                                    "/var/lib/snapd/snaps", &inventory.noAnswer);
            } catch (const std::exception& error) {
                inventory.apps.clear();
                inventory.noAnswer = {std::string("The app list couldn't be made: ") + error.what()};
            }
            return inventory;
        },
        [this, generation](Inventory inventory) {
            // An uninstall finished while this list was made: it may still hold the app.
            if (generation != appsGeneration_) {
                // Starting over keeps isLoading_ set and leaves apps_ as it was until a list built
                // under the current generation arrives.
                startInventory();
                return;
            }
            apps_ = std::move(inventory.apps);
            inventoryNoAnswer_ = std::move(inventory.noAnswer);
            emit noAnswerChanged();
            emit appsChanged();
            isLoading_ = false;
            emit loadingChanged();
            // checkUpdates found no apps and asked for a load first; the check runs only once this
            // list is in place.
            if (checkAfterLoad_) {
                checkAfterLoad_ = false;
                startUpdateCheck();
            }
        });
}

void AppsModel::loadLeftovers() {
    // Like load(), a second request while a search runs is ignored; the completion lambda clears
    // the flag.
    if (isLoadingLeftovers_) return;
    isLoadingLeftovers_ = true;
    emit loadingLeftoversChanged();
    startLeftoverSearch();
}

void AppsModel::startLeftoverSearch() {
    const std::string home = options_.home;
    const std::uint64_t generation = leftoversGeneration_;
    runInBackground(
        this, [home] { return Leftovers::orphans(home, Leftovers::installedBundleIDs(home)); },
        [this, generation](std::vector<Leftover> list) {
            // A move of leftovers finished during this search, so paths in this list may already
            // be gone; the search runs again.
            if (generation != leftoversGeneration_) {
                startLeftoverSearch();
                return;
            }
            leftovers_ = std::move(list);
            emit leftoversChanged();
            setLeftoverSelection({});
            isLoadingLeftovers_ = false;
            emit loadingLeftoversChanged();
        });
}

void AppsModel::trashSelectedLeftovers() {
    std::vector<std::string> picked;
    for (const auto& leftover : leftovers_) {
        // Only selected paths that are still listed are moved, in list order. A selected path that
        // a newer search dropped is skipped.
        if (leftoverSelection_.contains(leftover.url)) picked.push_back(leftover.url);
    }
    if (picked.empty()) return;
    CleanCategory category;
    category.id = "leftovers";
    category.name = "Leftovers of deleted apps";
    category.paths = picked;
    category.isPickList = true;
    category.removesItems = true;
    const std::string home = options_.home;
    const TrashOperation trash = options_.trash;
    runInBackground(
        this,
        [home, trash, category, picked] {
            // The guard is built from the home and the picked paths, and the cleaner moves exactly
            // those paths.
            Cleaner cleaner(PathGuard(home, picked), trash);
            return cleaner.clean(category, CleanMode::moveToTrash, picked);
        },
        [this, count = picked.size()](const CleanResult& result) {
            // Any leftover search still running was started before this move and will redo itself.
            ++leftoversGeneration_;
            if (!result.errors.empty()) {
                setMessage(firstTwo(result.errors));
            } else {
                setMessage(QStringLiteral("Moved %1 (%2) to the Trash.")
                               .arg(countedText(static_cast<std::int64_t>(count), "leftover"),
                                    sizeText(result.freedBytes)));
            }
            if (result.freedBytes > 0 && onRecord_)
                onRecord_(QStringLiteral("Leftovers of deleted apps"), result.freedBytes, true);
            if (!result.trashed.empty() && onOwnChanges_) onOwnChanges_(result.trashed);
            // Drops every leftover whose path no longer exists, whether this move took it or not.
            // Ones that failed to move stay listed.
            std::erase_if(leftovers_, [](const Leftover& leftover) { return !pathExists(leftover.url); });
            emit leftoversChanged();
            setLeftoverSelection({});
            emit actionFinished();
        });
}

void AppsModel::checkUpdates() {
    if (isCheckingUpdates_) return;
    isCheckingUpdates_ = true;
    emit updatesChanged();
    // With no app list there is nothing to check. Loading first and setting checkAfterLoad_ makes
    // the inventory's completion start the check.
    if (apps_.empty() && !isLoading_) {
        checkAfterLoad_ = true;
        load();
        return;
    }
    startUpdateCheck();
}

void AppsModel::startUpdateCheck() {
    struct Check {
        std::vector<AvailableUpdate> updates;
        std::vector<std::string> noAnswer;
    };
    runInBackground(
        this,
        [apps = apps_] {
            Check check;
            try {
                check.updates = Updates::check(apps, &check.noAnswer);
            } catch (const std::exception& error) {
                // On a throw the update list stays empty. The check is still marked done, so the
                // page shows the failure note instead of results.
                check.noAnswer = {std::string("The update check failed: ") + error.what()};
            }
            return check;
        },
        [this](Check check) {
            updatesNoAnswer_ = std::move(check.noAnswer);
            emit noAnswerChanged();
            std::vector<AvailableUpdate> list = std::move(check.updates);
            updates_ = std::move(list);
            checkedUpdates_ = true;
            isCheckingUpdates_ = false;
            emit updatesChanged();
        });
}

void AppsModel::applyUpdate(const AvailableUpdate& update) {
    // insert reports false when the id is already present, so a second apply of the same update
    // while one runs is ignored.
    if (!updating_.insert(update.id()).second) return;
    emit updatesChanged();
    runInBackground(
        this, [update] { return Updates::apply(update); },
        [this, update](const std::optional<std::string>& failure) {
            updating_.erase(update.id());
            if (failure) {
                setMessage(QString::fromStdString(*failure));
            } else {
                // The app's installed state changed, so an inventory still in flight is redone.
                ++appsGeneration_;
                std::erase(updates_, update);
                setMessage(QString::fromStdString(update.name) + QStringLiteral(" was updated."));
            }
            emit updatesChanged();
            emit actionFinished();
        });
}

void AppsModel::uninstall(const InstalledApp& app) {
    // running with a non-empty noAnswer means isRunning could not get an answer from flatpak ps.
    // In that case the app may be running and is left alone.
    struct Outcome {
        bool running = false;
        std::string noAnswer;
        CleanResult result;
        bool bundleGone = false;
    };
    const std::string home = options_.home;
    const std::string procRoot = options_.procRoot;
    const TrashOperation trash = options_.trash;
    runInBackground(
        this,
        [app, home, procRoot, trash] {
            Outcome outcome;
            // The check runs on the worker right before removal, so a program started after the
            // user confirmed still stops the uninstall.
            if (AppUninstaller::isRunning(app, procRoot, &outcome.noAnswer)) {
                outcome.running = true;
                return outcome;
            }
            outcome.result = AppUninstaller::uninstall(app, home, trash);
            // Success is judged by whether the bundle path is still on disk, not by the error
            // list. A package tool can report errors while the app is gone anyway.
            outcome.bundleGone = !pathExists(app.bundle);
            return outcome;
        },
        [this, app](const Outcome& outcome) {
            const QString name = QString::fromStdString(app.name);
            if (outcome.running && !outcome.noAnswer.empty()) {
                setMessage(QStringLiteral("Couldn't tell whether %1 is running, so it was left alone: %2")
                               .arg(name, QString::fromStdString(outcome.noAnswer)));
                emit actionFinished();
                return;
            }
            if (outcome.running) {
                setMessage(QStringLiteral("Quit %1 first, then uninstall it.").arg(name));
                emit actionFinished();
                return;
            }
            const CleanResult& result = outcome.result;
            // A package manager removes for good; only AppImages and local entries go to the Trash.
            const bool viaTrash = app.origin == AppOrigin::appImage || app.origin == AppOrigin::local;
            if (outcome.bundleGone) {
                ++appsGeneration_;
                ++leftoversGeneration_;
                // Every listed entry with the same bundle path is removed, not only the one that
                // was passed in.
                std::erase_if(apps_, [&](const InstalledApp& other) { return other.bundle == app.bundle; });
                emit appsChanged();
                if (result.freedBytes > 0 && onRecord_)
                    onRecord_(QStringLiteral("Uninstalled ") + name, result.freedBytes, viaTrash);
            }
            std::vector<TrashedItem> changed = result.trashed;
            // A package manager's removal leaves no place in the Trash; the bundle's folder
            // changed all the same.
            const bool bundleTrashed =
                std::ranges::any_of(changed, [&](const TrashedItem& item) { return item.original == app.bundle; });
            // A package manager's removal has no Trash location; the bundle is added with an empty
            // one so onOwnChanges_ still hears that its path changed.
            if (outcome.bundleGone && !bundleTrashed) changed.push_back({app.bundle, {}});
            if (!changed.empty() && onOwnChanges_) onOwnChanges_(changed);
            const QString done = viaTrash ? QStringLiteral(" moved to the Trash") : QStringLiteral(" removed");
            // Three outcomes: no errors gives "X removed (12 MB)."; errors with the bundle still
            // there shows only the errors; errors after the bundle went gives "X removed, but some
            // of its files were kept: …".
            if (result.errors.empty()) {
                setMessage(name + done + QStringLiteral(" (%1).").arg(sizeText(result.freedBytes)));
            } else if (!outcome.bundleGone) {
                setMessage(firstTwo(result.errors));
            } else {
                setMessage(name + done + QStringLiteral(", but some of its files were kept: ") +
                           firstTwo(result.errors));
            }
            emit actionFinished();
        });
}

void AppsModel::recordActivity(const std::map<std::string, AppActivity::Usage>& usage,
                               const std::map<std::string, std::set<std::string>>& hosts,
                               const std::map<std::string, std::vector<std::int32_t>>& pids, Date at) {
    // The hosts and usage go into the rolling history. The pids replace the previous sample's, and
    // loadOpenFiles reads them.
    activity_.record(usage, hosts, at);
    pids_ = pids;
    emit activityChanged();
}

void AppsModel::loadOpenFiles(const std::string& name) {
    std::vector<std::int32_t> pids;
    // An app missing from the latest sample is looked up with no pids.
    if (auto found = pids_.find(name); found != pids_.end()) pids = found->second;
    const std::string procRoot = options_.procRoot;
    runInBackground(
        this, [pids, procRoot] { return AppActivity::openFiles(pids, procRoot); },
        [this, name](std::vector<std::string> files) {
            // Each app's list is stored under its name and replaces any earlier lookup for that
            // name.
            openFiles_[name] = std::move(files);
            emit openFilesChanged();
        });
}

}  // namespace korvane
