// Live updates: the watcher of the index's root reports changed folders, the model
// gathers them and from time to time hands them to an incremental update in the
// background. The new index replaces the old one only while that is still current.

#include "cleanup/path_display.h"
#include "explorer/explorer_model.h"
#include "explorer/explorer_model_tasks.h"
#include "index/file_changes.h"
#include "index/file_watcher.h"
#include "platform/concurrent_loop.h"
#include "platform/inotify_tree.h"

namespace korvane {

void ExplorerModel::startWatching(const std::string& root) {
    if (watcher_) return;
    const std::uint64_t generation = ++watcherGeneration_;
    QPointer<ExplorerModel> self(this);
    auto handler = [self, generation](const FileChangeSet& changes, std::uint64_t eventID) {
        onMainThread(self, [changes, eventID, generation](ExplorerModel& model) {
            if (generation == model.watcherGeneration_) model.queueLive(changes, eventID);
        });
    };
    watcher_ = std::make_shared<FileWatcher>(std::vector<std::string>{root}, env_.watcherLatency, handler);
    watcher_->setWatchLimit(env_.watchLimit);
    watcher_->onWatchLimit([self, generation, root] {
        onMainThread(self, [generation, root](ExplorerModel& model) {
            if (generation != model.watcherGeneration_) return;
            model.startOutOfViewTimer();
            model.noticeWatchLimit(root);
        });
    });
    // Putting a large tree in view takes a walk of its folders: never on the main thread.
    startInBackground([watcher = watcher_] { watcher->start(); });
}

void ExplorerModel::noticeWatchLimit(const std::string& root) {
    // Said once: another full scan would meet the same limit, and the folders past it are
    // walked at each Rescan and in the background.
    if (watchLimitNoticed_) return;
    watchLimitNoticed_ = true;
    // The limit counts the watches of all the user's programs, so it says nothing of how
    // many folders this tree holds.
    std::optional<long long> limit = inotifyWatchLimit();
    const auto own = static_cast<long long>(env_.watchLimit);
    if (own > 0 && (!limit || own < *limit)) limit = own;
    setMessage(
        QStringLiteral("Live updates cover only part of ") + QString::fromStdString(PathDisplay::tilde(root, home_)) +
            QStringLiteral(": the system's limit of file watches") +
            (limit ? QStringLiteral(" (") + QString::number(*limit) + QStringLiteral(")") : QString()) +
            QStringLiteral(" was reached. The rest is brought up to date at each Rescan and every few minutes; raising "
                           "fs.inotify.max_user_watches puts all of it in view."),
        true);
}

void ExplorerModel::startOutOfViewTimer() {
    if (outOfViewTimer_) return;
    outOfViewTimer_ = new QTimer(this);
    outOfViewTimer_->setInterval(std::chrono::milliseconds(static_cast<long long>(env_.outOfViewInterval * 1000)));
    connect(outOfViewTimer_, &QTimer::timeout, this, [this] {
        // Whoever asked for no updates while the window is away gets none from here either.
        if (!env_.windowOnScreen() && backgroundInterval() == 0) return;
        // One walk waits at a time; a tick while it waits adds nothing.
        if (outOfViewQueued_) return;
        outOfViewQueued_ = true;
        refreshOutOfView([this] { outOfViewQueued_ = false; });
    });
    outOfViewTimer_->start();
}

void ExplorerModel::refreshOutOfView(Done done) {
    waitWhile([this] { return isIndexing_ || isApplyingLive_; }, env_.waitStep,
              [this, done] {
                  if (!index_) {
                      if (done) done();
                      return;
                  }
                  // Dropped when the index was replaced meanwhile: by a full scan, which walked these
                  // folders too, or by a switch to another scope.
                  updateLive(
                      [](const DiskIndex& base) -> Index {
                          const std::vector<std::string> folders = FileChanges::outOfView({base.rootPath});
                          if (folders.empty()) return nullptr;
                          // A folder the index does not hold yet is found through its nearest ancestor.
                          std::vector<std::string> unknown;
                          for (const auto& folder : folders) {
                              if (!base.details(folder)) unknown.push_back(folder);
                          }
                          return base.updated(unknown, std::set<std::string>(folders.begin(), folders.end()),
                                              std::nullopt);
                      },
                      {}, done);
              });
}

void ExplorerModel::stopWatching() {
    ++watcherGeneration_;
    if (outOfViewTimer_) {
        outOfViewTimer_->stop();
        outOfViewTimer_->deleteLater();
        outOfViewTimer_ = nullptr;
    }
    if (!watcher_) return;
    // Stopping waits for a start that may still be walking; the last reference goes with it.
    startInBackground([watcher = std::move(watcher_)]() mutable {
        watcher->stop();
        watcher.reset();
    });
    watcher_.reset();
}

void ExplorerModel::queueLive(const FileChangeSet& changes, std::uint64_t eventID) {
    pendingChanges_.folders.insert(pendingChanges_.folders.end(), changes.folders.begin(), changes.folders.end());
    pendingChanges_.subtrees.insert(changes.subtrees.begin(), changes.subtrees.end());
    pendingChanges_.needsFullRescan = pendingChanges_.needsFullRescan || changes.needsFullRescan;
    pendingEventID_ = std::max(pendingEventID_, eventID);
    scheduleLive();
}

void ExplorerModel::scheduleLive() {
    if (liveTimer_) return;
    const double interval = backgroundInterval();
    const bool onScreen = env_.windowOnScreen();
    if (!onScreen && interval == 0) return;
    armLiveTimer(onScreen ? env_.onScreenDelay : interval);
}

void ExplorerModel::armLiveTimer(double seconds) {
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(std::chrono::milliseconds(static_cast<long long>(seconds * 1000)));
    connect(timer, &QTimer::timeout, this, [this, timer] {
        if (liveTimer_ == timer) liveTimer_ = nullptr;
        timer->deleteLater();
        flushLive();
    });
    liveTimer_ = timer;
    timer->start();
}

void ExplorerModel::flushLiveSoon() {
    if (liveTimer_) {
        liveTimer_->stop();
        liveTimer_->deleteLater();
        liveTimer_ = nullptr;
    }
    armLiveTimer(env_.soonDelay);
}

void ExplorerModel::backgroundIntervalChanged() {
    if (liveTimer_) {
        liveTimer_->stop();
        liveTimer_->deleteLater();
        liveTimer_ = nullptr;
    }
    if (!pendingChanges_.empty()) scheduleLive();
}

void ExplorerModel::flushLive() {
    // A report of lost events may name no folder; it still calls for a full scan.
    if (pendingChanges_.empty()) return;
    if (isApplyingLive_ || isIndexing_) {
        scheduleLive();
        return;
    }
    FileChangeCollector collector;
    collector.add(pendingChanges_);
    pendingChanges_ = FileChangeSet{};
    applyLive(collector.take(), pendingEventID_, {});
}

void ExplorerModel::applyLive(FileChangeSet changes, std::uint64_t eventID, Done done) {
    if (!index_ || isIndexing_ || isApplyingLive_) {
        if (done) done();
        return;
    }
    if (changes.needsFullRescan) {
        buildIndex(done);
        return;
    }
    if (changes.folders.empty()) {
        if (done) done();
        return;
    }
    updateLive(
        [changes, eventID](const DiskIndex& base) -> Index {
            return base.updated(changes.folders, changes.subtrees, eventID);
        },
        [this, changes, eventID] { queueLive(FileChangeSet(changes.folders, changes.subtrees, false), eventID); },
        done);
}

void ExplorerModel::updateLive(std::function<Index(const DiskIndex&)> update, Done stale, Done done) {
    isApplyingLive_ = true;
    const bool save = now().since(lastSave_) > liveSaveInterval;
    const Index base = index_;
    const std::string file = indexFileForScope(scope_);

    struct Updated {
        Index index;
        bool readable = true;
    };
    inBackground(
        [base, update, save, file] {
            Updated updated;
            if (!folderOpens(base->rootPath)) {
                updated.readable = false;
                return updated;
            }
            // The walk's threads stand back for the window's own thread, which has little
            // to do but must never wait for a processor while they run.
            runBelowNormalPriority([&] {
                updated.index = update(*base);
                if (save && updated.index) saveIndexQuietly(*updated.index, file);
            });
            return updated;
        },
        [this, base, save, stale, done](Updated updated) {
            if (save && updated.index) lastSave_ = now();
            isApplyingLive_ = false;
            if (!index_ || index_ != base || isIndexing_) {
                if (stale) stale();
                if (done) done();
                return;
            }
            if (!updated.readable) {
                setRootProblem(base->rootPath);
                if (done) done();
                return;
            }
            if (!updated.index) {
                if (done) done();
                return;
            }
            setIndex(updated.index);
            kindTotalsStale_ = true;
            const bool onScreen = env_.windowOnScreen();
            auto thenSearch = [this, done] {
                if (section_ == ExplorerSection::search && env_.windowOnScreen()) {
                    search(done);
                } else if (done) {
                    done();
                }
            };
            if (section_ == ExplorerSection::overview && onScreen) {
                refreshKindTotalsIfStale(thenSearch);
            } else {
                thenSearch();
            }
        });
}

void ExplorerModel::refreshKindTotalsIfStale(Done done) {
    if (!kindTotalsStale_ || !index_) {
        if (done) done();
        return;
    }
    kindTotalsStale_ = false;
    const std::uint64_t generation = scopeGeneration_;
    inBackground([index = index_] { return index->kindTotals(); },
                 [this, generation, done](std::unordered_map<FileKind, std::int64_t> totals) {
                     // Totals of a newer index of the same scope stand until the next
                     // refresh; those of another scope do not.
                     if (generation == scopeGeneration_) setKindTotals(std::move(totals));
                     if (done) done();
                 });
}

}  // namespace korvane
