// The Explorer's removals: one batch to the Trash through the path guard with one undo,
// old files, duplicate copies, the cleanup list, and archiving to another drive.

#include <sys/stat.h>

#include <map>

#include "cleanup/archiver.h"
#include "cleanup/byte_format.h"
#include "cleanup/clean_category.h"
#include "cleanup/cleaner.h"
#include "cleanup/path_guard.h"
#include "explorer/explorer_model.h"
#include "explorer/explorer_model_tasks.h"
#include "index/duplicate_finder.h"
#include "platform/mount_table.h"
#include "platform/path_parts.h"
#include "platform/sha256.h"
#include "ui/byte_text.h"

namespace korvane {

namespace {

// Paths that are still there, links counted as themselves.
std::set<std::string> stillThere(const std::vector<std::string>& paths) {
    std::set<std::string> present;
    for (const auto& path : paths) {
        struct stat info {};
        // lstat looks at the entry itself, so a broken symbolic link still counts as present. A
        // path whose check fails for any reason, such as a denied permission, counts as gone.
        if (::lstat(path.c_str(), &info) == 0) present.insert(path);
    }
    return present;
}

// The paths of `urls` that the check found missing.
std::set<std::string> goneOf(const std::vector<std::string>& urls, const std::set<std::string>& present) {
    std::set<std::string> gone;
    for (const auto& url : urls) {
        // A path listed twice in `urls` shows up once in the result, because the result is a set.
        if (!present.count(url)) gone.insert(url);
    }
    return gone;
}

// Which file a path names: device and inode, of the link itself when not following.
struct FileIdentity {
    // Zero device and inode are only defaults. identityOf fills both from a successful stat, and a
    // failed stat gives no identity at all.
    dev_t device = 0;
    ino_t inode = 0;
    // Two identities are equal only when both the device and the inode match, so equal inode
    // numbers on different drives are different files.
    bool operator==(const FileIdentity&) const = default;
};

// With `follow` set, stat resolves every link in the path to its target. Without it, lstat
// describes the last component as it stands. Either call failing gives nullopt.
std::optional<FileIdentity> identityOf(const std::string& path, bool follow) {
    struct stat info {};
    if ((follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) != 0) return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}

// Keeps the rows whose url is not in `urls`, in their original order.
std::vector<PickRow> withoutRows(const std::vector<PickRow>& rows, const std::set<std::string>& urls) {
    std::vector<PickRow> kept;
    for (const auto& row : rows) {
        if (!urls.count(row.url)) kept.push_back(row);
    }
    return kept;
}

// Joins at most the first two texts with "; ". An empty list gives an empty string, and a longer
// list is cut without saying so.
QString firstTwo(const std::vector<std::string>& texts) {
    QStringList parts;
    for (std::size_t i = 0; i < texts.size() && i < 2; ++i) parts << QString::fromStdString(texts[i]);
    return parts.join(QStringLiteral("; "));
}

}  // namespace

// ---- One batch to the Trash ------------------------------------------------------------------

void ExplorerModel::trash(const std::vector<std::string>& urls, const QString& name, std::function<void(bool)> done,
                          const QString& note) {
    // An empty request reports failure at once and leaves the batch, the message and the index
    // untouched.
    if (urls.empty()) {
        if (done) done(false);
        return;
    }
    // A pick-list category whose paths are exactly the requested ones. This lets the cleaner treat
    // the user's own selection like any other category.
    CleanCategory category;
    category.id = "userfiles";
    category.name = "Your files";
    category.paths = urls;
    category.isPickList = true;
    category.removesItems = true;
    // The guard is built from the home folder and these same paths. The cleaner carries it into
    // the background work.
    const Cleaner cleaner(PathGuard(home_, urls));
    // The cleaner, the category and the urls are captured by value, so the background work holds
    // its own copies while the model goes on changing.
    inBackground([cleaner, category, urls] { return cleaner.clean(category, CleanMode::moveToTrash, urls); },
                 [this, name, note, count = urls.size(), done](CleanResult result) {
                     // On success the count is the number requested, not the number actually
                     // moved, and the size is what the cleaner reports as freed. With any error,
                     // only the first two error texts are shown.
                     QString text = result.errors.empty()
                                        ? QStringLiteral("Moved ") +
                                              countedText(static_cast<std::int64_t>(count), "item") +
                                              QStringLiteral(" (") +
                                              QString::fromStdString(ByteFormat::longText(result.freedBytes)) +
                                              QStringLiteral(") to the Trash.")
                                        : QStringLiteral("Some items couldn't be moved: ") + firstTwo(result.errors);
                     // The caller's note, such as why some duplicates stayed, is appended after a
                     // single space to either kind of message.
                     if (!note.isEmpty()) text += QLatin1Char(' ') + note;
                     // The batch and its message change together, so whoever shows the
                     // message sees at once whether it can be undone.
                     lastBatchRecord_.reset();
                     // The moved items are noted as the model's own changes before the index is
                     // refreshed below.
                     noteOwnChanges(result.trashed);
                     lastBatch_ = std::move(result.trashed);
                     lastBatchMessage_ = text;
                     // A batch that moved nothing gets id 0, which means nothing can be undone.
                     // Otherwise ids count up, so the first batch is 1 and the next is 2, and a
                     // later undo can tell whether its batch is still the last one.
                     lastBatchId_ = lastBatch_.empty() ? 0 : ++batchCount_;
                     message_ = text;
                     messageIsProblem_ = !result.errors.empty();
                     // The message carries the batch id, so an Undo offered next to this message
                     // belongs to this very batch.
                     messageBatchId_ = lastBatchId_;
                     emit lastBatchChanged();
                     emit messageChanged();
                     // A record is kept only when bytes were freed and a recorder is set. The
                     // recorder may still decline by returning no date, and then this batch has no
                     // record for an undo to withdraw.
                     if (result.freedBytes > 0 && onRecord) {
                         if (const auto date = onRecord(name, result.freedBytes, true)) {
                             lastBatchRecord_ = LastBatchRecord{name, *date};
                         }
                     }
                     // The caller learns whether the batch had no errors only after the index
                     // refresh has finished.
                     const bool clean = result.errors.empty();
                     refreshIndex([done, clean] {
                         if (done) done(clean);
                     });
                 });
}

void ExplorerModel::undoLastBatch(Done done) {
    // A second Undo of the batch being put back (a double click) would only fail item by
    // item and report that failure over the first one's success.
    if (lastBatch_.empty() || undoingBatchId_ == lastBatchId_) {
        if (done) done();
        return;
    }
    // The batch, its id and its record are copied now, so a batch that finishes during the restore
    // cannot change what is put back or which record is withdrawn.
    const std::vector<TrashedItem> batch = lastBatch_;
    const std::uint64_t batchId = lastBatchId_;
    // The record of this batch: another batch that ends meanwhile brings its own.
    const std::optional<LastBatchRecord> record = lastBatchRecord_;
    // Marks this batch as being put back. Until the restore returns, a repeat call for the same id
    // returns at once.
    undoingBatchId_ = batchId;
    inBackground([batch] { return TrashUndo::restore(batch); },
                 [this, batch, batchId, record, done](std::vector<std::string> failures) {
                     const std::size_t count = batch.size();
                     // Every item of the batch is noted as the model's own change, whether or not
                     // it came back.
                     noteOwnChanges(batch);
                     // The mark is cleared only if it still names this batch.
                     if (undoingBatchId_ == batchId) undoingBatchId_ = 0;
                     // The batch and the message change together, so the batch's own text
                     // is never announced once more without its Undo. A batch that ended
                     // while this one was put back stays the one to undo.
                     if (lastBatchId_ == batchId) {
                         lastBatchId_ = 0;
                         lastBatch_.clear();
                         lastBatchMessage_.reset();
                         lastBatchRecord_.reset();
                     }
                     // On full success the text counts the whole batch. Otherwise it shows only
                     // the first two failure texts, with no lead-in.
                     message_ = failures.empty() ? QStringLiteral("Put back ") +
                                                       countedText(static_cast<std::int64_t>(count), "item") +
                                                       QStringLiteral(" from the Trash.")
                                                 : firstTwo(failures);
                     // The failure texts say what happened, not that it failed.
                     messageIsProblem_ = !failures.empty();
                     // Id 0 ties the message to no batch, so no Undo is offered next to it.
                     messageBatchId_ = 0;
                     emit lastBatchChanged();
                     emit messageChanged();
                     // The saved record is withdrawn only when every item came back and the batch
                     // had a record.
                     if (failures.empty() && record && onUndoRecord) onUndoRecord(record->date);
                     refreshIndex(done);
                 });
}

// ---- Old files --------------------------------------------------------------------------------

void ExplorerModel::trashSelectedOldFiles(Done done) {
    std::vector<std::string> urls;
    // Only the rows currently selected in the old-file lists are sent.
    for (const auto& row : selectedOldFiles()) urls.push_back(row.url);
    // The trash result is ignored. Instead, the disk is read again, so rows drop out only for
    // paths that are really gone, even after a partial failure.
    trash(urls, QStringLiteral("Old files"), [this, urls, done](bool) {
        inBackground([urls] { return stillThere(urls); },
                     [this, urls, done](std::set<std::string> present) {
                         const std::set<std::string> gone = goneOf(urls, present);
                         if (!gone.empty()) {
                             // Both lists are filtered, since a path may appear in either one.
                             setOldFiles(withoutRows(oldFiles_, gone));
                             setOldDownloads(withoutRows(oldDownloads_, gone));
                         }
                         if (done) done();
                     });
    });
}

// ---- Duplicates -------------------------------------------------------------------------------

void ExplorerModel::findDuplicates(Done done) {
    // A call without an index, or while a search is already running, finishes at once and starts
    // nothing.
    if (!index_ || isFindingDuplicates_) {
        if (done) done();
        return;
    }
    isFindingDuplicates_ = true;
    emit isFindingDuplicatesChanged();
    duplicateProgress_ = 0;
    emit duplicateProgressChanged();
    // The settings and the scope generation are read here on the model's thread, so the background
    // work never reads members.
    const std::int64_t minSize = duplicateMinSize_;
    const bool includeNoise = includeNoiseDuplicates_;
    const std::uint64_t generation = scopeGeneration_;
    // Progress reports go through a guarded pointer to the model rather than through `this`.
    QPointer<ExplorerModel> self(this);
    inBackground(
        [self, index = index_, minSize, includeNoise] {
            // When the requested minimum is below the index's own minimum size, the index is asked
            // with the smaller size. Otherwise its default file list is used.
            const std::vector<IndexedFile> candidates =
                minSize < index->minFileSize ? index->files(minSize) : index->files();
            auto progress = [self](int doneCount, int total) {
                // std::max keeps an empty total from dividing by zero. For example, 3 of 12 gives
                // 0.25, and 0 of 0 gives 0.
                const double share = static_cast<double>(doneCount) / std::max(total, 1);
                onMainThread(self, [share](ExplorerModel& model) {
                    model.duplicateProgress_ = share;
                    emit model.duplicateProgressChanged();
                });
            };
            return DuplicateFinder::groups(candidates, minSize, includeNoise, progress);
        },
        [this, generation, done](std::vector<DuplicateGroup> groups) {
            // The scope changed while the search ran, so the groups are dropped. Only the busy
            // flag is cleared.
            if (generation != scopeGeneration_) {
                // Found in the tree of a scope that is no longer shown.
                isFindingDuplicates_ = false;
                emit isFindingDuplicatesChanged();
                if (done) done();
                return;
            }
            // Every file of a group except its first is ticked in advance, and clones are left
            // unticked. For a group [a, b, c] where c is a clone, only b is ticked, so a stays.
            std::set<std::string> ticked;
            for (const auto& group : groups) {
                for (std::size_t i = 1; i < group.files.size(); ++i) {
                    if (!group.isClone(group.files[i])) ticked.insert(group.files[i]);
                }
            }
            // The groups are set before the selection that refers to them.
            setDuplicates(std::move(groups));
            setDuplicateSelection(std::move(ticked));
            isFindingDuplicates_ = false;
            emit isFindingDuplicatesChanged();
            if (done) done();
        });
}

void ExplorerModel::toggleDuplicate(const std::string& file, const DuplicateGroup& group) {
    std::set<std::string> selection = duplicateSelection_;
    // Unticking is always allowed. When erase removes the file, that alone is the change.
    if (selection.erase(file)) {
        setDuplicateSelection(std::move(selection));
        return;
    }
    selection.insert(file);
    // A new tick is kept only if the group still keeps a copy. Otherwise the selection stays as it
    // was and the user is told why.
    if (DuplicateFinder::keepsACopy(group, selection)) {
        setDuplicateSelection(std::move(selection));
    } else {
        setMessage(QStringLiteral("At least one copy is always kept."));
    }
}

std::int64_t ExplorerModel::selectedDuplicateBytes() const {
    std::int64_t total = 0;
    for (const auto& group : duplicates_) {
        for (const auto& file : group.files) {
            // Each ticked copy that is not a clone adds the group's byte size. For a 4 MB group
            // with two copies ticked, that is 8 MB, and clones add nothing.
            if (duplicateSelection_.count(file) && !group.isClone(file)) total += group.bytes;
        }
    }
    return total;
}

void ExplorerModel::trashSelectedDuplicates(Done done) {
    for (const auto& group : duplicates_) {
        // A single group that would lose every copy stops the whole request before anything is
        // read or moved.
        if (!DuplicateFinder::keepsACopy(group, duplicateSelection_)) {
            setMessage(
                QStringLiteral("Nothing was moved: one group would have lost every copy. At least one copy of "
                               "each file is always kept."));
            if (done) done();
            return;
        }
    }
    // Right before anything moves, each group's copy that stays is read again: when none
    // of them still holds the group's content, the group's ticked copies stay where they
    // are, since they may now be the only ones left. A ticked copy that is the very file
    // kept (a hard link, or reached through a link swapped in since the search) stays too:
    // moving it frees nothing and may take the kept copy with it.
    struct Check {
        std::vector<std::string> ticked;
        std::vector<std::string> notes;
    };
    // For each group with something ticked, its ticked files are kept in the group's own order.
    std::vector<std::pair<DuplicateGroup, std::vector<std::string>>> work;
    for (const auto& group : duplicates_) {
        std::vector<std::string> ticked;
        for (const auto& file : group.files) {
            if (duplicateSelection_.count(file)) ticked.push_back(file);
        }
        if (!ticked.empty()) work.emplace_back(group, std::move(ticked));
    }
    // Nothing ticked in any group means there is nothing to move, and no message is given.
    if (work.empty()) {
        if (done) done();
        return;
    }
    // The selection is copied, so the background check cannot see later ticks.
    const std::set<std::string> selection = duplicateSelection_;
    inBackground(
        [work, selection] {
            Check check;
            for (const auto& [group, ticked] : work) {
                std::optional<std::string> firstKept;
                std::optional<FileIdentity> kept;
                std::string keptName;
                for (const auto& file : group.files) {
                    // Only unticked files are candidates for the copy that stays, and they are
                    // tried in group order.
                    if (selection.count(file)) continue;
                    // The first unticked file is remembered, so the note can name it when no copy
                    // passes.
                    if (!firstKept) firstKept = file;
                    const auto before = identityOf(file, true);
                    const auto digest = sha256OfFile(file);
                    // A candidate passes only if its content hash equals the group id and it names
                    // the same file after hashing as before. A file swapped during the read is
                    // rejected, and the first candidate that passes is used.
                    if (before && digest && digest->hex == group.id && identityOf(file, true) == before) {
                        kept = before;
                        keptName = lastPathComponent(file);
                        break;
                    }
                }
                // No verified copy stays, so every ticked file of this group is left in place. If
                // the group had no unticked file, the note names its first file.
                if (!kept) {
                    check.notes.push_back(lastPathComponent(firstKept.value_or(group.files.front())) +
                                          " changed or is gone, so its other copies were kept.");
                    continue;
                }
                for (const auto& file : ticked) {
                    // The entry itself goes to the Trash: its last component is not followed.
                    if (identityOf(file, false) == kept) {
                        check.notes.push_back(lastPathComponent(file) + " is the same file as " + keptName +
                                              ", so it was kept.");
                    } else {
                        check.ticked.push_back(file);
                    }
                }
            }
            return check;
        },
        [this, done](Check check) {
            QStringList notes;
            // Only the first two notes are shown, joined by a space.
            for (std::size_t i = 0; i < check.notes.size() && i < 2; ++i) {
                notes << QString::fromStdString(check.notes[i]);
            }
            const QString note = notes.join(QLatin1Char(' '));
            // This note is never empty here: each ticked file either stays ticked or left a note,
            // and so does each skipped group.
            if (check.ticked.empty()) {
                setMessage(note, true);
                if (done) done();
                return;
            }
            // Only the files that passed the check are sent to the Trash, and the notes are added
            // to the batch's message.
            const std::vector<std::string> urls = check.ticked;
            trash(
                urls, QStringLiteral("Duplicate files"),
                [this, urls, done](bool) {
                    inBackground([urls] { return stillThere(urls); },
                                 [this, urls, done](std::set<std::string> present) {
                                     // Only the files that are really gone leave the groups and
                                     // the selection.
                                     forgetDuplicates(goneOf(urls, present));
                                     if (done) done();
                                 });
                },
                note);
        });
}

void ExplorerModel::forgetDuplicates(const std::set<std::string>& gone) {
    // An empty set leaves the groups and the selection untouched.
    if (gone.empty()) return;
    std::vector<DuplicateGroup> groups;
    for (const auto& group : duplicates_) {
        DuplicateGroup kept = group;
        kept.files.clear();
        for (const auto& file : group.files) {
            if (!gone.count(file)) kept.files.push_back(file);
        }
        // A group left with one file or none is no longer a duplicate and is dropped. For example,
        // [a, b] with b gone goes away.
        if (kept.files.size() > 1) groups.push_back(std::move(kept));
    }
    setDuplicates(std::move(groups));
    std::set<std::string> selection = duplicateSelection_;
    // Gone files are removed from the selection too, so no tick points at a file outside every
    // group.
    for (const auto& file : gone) selection.erase(file);
    setDuplicateSelection(std::move(selection));
}

void ExplorerModel::stageSelectedDuplicates() {
    for (const auto& group : duplicates_) {
        for (const auto& file : group.files) {
            // Every ticked file, clones included, is staged with its group's byte size.
            if (duplicateSelection_.count(file)) stage(file, group.bytes, QStringLiteral("Duplicates"));
        }
    }
}

// ---- The cleanup list -------------------------------------------------------------------------

void ExplorerModel::cleanQueue(Done done) {
    std::vector<std::string> urls;
    for (const auto& item : queue_.items) urls.push_back(item.url);
    if (urls.empty()) {
        if (done) done();
        return;
    }
    // The list is read again after the trash, because items may have been added or removed while
    // the batch ran.
    trash(urls, QStringLiteral("Cleanup list"), [this, done](bool) {
        const std::vector<QueuedItem> listed = queue_.items;
        std::vector<std::string> paths;
        for (const auto& item : listed) paths.push_back(item.url);
        inBackground([paths] { return stillThere(paths); },
                     [this, paths, done](std::set<std::string> present) {
                         // Items added while the check ran are kept as they are.
                         const std::set<std::string> checked(paths.begin(), paths.end());
                         // The new list is built through add rather than copied.
                         CleanupQueue next;
                         for (const auto& item : queue_.items) {
                             if (!checked.count(item.url) || present.count(item.url)) next.add(item);
                         }
                         setQueueItems(std::move(next.items));
                         if (done) done();
                     });
    });
}

// ---- Archiving --------------------------------------------------------------------------------

void ExplorerModel::archive(const std::vector<std::string>& urls, Done done) {
    if (urls.empty()) {
        if (done) done();
        return;
    }
    // A cancelled choice, or an empty path, ends the request without a message.
    const auto chosen = env_.chooseArchiveFolder(
        QStringLiteral("Choose a folder on another drive. Copies keep their place under \"Korvane Archive/<date>\"."));
    if (!chosen || chosen->empty()) {
        if (done) done();
        return;
    }
    const std::string destination = *chosen;
    // Another subvolume or a bind mount of the home's own file system is the same disk.
    const std::vector<MountEntry> mounts = readMountTable();
    const auto there = fileSystemPlace(destination, mounts);
    const auto here = fileSystemPlace(home_, mounts);
    // The request is refused when neither place resolves to a file system, or when both resolve to
    // the same one. If only one of them resolves, archiving goes ahead.
    if ((!there && !here) || (there && here && sameFileSystem(*there, *here))) {
        setMessage(
            QStringLiteral("That folder is on this computer's own disk, so moving there wouldn't free any "
                           "space. Choose an external or network drive."),
            true);
        if (done) done();
        return;
    }
    // The originals of an archive go to the Trash, but not as an undoable batch, so the previous
    // batch and its record are dropped first.
    lastBatchRecord_.reset();
    lastBatchId_ = 0;
    setLastBatch({}, std::nullopt);
    // The moment is taken once, so every copy of this request shares one dated folder.
    const Date moment = now();
    struct Archived {
        ArchiveResult result;
        std::set<std::string> present;
        std::vector<TrashedItem> trashed;
    };
    inBackground(
        [urls, destination, home = home_, moment] {
            Archived archived;
            // Where each original went, so the index reads just the folders that changed.
            const TrashOperation trash = [&archived](const std::string& path) {
                std::optional<std::string> where = TrashUndo::moveToTrash(path);
                archived.trashed.push_back(TrashedItem{path, where.value_or(std::string())});
                return where;
            };
            archived.result = Archiver::archive(urls, destination, home, moment, trash);
            // Existence is checked in the same background work, right after the move, for the
            // cleanup list update below.
            archived.present = stillThere(urls);
            return archived;
        },
        [this, urls, destination, done](Archived outcome) {
            const ArchiveResult& result = outcome.result;
            const QString folder = QString::fromStdString(lastPathComponent(destination));
            const std::size_t archived = result.archived.size();
            // With any error, the count is the number archived, followed by the first two errors.
            // Otherwise the message states the freed size and explains that the space comes back
            // only when the Trash is emptied.
            if (!result.errors.empty()) {
                setMessage(QStringLiteral("Archived ") + QString::number(archived) +
                               QStringLiteral("; some items were kept: ") + firstTwo(result.errors),
                           true);
            } else {
                setMessage(QStringLiteral("Copied ") + countedText(static_cast<std::int64_t>(archived), "item") +
                           QStringLiteral(" to ") + folder + QStringLiteral(" and moved the originals (") +
                           QString::fromStdString(ByteFormat::longText(result.freed)) +
                           QStringLiteral(") to the Trash; that space comes back when you empty the Trash."));
            }
            if (result.freed > 0 && onRecord) onRecord(QStringLiteral("Archived to ") + folder, result.freed, true);
            // Both the requested paths and the trash locations are noted as the model's own
            // changes.
            for (const auto& url : urls) noteOwnChange(url);
            noteOwnChanges(outcome.trashed);
            // Rows for every requested path leave the old-file lists, whatever the outcome.
            const std::set<std::string> requested(urls.begin(), urls.end());
            setOldFiles(withoutRows(oldFiles_, requested));
            setOldDownloads(withoutRows(oldDownloads_, requested));
            CleanupQueue next = queue_;
            // The cleanup list drops only the paths that no longer exist.
            for (const auto& url : urls) {
                if (!outcome.present.count(url)) next.remove(url);
            }
            setQueueItems(std::move(next.items));
            refreshIndex(done);
        });
}

}  // namespace korvane
