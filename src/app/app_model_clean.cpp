// Cleaning one category, the batch queue and undo.

#include <algorithm>
#include <utility>

#include "app/app_model.h"
#include "cleanup/clean_report.h"
#include "cleanup/counted.h"

namespace korvane {

namespace {

struct CleanOutcome {
    CleanResult result;
    std::optional<std::int64_t> freeAfter;
};

std::string joinFirstTwo(const std::vector<std::string>& texts) {
    std::string joined;
    for (std::size_t i = 0; i < texts.size() && i < 2; ++i) {
        if (i) joined += "; ";
        joined += texts[i];
    }
    return joined;
}

std::string trimmedBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string reportText(const CleanResult& result, CleanMode mode, std::optional<std::int64_t> freeBefore,
                       std::optional<std::int64_t> freeAfter) {
    std::string text;
    if (result.errors.empty() || result.freedBytes > 0) {
        text = CleanReport::message(result.freedBytes, mode, freeBefore, freeAfter);
    }
    if (!result.notes.empty()) {
        text += " ";
        for (std::size_t i = 0; i < result.notes.size(); ++i) text += (i ? " " : "") + result.notes[i];
    }
    if (!result.errors.empty()) text += " " + joinFirstTwo(result.errors);
    return trimmedBlanks(text);
}

}  // namespace

// The category row is reported through setRows twice before any work starts: once marked as
// cleaning, then again with its previous message cleared. The clean itself runs on a background
// thread, and its result is applied on return. If the row is missing or already cleaning, done is
// called at once and nothing is changed.
void AppModel::clean(const std::string& categoryID, CleanMode mode, Done done) {
    // std::exchange reads the one-shot automatic flag and resets it in the same step, so only this
    // clean is recorded as CleanSource::autoClean and later cleans are not.
    const bool automatic = std::exchange(nextCleanIsAutomatic_, false);
    const auto finish = [done] {
        if (done) done();
    };
    CategoryRow* row = findRow(categoryID);
    if (!row || row->isCleaning) return finish();
    {
        auto rows = rows_;
        CategoryRow& changed =
            *std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.id() == categoryID; });
        changed.isCleaning = true;
        setRows(rows);
        std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.id() == categoryID; })->message.reset();
        setRows(std::move(rows));
    }
    const CleanCategory category = findRow(categoryID)->category;
    // For a pick-list category, items is always engaged, even when no pick is selected, and then
    // it is empty. It is left as nullopt for other categories, and the reread below then falls
    // back to category.paths.
    std::optional<std::vector<std::string>> items;
    if (category.isPickList) {
        items.emplace();
        if (const auto found = picks_.find(categoryID); found != picks_.end()) {
            for (const auto& pick : found->second) {
                if (pick.isSelected) items->push_back(pick.url);
            }
        }
    }
    // The cleaner, the free space before, and the disk-status function are all captured by value,
    // so the background lambda never reads the model's members.
    const Cleaner cleaner = makeCleaner(allCategoryPaths());
    const auto freeBefore = freeSpace();
    auto diskStatus = environment_.diskStatus;
    inBackground<std::shared_ptr<CleanOutcome>>(
        [cleaner, category, mode, items, diskStatus, home = home_] {
            auto outcome = std::make_shared<CleanOutcome>();
            outcome->result = cleaner.clean(category, mode, items);
            // The free space after the clean is read on the background thread right after the
            // clean. If diskStatus gives no reading, freeAfter stays empty.
            if (const auto read = diskStatus(home)) outcome->freeAfter = read->free;
            return outcome;
        },
        [this, categoryID, category, mode, items, freeBefore, finish,
         automatic](std::shared_ptr<CleanOutcome> outcome) {
            const CleanResult& result = outcome->result;
            // These are the paths the clean was asked to touch: the selected picks, or else the
            // whole category. The same list is used below for noting changes and for remeasuring.
            const std::vector<std::string> reread = items ? *items : category.paths;
            // Every place the clean reached, also where no watch sees it, and the Trash's
            // side of what it moved there: the catch-up below reads them.
            std::vector<TrashedItem> touched = result.trashed;
            // Each requested path is added with an empty Trash side, so paths that were deleted
            // outright are noted as well.
            for (const auto& path : reread) touched.push_back(TrashedItem{path, {}});
            explorer_->noteOwnChanges(touched);
            // The catch-up runs once this is done, whatever became of the row.
            QTimer::singleShot(0, this, [this] { explorer_->refreshIndex(); });
            // The row can disappear while the clean runs. The catch-up above is already queued, so
            // only the row update is skipped.
            if (!findRow(categoryID)) return finish();

            auto rows = rows_;
            // rowOf looks the row up again in the local copy each time it is called. The copy is
            // never resized, so the reference it returns stays valid until setRows moves the copy.
            auto rowOf = [&]() -> CategoryRow& {
                return *std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.id() == categoryID; });
            };
            // Picks that were cleaned are taken out of the pick list and kept on the row as
            // removedPicks, so that undo can put them back.
            if (items) {
                std::vector<PickRow> removed;
                auto picks = picks_;
                if (auto found = picks.find(categoryID); found != picks.end()) {
                    for (const auto& pick : found->second) {
                        if (std::find(items->begin(), items->end(), pick.url) != items->end()) removed.push_back(pick);
                    }
                    std::erase_if(found->second, [&](const PickRow& pick) {
                        return std::find(items->begin(), items->end(), pick.url) != items->end();
                    });
                }
                rowOf().removedPicks = removed;
                setPicks(std::move(picks));
            }
            const std::int64_t freed = result.freedBytes;
            CategoryRow& changed = rowOf();
            changed.isCleaning = false;
            // The shown size drops by the freed amount and never goes below zero. For example, 100
            // bytes with 150 freed shows 0. A row with no size counts as 0.
            changed.bytes = std::max<std::int64_t>(0, changed.bytes.value_or(0) - freed);
            changed.isError = !result.errors.empty();
            // Items that went to the Trash are recorded even when the measurement shows no
            // gain, so the history and undo know exactly what was moved.
            changed.trashed = mode == CleanMode::moveToTrash && (freed > 0 || !result.trashed.empty());
            changed.undoItems = result.trashed;
            changed.lastFreed = freed;
            // reportText joins the byte message, the notes and up to two errors, then trims the
            // blanks at each end.
            changed.message = reportText(result, mode, freeBefore, outcome->freeAfter);

            std::optional<Date> recordDate;
            if (freed > 0 || !result.trashed.empty()) {
                std::vector<std::string> trashedPaths;
                for (const auto& item : result.trashed) trashedPaths.push_back(item.trashed);
                const Date now = environment_.now();
                const StoreResult stored = store_->addRecord(
                    CleanRecord{now, category.name, freed, mode == CleanMode::moveToTrash,
                                automatic ? CleanSource::autoClean : CleanSource::cleanup, trashedPaths});
                // When the store gives no date of its own, now is kept. undo later uses this date
                // to remove the same history record.
                if (stored) recordDate = stored.recordDate.value_or(now);
                reloadHistory();
            }
            changed.undoRecordDate = recordDate;
            setRows(std::move(rows));

            refreshStatus();
            // A remeasure is done only when bytes were actually freed.
            if (freed > 0) remeasureChanges(reread);
            // After a move to the Trash, the Trash is refreshed first, and done runs only after
            // that refresh.
            if (mode == CleanMode::moveToTrash) return refreshTrash(finish);
            finish();
        });
}

// Any id that is already queued, already cleaning, or repeated in the input is dropped. For
// example, [a, b, a] with b cleaning becomes [a]. If nothing is left, done is called at once.
void AppModel::cleanBatch(const std::vector<std::string>& categoryIDs, CleanMode mode, Done done) {
    // The accepted list is held in a shared_ptr so it stays alive across the chain of asynchronous
    // clean callbacks in runBatch.
    auto accepted = std::make_shared<std::vector<std::string>>();
    for (const auto& id : categoryIDs) {
        if (queuedCleans_.contains(id)) continue;
        if (const CategoryRow* row = findRow(id); row && row->isCleaning) continue;
        if (std::find(accepted->begin(), accepted->end(), id) != accepted->end()) continue;
        accepted->push_back(id);
    }
    if (accepted->empty()) {
        if (done) done();
        return;
    }
    queuedCleans_.insert(accepted->begin(), accepted->end());
    emit queuedCleansChanged();
    runBatch(accepted, 0, mode, std::move(done));
}

// runBatch works through the ids one at a time. Each clean's completion callback starts the next
// index, so cleans never overlap. For example, with [a, b], a is cleaned, then b is cleaned, and
// at index 2 done is called.
void AppModel::runBatch(std::shared_ptr<std::vector<std::string>> ids, std::size_t next, CleanMode mode, Done done) {
    if (next == ids->size()) {
        if (done) done();
        return;
    }
    const std::string id = (*ids)[next];
    // An id leaves queuedCleans_ just before its clean starts. This is why clean's own isCleaning
    // check does not skip it.
    queuedCleans_.erase(id);
    emit queuedCleansChanged();
    clean(id, mode, [this, ids, next, mode, done] { runBatch(ids, next + 1, mode, done); });
}

// undo restores the row's Trash items in the background. undoItems and the trashed flag are
// cleared even when some restores fail.
void AppModel::undo(const std::string& categoryID, Done done) {
    const auto finish = [done] {
        if (done) done();
    };
    const CategoryRow* row = findRow(categoryID);
    if (!row || row->undoItems.empty()) return finish();
    const std::vector<TrashedItem> items = row->undoItems;
    inBackground<std::vector<std::string>>(
        [items] { return TrashUndo::restore(items); },
        [this, categoryID, items, finish](std::vector<std::string> failures) {
            explorer_->noteOwnChanges(items);
            QTimer::singleShot(0, this, [this] { explorer_->refreshIndex(); });
            if (!findRow(categoryID)) return finish();
            auto rows = rows_;
            CategoryRow& changed =
                *std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.id() == categoryID; });
            changed.undoItems.clear();
            changed.trashed = false;
            changed.isError = !failures.empty();
            // When restores fail, only the first two failure texts are shown. The size, picks and
            // history record are left as they were.
            if (!failures.empty()) {
                changed.message = joinFirstTwo(failures);
            } else {
                changed.message =
                    "Put back " + counted(static_cast<std::int64_t>(items.size()), "item") + " from the Trash.";
                // This adds back exactly the lastFreed amount that clean subtracted, not a fresh
                // measurement.
                changed.bytes = changed.bytes.value_or(0) + changed.lastFreed;
                if (!changed.removedPicks.empty()) {
                    auto picks = picks_;
                    auto& list = picks[categoryID];
                    // Restored picks come back deselected. The list is then stable-sorted by
                    // bytes, largest first, so picks of equal size keep their order.
                    for (auto pick : changed.removedPicks) {
                        pick.isSelected = false;
                        list.push_back(std::move(pick));
                    }
                    setPicks(picks);
                    std::stable_sort(list.begin(), list.end(),
                                     [](const PickRow& a, const PickRow& b) { return a.bytes > b.bytes; });
                    setPicks(std::move(picks));
                    changed.removedPicks.clear();
                }
                // The history record written by clean is removed, so the history no longer shows a
                // clean that was undone.
                if (changed.undoRecordDate) {
                    store_->removeRecord(*changed.undoRecordDate);
                    reloadHistory();
                }
            }
            setRows(std::move(rows));
            // A remeasure is done only if at least one item was restored. For example, 3 items
            // with 3 failures skip it, and 3 items with 1 failure remeasure.
            if (failures.size() < items.size()) {
                std::vector<std::string> places;
                for (const auto& item : items) places.push_back(item.original);
                remeasureChanges(places);
            }
            refreshTrash([this, finish] {
                refreshStatus();
                finish();
            });
        });
}

}  // namespace korvane
