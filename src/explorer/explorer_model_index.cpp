// The index life cycle: loading the scope's saved index, catching it up with what
// changed, full scans, folder re-reads, the waits of the main model, scope switching and
// installing an index with its derived results.

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "cleanup/path_display.h"
#include "cleanup/relative_date.h"
#include "explorer/explorer_model.h"
#include "explorer/explorer_model_tasks.h"
#include "index/disk_status.h"
#include "index/file_changes.h"
#include "index/file_watcher.h"
#include "index/old_files.h"
#include "platform/inotify_tree.h"
#include "platform/item_dates.h"
#include "platform/memory_relief.h"
#include "platform/path_parts.h"
#include "system/system_storage_model.h"
#include "ui/byte_text.h"

namespace korvane {

namespace {

// Takes the list by copy and returns it sorted. The comparison with an index's saved skipped list
// then does not depend on the order skippedForScope returns.
std::vector<std::string> sorted(std::vector<std::string> list) {
    std::sort(list.begin(), list.end());
    return list;
}

// Seconds keep one decimal, so 1.24 s shows as "1.2 s".
QString upToDateText(std::size_t folders, double seconds) {
    return QStringLiteral("Up to date · %1 changed · %2 s")
        .arg(countedText(static_cast<std::int64_t>(folders), "folder"), QString::asprintf("%.1f", seconds));
}

// Seconds are rounded to whole numbers, so 12.6 shows as "13".
QString fullScanText(double seconds) {
    return QStringLiteral("Full scan · %1 s").arg(QString::asprintf("%.0f", seconds));
}

// All of these are computed from one index in the background and installed together by apply.
struct Derived {
    std::vector<PickRow> oldFiles;
    std::vector<FolderSize> biggest;
    std::unordered_map<FileKind, std::int64_t> kindTotals;
    DiskIndex::Untouched untouched;
};

// Korvane's own data folder is removed from the file list before the old and biggest file lists
// are built. The kind totals and untouched bytes still come from the whole index.
Derived computeDerived(const DiskIndex& index, const std::set<std::string>& ticked, Date now, const std::string& home,
                       const std::string& dataFolder) {
    Derived derived;
    // Korvane's own saved indexes are neither the user's biggest files nor forgotten ones.
    std::vector<IndexedFile> large = index.files();
    const std::string ownData = DiskIndex::normalize(dataFolder);
    std::erase_if(large, [&](const IndexedFile& file) { return isAtOrUnder(file.url, ownData); });
    for (const auto& file : OldFiles::find(large, ExplorerModel::oldFileMinSize, ExplorerModel::oldFileAge, now)) {
        // The newest of the last-used, modified and last-opened dates is shown. Missing dates are
        // skipped, and with none at all the detail reads "unknown".
        std::optional<Date> newest = lastUsed(file.url);
        for (const auto& date : {file.modified, file.lastOpened}) {
            if (date && (!newest || *date > *newest)) newest = date;
        }
        PickRow row;
        row.url = file.url;
        row.title = lastPathComponent(file.url);
        row.detail = "last used " + (newest ? RelativeDate::string(*newest, now) : std::string("unknown")) + " · " +
                     PathDisplay::tilde(deletingLastPathComponent(file.url), home);
        row.bytes = file.bytes;
        // The tick is carried over by url from the snapshot passed in.
        row.isSelected = ticked.count(file.url) > 0;
        derived.oldFiles.push_back(std::move(row));
    }
    std::vector<FolderSize> biggest;
    biggest.reserve(large.size());
    for (const auto& file : large) biggest.push_back(FolderSize{file.url, file.bytes, false});
    // The sort is stable, so files of equal size keep their order from the index. The list is then
    // cut to biggestFileCount: for example, 30 files with a count of 20 keep the 20 largest.
    std::stable_sort(biggest.begin(), biggest.end(),
                     [](const FolderSize& a, const FolderSize& b) { return a.bytes > b.bytes; });
    if (biggest.size() > ExplorerModel::biggestFileCount) biggest.resize(ExplorerModel::biggestFileCount);
    derived.biggest = std::move(biggest);
    derived.kindTotals = index.kindTotals();
    derived.untouched = index.untouchedBytes(ExplorerModel::untouchedDays, now);
    return derived;
}

}  // namespace

// The lambda reads scope_ and index_ each time it is called, so after a switch away from the home
// scope the System Data model gets null rather than the last home index.
void ExplorerModel::linkSystemOnce() {
    // The System Data model reads the index through its back-reference, set here on the
    // first load: the home folder's index only, since its places lie in the home.
    if (systemLinked_) return;
    systemLinked_ = true;
    system_->setHomeIndexSource([this]() -> Index { return scope_.kind == ScanScope::Kind::home ? index_ : nullptr; });
}

// Stopping the watcher first bumps the watcher generation, so reports already on their way for the
// dropped index are ignored by the live queue. The map path and its back and forward history are
// cleared along with the index.
void ExplorerModel::setRootProblem(const std::string& root) {
    stopWatching();
    setIndex(nullptr);
    setMapPath({});
    mapHistory_.clear();
    mapFuture_.clear();
    setIndexStatus(QStringLiteral("Couldn't read ") + QString::fromStdString(PathDisplay::tilde(root, home_)) +
                   QStringLiteral(": the folder is missing or can't be opened."));
}

// ---- Loading --------------------------------------------------------------------------------

void ExplorerModel::buildIndexIfNeeded(Done done) {
    // Runs before the early return, so the back-reference is set even when an index is already
    // present.
    linkSystemOnce();
    // An index already loaded or a load or scan in progress ends the call at once: done does not
    // wait for that work to finish.
    if (index_ || isIndexing_) {
        if (done) done();
        return;
    }
    setIsIndexing(true);
    setIndexStatus(QStringLiteral("Loading the saved index…"));
    // Everything the background task needs is copied here on the main thread, so the task reads no
    // member of the model.
    const std::vector<std::string> skipped = sorted(skippedForScope(scope_));
    const std::string root = rootForScope(scope_);
    const std::string file = indexFileForScope(scope_);
    // The leftover file is removed in the background and any error is ignored.
    const std::string leftover = dataFolder() + "/index.plist";
    // setScope raises scopeGeneration_, so a load that finishes after a switch is dropped instead
    // of installing the old scope's index.
    const std::uint64_t generation = scopeGeneration_;

    struct Loaded {
        Index index;
        bool readable = false;
        std::string normalizedRoot;
    };
    inBackground(
        [file, leftover, root] {
            std::error_code ignored;
            std::filesystem::remove(leftover, ignored);
            Loaded loaded;
            loaded.readable = folderOpens(root);
            loaded.normalizedRoot = DiskIndex::normalize(root);
            if (loaded.readable) loaded.index = DiskIndex::load(file);
            return loaded;
        },
        [this, skipped, generation, done](Loaded loaded) {
            // Cleared before any early return, since setScope and buildIndex both refuse to
            // proceed while isIndexing_ is set.
            setIsIndexing(false);
            if (generation != scopeGeneration_) {
                if (done) done();
                return;
            }
            if (!loaded.readable) {
                setRootProblem(loaded.normalizedRoot);
                if (done) done();
                return;
            }
            // The saved index is used only if its skipped list and root match the current scope.
            // For example, if the user added a skipped folder since it was saved, the lists differ
            // and a full scan replaces it.
            const bool accepted =
                loaded.index && loaded.index->skipped == skipped && loaded.index->rootPath == loaded.normalizedRoot;
            if (!accepted) {
                // isIndexing_ is already false here, so buildIndex's own guard does not turn this
                // call away.
                buildIndex(done);
                return;
            }
            // A saved index is installed first and then caught up from its stored event id.
            apply(loaded.index, [this, done] { refreshIndex(done); });
        });
}

// ---- Catching up ----------------------------------------------------------------------------

void ExplorerModel::refreshIndex(Done done) {
    // Waiting out a live update keeps the index this catch-up builds on from being replaced while
    // it runs.
    waitWhile([this] { return isApplyingLive_; }, env_.waitStep,
              [this, done] {
                  if (!index_ || isIndexing_) {
                      if (done) done();
                      return;
                  }
                  // A changed skipped list cannot be caught up folder by folder, so it leads to a
                  // full scan.
                  if (index_->skipped != sorted(skippedForScope(scope_))) {
                      buildIndex(done);
                      return;
                  }
                  setIsIndexing(true);
                  setIndexStatus(QStringLiteral("Checking what changed…"));
                  const Date started = now();
                  const Index base = index_;
                  const std::string file = indexFileForScope(scope_);
                  const std::uint64_t generation = scopeGeneration_;
                  // The shared pending batch is captured, so the background task can take
                  // Korvane's own changes and put them back when it cannot use them.
                  const std::shared_ptr<OwnChanges> pendingOwn = ownChanges_;
                  const std::size_t folderLimit = env_.catchUpFolderLimit;

                  struct CaughtUp {
                      Index index;  // none: only a full scan can bring the index up to date
                      std::size_t folders = 0;
                      bool readable = true;
                  };
                  inBackground(
                      [base, file, pendingOwn, folderLimit] {
                          CaughtUp result;
                          // The id is taken before the changes are read. Anything that happens
                          // later has a newer id and is read again at the next catch-up.
                          const std::uint64_t eventID = FileChanges::currentEventID();
                          // Taken after the id: Korvane's own moves noted later wait for the
                          // next catch-up, so no index claims an id newer than a move of its
                          // own that it has not read (What Changed trusts an index that far).
                          const FileChangeSet own = pendingOwn->take();
                          FileChangeSet changes = FileChanges::since(base->eventID, {base->rootPath});
                          // When the changes already call for a full rescan, they are not merged
                          // with own changes. Those are returned to the pending batch below.
                          if (!changes.needsFullRescan) {
                              FileChangeCollector collector;
                              collector.add(changes);
                              collector.add(own);
                              changes = collector.take();
                          }
                          // With an unreadable root, own changes go back to the pending batch so
                          // they are not lost.
                          if (!folderOpens(base->rootPath)) {
                              pendingOwn->add(own);
                              result.readable = false;
                              return result;
                          }
                          // Too many changed folders also fall back to a full scan. For example,
                          // with a limit of 500, a set of 501 changed folders returns no index.
                          if (changes.needsFullRescan || changes.folders.size() > folderLimit) {
                              // The full scan that follows takes them again once it has its own
                              // event id.
                              pendingOwn->add(own);
                              return result;
                          }
                          // The index is rebuilt from the changed folders and subtrees and stamped
                          // with the id taken before the changes were read. It is then saved.
                          result.index = base->updated(changes.folders, changes.subtrees, eventID);
                          saveIndexQuietly(*result.index, file);
                          result.folders = changes.folders.size();
                          return result;
                      },
                      [this, started, generation, base, done](CaughtUp result) {
                          setIsIndexing(false);
                          if (generation != scopeGeneration_) {
                              if (done) done();
                              return;
                          }
                          if (!result.readable) {
                              setRootProblem(base->rootPath);
                              if (done) done();
                              return;
                          }
                          if (!result.index) {
                              buildIndex(done);
                              return;
                          }
                          // The time shown runs from the start of the catch-up until its derived
                          // results are installed.
                          apply(result.index, [this, started, folders = result.folders, done] {
                              setIndexStatus(upToDateText(folders, now().since(started)));
                              if (onUpToDate) onUpToDate();
                              if (done) done();
                          });
                      });
              });
}

// buildIndex sets scanStarted_ to its start time, so a changed value after the catch-up shows that
// a full scan ran in its place.
void ExplorerModel::rescan(Done done) {
    const std::optional<Date> lastScan = scanStarted_;
    refreshIndex([this, lastScan, done] {
        // A full scan instead of the catch-up has walked every folder already.
        if (scanStarted_ != lastScan) {
            if (done) done();
            return;
        }
        // Otherwise the folders no watch reaches are walked, so this Rescan also covers what live
        // updates miss.
        refreshOutOfView(done);
    });
}

void ExplorerModel::noteOwnChange(const std::string& path, const std::string& trashed) {
    noteOwnChanges({TrashedItem{path, trashed}});
}

void ExplorerModel::noteOwnChanges(const std::vector<TrashedItem>& items) {
    // Read in the next catch-up even where no watch saw them (past the watch limit), so
    // the catch-up lists these few folders instead of walking what lies out of view.
    FileChangeCollector changes;
    for (const TrashedItem& item : items) {
        // The parent folder of the original path is always reread. lstat does not follow a
        // symlink, so only a real folder still at the path has its whole subtree reread.
        const std::string normalized = DiskIndex::normalize(item.original);
        const std::string parent = deletingLastPathComponent(normalized);
        if (!parent.empty()) changes.addFolder(parent);
        struct stat info {};
        if (::lstat(normalized.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) changes.addSubtree(normalized);
        if (item.trashed.empty()) continue;
        // The Trash's side of the move: the folder of the item and, beside it, the folder
        // of its ".trashinfo" record.
        const std::string trashedParent = deletingLastPathComponent(DiskIndex::normalize(item.trashed));
        if (trashedParent.empty()) continue;
        changes.addFolder(trashedParent);
        // For a path in a Trash's "files" folder, the sibling "info" folder is added too. For
        // example, ".../Trash/files/a.txt" gives ".../Trash/files" and ".../Trash/info".
        if (lastPathComponent(trashedParent) == "files") {
            changes.addFolder(deletingLastPathComponent(trashedParent) + "/info");
        }
    }
    // One batch, taken by a catch-up whole or not at all.
    ownChanges_->add(changes.take());
}

// ---- Full scan ------------------------------------------------------------------------------

void ExplorerModel::buildIndex(Done done) {
    // A scan or load already running ends the call at once, and done does not wait for it.
    if (isIndexing_) {
        if (done) done();
        return;
    }
    setIsIndexing(true);
    indexedFiles_ = 0;
    indexedBytes_ = 0;
    setIndexStatus(std::nullopt);
    const ScanScope scope = scope_;
    const std::uint64_t generation = scopeGeneration_;
    const Date started = now();
    // rescan compares against this start time to tell whether a full scan took place.
    scanStarted_ = started;
    const std::string root = rootForScope(scope);
    std::int64_t expected = 0;
    bool expectFromVolume = false;
    // The expected total for the progress display comes from the previous index's root size when
    // it has one. A non-home scope without one reads the volume's used bytes in the background
    // instead. The home scope without one expects 0.
    if (index_ && index_->size(index_->rootPath) >= 1) {
        expected = index_->size(index_->rootPath);
    } else if (scope.kind != ScanScope::Kind::home) {
        expectFromVolume = true;
    }
    expectedBytes_ = expected;
    emit scanProgressChanged();

    // The watcher of the root is in view before the scan takes its event id, so a later
    // catch-up from that id can be answered from the changes it records.
    startWatching(DiskIndex::normalize(root));
    const std::shared_ptr<FileWatcher> watcher = watcher_;
    const std::vector<std::string> skipped = skippedForScope(scope);
    const std::string file = indexFileForScope(scope);
    const std::shared_ptr<OwnChanges> pendingOwn = ownChanges_;
    // QPointer goes null if the model is destroyed, so posted callbacks do not capture a raw
    // pointer.
    QPointer<ExplorerModel> self(this);

    struct Built {
        Index index;
        bool readable = true;
        std::string root;
        FileChangeSet own;  // Korvane's own changes the walk read
    };
    inBackground(
        [self, root, skipped, file, watcher, expectFromVolume, generation, pendingOwn] {
            Built built;
            built.root = DiskIndex::normalize(root);
            if (expectFromVolume) {
                const auto status = DiskStatus::read(root);
                // A volume whose status cannot be read gives an expected total of 0.
                const std::int64_t used = status ? status->used() : 0;
                onMainThread(self, [used, generation](ExplorerModel& model) {
                    // The expected total is dropped if the scope has changed or the scan has
                    // already ended.
                    if (generation != model.scopeGeneration_ || !model.isIndexing_) return;
                    model.expectedBytes_ = used;
                    emit model.scanProgressChanged();
                });
            }
            if (!folderOpens(root)) {
                built.readable = false;
                return built;
            }
            if (watcher) watcher->start();
            const std::uint64_t eventID = FileChanges::currentEventID();
            // Taken after the id and before the walk, which reads their folders as they are
            // now; what is noted later waits for the next catch-up. Without this, own changes
            // too many for a catch-up would turn every later one into a full scan.
            built.own = pendingOwn->take();
            // Progress from a scan of an older scope is ignored.
            auto progress = [self, generation](std::int64_t files, std::int64_t bytes) {
                onMainThread(self, [files, bytes, generation](ExplorerModel& model) {
                    if (generation == model.scopeGeneration_) model.setScanProgress(files, bytes);
                });
            };
            // The fresh index is saved and then loaded back. The loaded copy is installed when it
            // can be read, and the in-memory one otherwise.
            Index fresh = DiskIndex::build(root, largeFileMinSize, skipped, eventID, progress);
            saveIndexQuietly(*fresh, file);
            Index readBack = DiskIndex::load(file);
            built.index = readBack ? readBack : fresh;
            return built;
        },
        [this, generation, started, scope, done](Built built) {
            setIsIndexing(false);
            // Own changes the walk read are returned to the pending batch only when its index is
            // not installed, whether because of a scope switch or an unreadable root.
            if (generation != scopeGeneration_ || !built.readable) {
                // This walk reaches no index: the next catch-up of the scope reads them.
                ownChanges_->add(built.own);
            }
            if (generation != scopeGeneration_) {
                if (done) done();
                return;
            }
            if (!built.readable) {
                setRootProblem(built.root);
                if (done) done();
                return;
            }
            // Duplicate results and their selection are cleared before the fresh index is
            // installed.
            setDuplicates({});
            setDuplicateSelection({});
            Index fresh = built.index;
            apply(fresh, [this, started, scope, fresh, done] {
                // Every full walk is told, also one that follows a catch-up which could
                // not be replayed or a live report of lost events: the history lists it.
                if (onScan) {
                    // The history entry names the scope by its title in lower case and gives the
                    // root's size in the new index.
                    onScan(QStringLiteral("Scanned ") + QString::fromStdString(scope.title()).toLower(),
                           fresh->size(fresh->rootPath));
                }
                setIndexStatus(fullScanText(now().since(started)));
                if (onUpToDate) onUpToDate();
                if (done) done();
            });
        });
}

// ---- Folder re-reads and the main model's waits ---------------------------------------------

void ExplorerModel::rescanFolders(const std::vector<std::string>& folders, Done done) {
    // Re-reading specific folders waits until no scan or live update is running, and it applies
    // only to the home scope.
    waitWhile([this] { return isIndexing_ || isApplyingLive_; }, env_.waitStep,
              [this, folders, done] {
                  if (!index_ || scope_.kind != ScanScope::Kind::home) {
                      if (done) done();
                      return;
                  }
                  // Setting this flag makes catch-ups, out-of-view walks and live flushes wait
                  // until the re-read is installed.
                  isApplyingLive_ = true;
                  const Index base = index_;
                  const std::string file = indexFileForScope(scope_);
                  inBackground(
                      [base, folders, file] {
                          std::set<std::string> subtrees;
                          for (const auto& folder : folders) subtrees.insert(DiskIndex::normalize(folder));
                          // Only whole subtrees are reread, and the event id is left as it was.
                          // The catch-up that follows then brings the index up to date from the
                          // same id.
                          Index fresh = base->updated({}, subtrees, std::nullopt);
                          saveIndexQuietly(*fresh, file);
                          return fresh;
                      },
                      [this, base, done](Index fresh) {
                          isApplyingLive_ = false;
                          // If the index was replaced meanwhile, the re-read result is dropped,
                          // and no catch-up follows.
                          if (index_ != base) {
                              if (done) done();
                              return;
                          }
                          setIndex(fresh);
                          // The re-read saved the index, so the live-save clock restarts, and the
                          // kind totals wait for a refresh.
                          lastSave_ = now();
                          kindTotalsStale_ = true;
                          refreshIndex(done);
                      });
              });
}

// Non-home scopes get null at once. finish waits for indexing to end again and then hands over
// whatever index_ is, which is null if the root could not be read.
void ExplorerModel::freshIndex(std::function<void(Index)> done) {
    if (scope_.kind != ScanScope::Kind::home) {
        done(nullptr);
        return;
    }
    const auto busy = [this] { return isIndexing_; };
    waitWhile(busy, env_.freshWaitStep, [this, busy, done] {
        auto finish = [this, busy, done] { waitWhile(busy, env_.freshWaitStep, [this, done] { done(index_); }); };
        if (index_) {
            // As the user's Rescan, with the folders no watch reaches walked first: the
            // catch-up that follows then hands What Changed an index read through.
            refreshOutOfView([this, finish] { refreshIndex(finish); });
        } else {
            buildIndexIfNeeded(finish);
        }
    });
}

// Unlike freshIndex, this works for any scope and does no catch-up when an index is already
// present.
void ExplorerModel::freshIndexForScope(std::function<void(Index)> done) {
    const auto busy = [this] { return isIndexing_; };
    waitWhile(busy, env_.freshWaitStep, [this, busy, done] {
        auto finish = [this, busy, done] { waitWhile(busy, env_.freshWaitStep, [this, done] { done(index_); }); };
        if (!index_) {
            buildIndexIfNeeded(finish);
        } else {
            finish();
        }
    });
}

// ---- Scope switching ------------------------------------------------------------------------

void ExplorerModel::setScope(const ScanScope& scope, Done done) {
    // While a switch is waiting, a new request only replaces its target, and its done runs at
    // once. For example, switching to A, then B, then C during a scan applies only C.
    if (scopeTarget_) {
        scopeTarget_ = scope;
        if (done) done();
        return;
    }
    scopeTarget_ = scope;
    waitWhile([this] { return isIndexing_; }, env_.waitStep,
              [this, scope, done] {
                  // The target is reset here, so a setScope call after this point starts its own
                  // wait.
                  const ScanScope target = scopeTarget_.value_or(scope);
                  scopeTarget_.reset();
                  // A target equal to the current scope leaves everything as it is.
                  if (target == scope_) {
                      if (done) done();
                      return;
                  }
                  // Raising the generation drops every load, scan and catch-up still running for
                  // the old scope when it finishes.
                  stopWatching();
                  ++scopeGeneration_;
                  scope_ = target;
                  emit scopeChanged();
                  setIndex(nullptr);
                  setMapPath({});
                  mapHistory_.clear();
                  mapFuture_.clear();
                  setOldFiles({});
                  setDuplicates({});
                  // Searches of the old scope end here: their hits must not reach the new one.
                  ++searchGeneration_;
                  setIsSearching(false);
                  setResults({});
                  setDuplicateSelection({});
                  setKindTotals({});
                  setIndexStatus(std::nullopt);
                  // The new scope's saved index is loaded, or a scan is started.
                  buildIndexIfNeeded(done);
              });
}

// ---- Installing an index --------------------------------------------------------------------

void ExplorerModel::apply(Index index, Done done) {
    // The map path is kept only if it starts at the new root and every folder below it still has a
    // nonzero size. For example, with [root, root/a, root/a/b], if b is now 0 the path resets to
    // [root] and the history is cleared.
    setIndex(index);
    const std::string& root = index->rootPath;
    bool keep = !mapPath_.empty() && mapPath_.front() == root;
    for (std::size_t i = 1; keep && i < mapPath_.size(); ++i) {
        if (index->size(mapPath_[i]) == 0) keep = false;
    }
    if (!keep) {
        mapHistory_.clear();
        mapFuture_.clear();
        setMapPath({root});
    }
    startWatching(root);
    // Ticks are taken now for the background pass and again when it ends. A row ticked at either
    // moment stays ticked in the new list.
    std::set<std::string> ticked;
    for (const auto& row : oldFiles_) {
        if (row.isSelected) ticked.insert(row.url);
    }
    const Date moment = now();
    inBackground([index, ticked, moment, home = home_,
                  data = dataFolder()] { return computeDerived(*index, ticked, moment, home, data); },
                 [this, index, done](Derived derived) {
                     // Derived results are installed only if this index is still the current one.
                     // done runs in either case.
                     if (index_ == index) {
                         setKindTotals(std::move(derived.kindTotals));
                         untouched_ = derived.untouched;
                         emit untouchedChanged();
                         biggestFiles_ = std::move(derived.biggest);
                         emit biggestFilesChanged();
                         std::set<std::string> tickedNow;
                         for (const auto& row : oldFiles_) {
                             if (row.isSelected) tickedNow.insert(row.url);
                         }
                         for (auto& row : derived.oldFiles) {
                             if (tickedNow.count(row.url)) row.isSelected = true;
                         }
                         setOldFiles(std::move(derived.oldFiles));
                     }
                     // After each install, freed memory is returned in the background.
                     startInBackground([] { MemoryRelief::returnFreedMemory(); });
                     if (done) done();
                 });
}

}  // namespace korvane
