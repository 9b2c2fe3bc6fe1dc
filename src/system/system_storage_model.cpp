/*
 * Runs the System Data page's model on the thread pool in two chained steps: load() publishes the
 * breakdown first, and only its result callback starts a second job that reads the snapshots and
 * the Docker disk together. finishLoad clears the loading flag and replays one reload that an
 * action asked for meanwhile. A successful look with administrator rights is kept in lookedAt_ and
 * merged by showSnapshots into later listings that still report hidden snapshots. thinSnapshots
 * discards it before thinning and, whatever the outcome, measures everything again.
 */
#include "system/system_storage_model.h"

#include <algorithm>

#include "app/settings.h"
#include "index/disk_index.h"
#include "platform/xdg.h"
#include "system/background_qt.h"

namespace korvane {

SystemStorageModel::Sources SystemStorageModel::Sources::system() {
    Sources sources;
    sources.breakdown = [](std::shared_ptr<const DiskIndex> index, const std::string& home) {
        return SystemDataBreakdown::parts(index.get(), home, SystemDataBreakdown::virtualMemoryFiles());
    };
    // Each call builds SnapshotSources::system() anew, so every listing and every look asks the
    // running machine again.
    sources.snapshots = [] { return SystemStorage::snapshotListing(SystemStorage::SnapshotSources::system()); };
    sources.look = [] { return SystemStorage::lookAsAdmin(SystemStorage::SnapshotSources::system()); };
    sources.docker = [](const std::string& home) { return SystemStorage::dockerImage(home); };
    sources.thin = [] { return SystemStorage::thinSnapshots(); };
    return sources;
}

SystemStorageModel::SystemStorageModel(QObject* parent)
    : SystemStorageModel(Sources::system(), Settings::shared(), currentHome(), parent) {}

// The containers switch starts as stored in the settings, false when the key was never written.
SystemStorageModel::SystemStorageModel(Sources sources, Settings& settings, std::string home, QObject* parent)
    : QObject(parent),
      sources_(std::move(sources)),
      settings_(settings),
      home_(std::move(home)),
      includeContainers_(settings.boolValue(QString::fromLatin1(includeContainersKey), false)) {}

// Writes and emits even when the value is unchanged.
void SystemStorageModel::setIncludeContainers(bool include) {
    includeContainers_ = include;
    settings_.setValue(QString::fromLatin1(includeContainersKey), include);
    emit includeContainersChanged();
}

void SystemStorageModel::setHomeIndexSource(std::function<std::shared_ptr<const DiskIndex>()> source) {
    homeIndex_ = std::move(source);
}

void SystemStorageModel::load() {
    if (isLoading_) return;
    isLoading_ = true;
    emit loadingChanged();
    // The index is asked once per load; without a source it is null, and the breakdown walks
    // everything itself.
    std::shared_ptr<const DiskIndex> index = homeIndex_ ? homeIndex_() : nullptr;
    // The breakdown first, so the page shows it while the slower probes still run.
    runInBackground(
        this, [breakdown = sources_.breakdown, index, home = home_] { return breakdown(index, home); },
        [this](std::vector<SystemDataPart> parts) {
            systemData_ = std::move(parts);
            emit systemDataChanged();
            // Started only once the breakdown has arrived, so the two jobs never overlap within
            // one load.
            runInBackground(
                this,
                [snapshots = sources_.snapshots, docker = sources_.docker, home = home_] {
                    return std::make_pair(snapshots(), docker(home));
                },
                [this](std::pair<SnapshotListing, std::optional<FolderSize>> facts) {
                    // Snapshots and Docker are published together under one factsChanged.
                    showSnapshots(std::move(facts.first));
                    docker_ = std::move(facts.second);
                    emit factsChanged();
                    finishLoad();
                });
        });
}

void SystemStorageModel::finishLoad() {
    isLoading_ = false;
    emit loadingChanged();
    emit loaded();
    // An action that ended while this load ran wants facts measured after it.
    if (reloadWanted_) {
        reloadWanted_ = false;
        // isLoading_ is already false here, so this load passes the guard instead of returning at
        // once.
        load();
    }
}

// Admin-found snapshots are merged only while the listing says more are hidden; they are added
// only when no listed snapshot has the same name. Example: listing #1, #2 hidden, lookedAt_ #2, #3
// gives #1, #2, #3 with hidden false. A listing that hides nothing ignores lookedAt_ but keeps it
// for later.
void SystemStorageModel::showSnapshots(SnapshotListing listing) {
    snapshots_ = std::move(listing.snapshots);
    snapshotsHidden_ = listing.hidden;
    if (lookedAt_ && snapshotsHidden_) {
        for (const auto& snapshot : *lookedAt_) {
            if (std::none_of(snapshots_.begin(), snapshots_.end(),
                             [&](const LocalSnapshot& known) { return known.name == snapshot.name; }))
                snapshots_.push_back(snapshot);
        }
        snapshotsHidden_ = false;
    }
}

void SystemStorageModel::lookForSnapshots() {
    if (!sources_.look) return;
    runInBackground(this, sources_.look, [this](SnapshotLook look) {
        // On failure lookedAt_ and the list stay as they were; only the message changes.
        if (look.failure) {
            if (*look.failure == "Cancelled") {
                message_ = QStringLiteral("Cancelled.");
            } else if (look.failure->empty()) {
                message_ = QStringLiteral("Couldn't list the snapshots.");
            } else {
                message_ = QStringLiteral("Couldn't list the snapshots: ") + QString::fromStdString(*look.failure);
            }
            emit messageChanged();
            return;
        }
        lookedAt_ = std::move(look.snapshots);
        // Hidden is forced true so the merge runs on the current list; names already listed are
        // not added twice.
        showSnapshots(SnapshotListing(snapshots_, true));
        emit factsChanged();
    });
}

void SystemStorageModel::thinSnapshots() {
    // Thinning changes the list: what was read with administrator rights is stale.
    lookedAt_.reset();
    runInBackground(this, sources_.thin, [this](ShellResult result) {
        // Any non-zero status, whatever its cause, gives the Terminal hint.
        if (result.status == 0) {
            message_ = QStringLiteral("Snapper thinned the snapshots it could.");
        } else {
            message_ = QStringLiteral("Snapper needs an admin password for this. Run in Terminal: sudo ") +
                       QString::fromUtf8(SystemStorage::thinCommand.data(),
                                         static_cast<qsizetype>(SystemStorage::thinCommand.size()));
        }
        emit messageChanged();
        // A running load would publish facts measured before the thinning, so the reload waits for
        // finishLoad.
        if (isLoading_) {
            reloadWanted_ = true;
        } else {
            load();
        }
    });
}

}  // namespace korvane
