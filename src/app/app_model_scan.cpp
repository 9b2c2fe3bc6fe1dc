// The catalog rescan and the Space tab's browser of the main model.

#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include "app/app_model.h"
#include "cleanup/catalog.h"
#include "cleanup/path_display.h"
#include "cleanup/project_scanner.h"
#include "cleanup/relative_date.h"
#include "cleanup/worktrees.h"
#include "index/downloads_scanner.h"
#include "index/file_changes.h"
#include "index/size_scanner.h"
#include "platform/memory_relief.h"
#include "platform/path_parts.h"

namespace korvane {

namespace {

// Files of at least this many bytes go into the big-file list of the home summary; both the index
// path and the disk-walk path in rescan use it.
constexpr std::int64_t bigFileMinimum = 100'000'000;

// What a rescan stores of the home folder, with the moment its data was read.
struct HomeSummary {
    ScanSummary summary;
    // The file-event id the summary's data corresponds to; rescan hands it to loadChanges once a
    // snapshot has been stored.
    FolderReadings::Moment readAt = 0;
};

// The result of one background catalog pass: the category rows, the pick lists keyed by category
// id, and any category paths whose index entry did not match the disk, which rescan later asks the
// explorer to rescan.
struct CatalogPass {
    std::vector<CategoryRow> rows;
    std::map<std::string, std::vector<PickRow>> picks;
    std::vector<std::string> foldersToReindex;
};

// Uses the size the index already knows for the path, and walks the disk only when there is no
// index or the index has no size for that path.
std::int64_t measureItem(const std::shared_ptr<const DiskIndex>& index, const std::string& path) {
    if (index) {
        if (const auto known = index->knownSize(path)) return *known;
    }
    return SizeScanner::size(path);
}

// Drops only the last extension: "photos.tar.gz" gives "photos.tar", a leading-dot name such as
// ".hidden" stays whole, and a name without a dot is returned unchanged.
std::string withoutExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Largest first; the sort is stable, so picks of equal size keep the order the scanners returned
// them in.
void sortPicks(std::vector<PickRow>& picks) {
    std::stable_sort(picks.begin(), picks.end(), [](const PickRow& a, const PickRow& b) { return a.bytes > b.bytes; });
}

// Both sides are normalized, and a slash is required after the home prefix, so "/home/al" does not
// contain "/home/alex/x" and the home folder itself does not count as inside.
bool insideHome(const std::string& path, const std::string& home) {
    const std::string resolvedHome = DiskIndex::normalize(home);
    return DiskIndex::normalize(path).starts_with(resolvedHome + "/");
}

// Measures the catalog and builds the pick lists; runs on the thread pool.
CatalogPass runCatalogPass(const std::string& home, const std::shared_ptr<const DiskIndex>& index, Date now) {
    CatalogPass pass;
    // Used only to measure categories below, never to clean anything.
    const Cleaner measuring{PathGuard(home, {})};
    const auto roots = ProjectScanner::defaultRoots(home);

    const auto artifacts = ProjectScanner::artifacts(roots, 6);
    const auto downloads = DownloadsScanner::oldInstallersOfHome(home, 30, now);
    const auto previews = Catalog::lightroomPreviews(home, 4);
    std::vector<OldWorktree> worktrees;
    // Worktrees outside the home folder are dropped, so both their picks and the worktree URLs
    // handed to the catalog cover home only.
    for (auto& worktree : DevTools::oldWorktrees(roots, 30, now)) {
        if (insideHome(worktree.url, home)) worktrees.push_back(std::move(worktree));
    }

    // operator[] creates each of the four pick lists even when its scan found nothing, so all four
    // ids always have an entry; an empty list later sums to a category size of 0.
    auto& projectPicks = pass.picks["projects"];
    for (const auto& artifact : artifacts) {
        const std::string project = artifact.project();
        // The detail reads like "changed <relative date> · ~/project", or "last change unknown ·
        // ~/project" when no date is known; the label joins the project's last path component to
        // the artifact kind.
        std::string detail = artifact.lastTouched ? "changed " + RelativeDate::string(*artifact.lastTouched, now)
                                                  : std::string("last change unknown");
        detail += " · " + PathDisplay::tilde(project, home);
        projectPicks.push_back(PickRow{artifact.url, lastPathComponent(project) + "/" + artifact.kind, detail,
                                       measureItem(index, artifact.url), true, artifact.lastTouched});
    }
    auto& downloadPicks = pass.picks["downloads"];
    // The same found downloads go to Catalog::categories below, so the category's paths and its
    // pick list describe one set of items.
    std::vector<std::string> downloadURLs;
    for (const auto& download : downloads) {
        downloadURLs.push_back(download.url);
        downloadPicks.push_back(PickRow{download.url, lastPathComponent(download.url),
                                        "added " + RelativeDate::string(download.added, now),
                                        measureItem(index, download.url), true, download.added});
    }
    auto& worktreePicks = pass.picks["worktrees"];
    std::vector<std::string> worktreeURLs;
    for (const auto& worktree : worktrees) {
        worktreeURLs.push_back(worktree.url);
        // The detail reads like "main · used <relative date> · <ignored summary> · ~/parent", with
        // "detached" standing in for a missing branch and the ignored part present only when
        // ignoredSummary returns text.
        std::string detail = worktree.branch.value_or("detached");
        detail += " · used " + RelativeDate::string(worktree.lastActivity, now);
        if (const auto summary = DevTools::ignoredSummary(worktree.ignoredFiles)) detail += " · " + *summary;
        detail += " · " + PathDisplay::tilde(deletingLastPathComponent(worktree.url), home);
        worktreePicks.push_back(
            PickRow{worktree.url, lastPathComponent(worktree.repository) + " · " + lastPathComponent(worktree.url),
                    detail, measureItem(index, worktree.url), false, worktree.lastActivity});
    }
    auto& previewPicks = pass.picks["lightroom"];
    for (const auto& preview : previews) {
        previewPicks.push_back(PickRow{preview, withoutExtension(lastPathComponent(preview)),
                                       PathDisplay::tilde(deletingLastPathComponent(preview), home),
                                       measureItem(index, preview), true, std::nullopt});
    }
    // Every list is sorted only after all of them are built.
    for (auto& [id, picks] : pass.picks) sortPicks(picks);

    const bool hasDocker = Shell::has("docker");
    for (const auto& category : Catalog::categories(home, hasDocker, artifacts, downloadURLs, previews, worktreeURLs)) {
        std::optional<std::int64_t> size;
        // Tool-measured categories, or every category when there is no index, are measured by the
        // cleaner; otherwise each path comes from the index when it matches the disk, or from a
        // direct disk walk, with that stale path queued for reindexing.
        if (category.measuredByTool() || !index) {
            size = measuring.measure(category);
        } else {
            std::int64_t total = 0;
            for (const auto& path : category.paths) {
                if (index->matchesDisk(path)) {
                    total += index->measure({path});
                } else {
                    pass.foldersToReindex.push_back(path);
                    total += SizeScanner::size(path);
                }
            }
            size = total;
        }
        // A category that has a pick list takes its size from the picks, overriding the
        // measurement above: picks of 2 GB and 500 MB give 2.5 GB, and an empty list gives 0.
        if (const auto found = pass.picks.find(category.id); found != pass.picks.end()) {
            std::int64_t total = 0;
            for (const auto& pick : found->second) total += pick.bytes;
            size = total;
        }
        CategoryRow row;
        row.category = category;
        row.bytes = size;
        pass.rows.push_back(std::move(row));
    }
    return pass;
}

// Fresh rows take over the clean state of the rows they replace.
std::vector<CategoryRow> mergeRows(std::vector<CategoryRow> fresh, const std::vector<CategoryRow>& current) {
    // Current rows by category id; the pointers stay valid because `current` is not changed during
    // the merge, and with duplicate ids emplace keeps the first row.
    std::unordered_map<std::string, const CategoryRow*> old;
    for (const auto& row : current) old.emplace(row.id(), &row);
    std::vector<CategoryRow> merged;
    for (auto& row : fresh) {
        if (const auto found = old.find(row.id()); found != old.end()) {
            const CategoryRow& previous = *found->second;
            // Clean state carries over only when the old row has a message or undo items;
            // otherwise the fresh row stays as scanned.
            if (previous.message || !previous.undoItems.empty()) {
                row.message = previous.message;
                row.isError = previous.isError;
                row.trashed = previous.trashed;
                row.undoRecordDate = previous.undoRecordDate;
                row.lastFreed = previous.lastFreed;
                row.removedPicks = previous.removedPicks;
                // Undo items whose trashed copy is no longer found are dropped; symlink_status
                // counts a dangling link as present, and any other failure to read the status
                // keeps the item.
                for (const auto& item : previous.undoItems) {
                    std::error_code error;
                    if (std::filesystem::symlink_status(item.trashed, error).type() !=
                        std::filesystem::file_type::not_found) {
                        row.undoItems.push_back(item);
                    }
                }
                // With nothing left to put back, the row stops claiming that its last clean went
                // to the Trash.
                if (previous.trashed && row.undoItems.empty()) row.trashed = false;
            }
            // A clean still in progress keeps its flag across the rescan, even when the old row
            // has no message.
            if (previous.isCleaning) row.isCleaning = true;
        }
        // Only isDocker rows, rows measured above zero, rows with a message and rows being cleaned
        // survive; an unmeasured or zero-sized row, such as an empty download list, disappears
        // from the list.
        const bool keep = row.category.isDocker || (row.bytes && *row.bytes > 0) || row.message || row.isCleaning;
        if (keep) merged.push_back(std::move(row));
    }
    return merged;
}

}  // namespace

// Only one rescan runs at a time: a call during a scan finishes at once with `done` and does not
// wait for the running scan.
void AppModel::rescan(Done done) {
    if (isScanning_) {
        if (done) done();
        return;
    }
    isScanning_ = true;
    emit scanningChanged();
    // Each callback below compares its generation with scanGeneration_; on a mismatch it only
    // calls `done` and publishes nothing.
    const std::uint64_t generation = ++scanGeneration_;
    // Order: fresh index, catalog pass in the background, picks and rows published, home summary
    // in the background, then history, snapshot, changes, status and Trash; `done` is passed along
    // to the last step.
    explorer_->freshIndex([this, generation, done](std::shared_ptr<const DiskIndex> index) {
        const Date now = environment_.now();
        inBackground<std::shared_ptr<CatalogPass>>(
            [home = home_, index, now] { return std::make_shared<CatalogPass>(runCatalogPass(home, index, now)); },
            [this, generation, index, done](std::shared_ptr<CatalogPass> pass) {
                if (generation != scanGeneration_) {
                    if (done) done();
                    return;
                }
                // Stale folders are handed to the explorer on a later event-loop turn, not inside
                // this callback.
                if (!pass->foldersToReindex.empty()) {
                    QTimer::singleShot(0, this,
                                       [this, folders = pass->foldersToReindex] { explorer_->rescanFolders(folders); });
                }
                setPicks(std::move(pass->picks));
                setRows(mergeRows(std::move(pass->rows), rows_));
                // Every isDocker row still without a size gets the message; each change is
                // published with setRows on a fresh copy, so each such row is announced on its
                // own.
                for (std::size_t i = 0; i < rows_.size(); ++i) {
                    if (!rows_[i].category.isDocker || rows_[i].bytes) continue;
                    auto rows = rows_;
                    rows[i].message = "Docker isn't running";
                    setRows(std::move(rows));
                }
                inBackground<std::shared_ptr<HomeSummary>>(
                    [home = home_, index] {
                        const auto candidates = SizeScanner::candidateFolders(home);
                        auto summary = std::make_shared<HomeSummary>();
                        if (index) {
                            // With an index, the moment comes from the index's event id; without
                            // one, the current event id is read before the disk walk, so changes
                            // made during the walk fall after readAt.
                            summary->readAt = index->eventID;
                            summary->summary = index->summary(candidates, 10, bigFileMinimum);
                        } else {
                            summary->readAt = FileChanges::currentEventID();
                            summary->summary = SizeScanner::summarize(candidates, 10, bigFileMinimum);
                        }
                        // Runs once the summary is built, before it is handed to the main thread.
                        MemoryRelief::returnFreedMemory();
                        return summary;
                    },
                    [this, generation, index, done](std::shared_ptr<HomeSummary> scanned) {
                        const ScanSummary& summary = scanned->summary;
                        if (generation != scanGeneration_) {
                            if (done) done();
                            return;
                        }
                        topFolders_ = summary.folders;
                        bigFiles_ = summary.files;
                        emit spaceChanged();
                        std::int64_t total = 0;
                        // With an index, the total is the size of its whole root; without one, it
                        // is the sum of the candidate folders in allFolders.
                        if (index) {
                            total = index->size(index->rootPath);
                        } else {
                            for (const auto& folder : summary.allFolders) total += folder.bytes;
                        }
                        store_->recordScan("Scanned home folder", total, environment_.now());
                        reloadHistory();
                        updateInsights();
                        // A snapshot of free space and per-folder sizes is stored only when the
                        // disk status can be read; otherwise the changes already measured are
                        // shown again.
                        if (const auto read = environment_.diskStatus(home_)) {
                            Snapshot snapshot{environment_.now(), read->free, {}};
                            for (const auto& folder : summary.allFolders) snapshot.folders[folder.url] = folder.bytes;
                            store_->addSnapshot(snapshot, 30);
                            loadChanges(scanned->readAt);
                        } else {
                            // Nothing newer was stored: what was measured since still holds.
                            showMeasuredChanges(store_->snapshots());
                        }
                        // isScanning_ is cleared only here, after history, snapshot and changes,
                        // so waitWhileScanning and new rescans wait for all of it; refreshTrash
                        // receives `done`, so the caller's callback runs after the Trash refresh.
                        isScanning_ = false;
                        emit scanningChanged();
                        refreshStatus();
                        refreshTrash(done);
                    });
            });
    });
}

// Checks every 300 ms until no scan runs; when idle it calls `then` at once, inside the caller,
// and `then` must not be empty.
void AppModel::waitWhileScanning(Done then) {
    if (!isScanning_) {
        then();
        return;
    }
    QTimer::singleShot(300, this, [this, then = std::move(then)] { waitWhileScanning(then); });
}

// Rescans only when there are no rows, after any running scan ends; a scan that left every row
// dropped leads to another rescan here.
void AppModel::scanIfNeeded(Done done) {
    waitWhileScanning([this, done] {
        if (!rows_.empty()) {
            if (done) done();
            return;
        }
        rescan(done);
    });
}

// Pick lists

void AppModel::togglePick(const std::string& categoryID, const std::string& url) {
    // An unknown category or URL changes nothing; only the first pick with that URL is flipped, on
    // a copy of the whole map, so setPicks receives the full new state.
    const auto found = picks_.find(categoryID);
    if (found == picks_.end()) return;
    auto& list = found->second;
    const auto pick = std::find_if(list.begin(), list.end(), [&](const PickRow& row) { return row.url == url; });
    if (pick == list.end()) return;
    auto picks = picks_;
    auto& changed = picks[categoryID][static_cast<std::size_t>(pick - list.begin())];
    changed.isSelected = !changed.isSelected;
    setPicks(std::move(picks));
}

// An unknown category id changes nothing; otherwise every pick in that list is set to `selected`
// on a copy and published together.
void AppModel::selectAllPicks(const std::string& categoryID, bool selected) {
    if (!picks_.contains(categoryID)) return;
    auto picks = picks_;
    for (auto& pick : picks[categoryID]) pick.isSelected = selected;
    setPicks(std::move(picks));
}

// The Space tab's browser

void AppModel::browse(const std::string& folder, Done done) {
    // browsePath_ is a stack of folders, and the last one is the folder listed.
    browsePath_.push_back(folder);
    loadBrowseItems(std::move(done));
}

// Going back from the top level lists nothing new and only calls `done`.
void AppModel::browseBack(Done done) {
    if (browsePath_.empty()) {
        if (done) done();
        return;
    }
    browsePath_.pop_back();
    loadBrowseItems(std::move(done));
}

// Publishes the new place together with its state: listed (nothing to measure) or being
// measured.
void AppModel::loadBrowseItems(Done done) {
    // The generation is bumped before the empty check too, so a listing still in flight when the
    // user returns to the top is dropped.
    const std::uint64_t generation = ++browseGeneration_;
    if (browsePath_.empty()) {
        browseItems_.clear();
        isBrowsing_ = false;
        emit browseChanged();
        if (done) done();
        return;
    }
    const std::string folder = browsePath_.back();
    isBrowsing_ = true;
    browseItems_.clear();
    emit browseChanged();
    inBackground<std::vector<FolderSize>>([folder] { return SizeScanner::children(folder); },
                                          [this, generation, done](std::vector<FolderSize> items) {
                                              // Only the newest listing counts: the user may have moved on
                                              // meanwhile, and that folder is still being measured.
                                              if (generation == browseGeneration_) {
                                                  browseItems_ = std::move(items);
                                                  isBrowsing_ = false;
                                                  emit browseChanged();
                                              }
                                              // `done` runs even when the listing was dropped for
                                              // being stale.
                                              if (done) done();
                                          });
}

}  // namespace korvane
