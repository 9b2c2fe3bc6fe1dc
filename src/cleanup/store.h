#pragma once

// The one owner of Korvane's history on disk: the clean records ("history.json"), the
// free-space snapshots taken after home rescans ("snapshots.json", the last 30 kept by
// the caller's limit) and the hourly free-space samples ("samples.json", 90 days). Each
// query reads its file whole and each change that alters it rewrites it whole and atomically, under one
// lock per store and a lock file per history file ("history.lock" beside
// "history.json"), so a reader never sees half a change and two changes never
// overwrite each other, whether they come from two threads or two processes.
//
// A file that cannot be read or decoded reads as an empty list and stays where it is.
// The next change to it first sets it aside as "<name>.unreadable-<unix seconds>.json"
// and then starts a new list; if it cannot be set aside, the change is refused and the
// file is kept as it is. Every change reports whether it reached the disk.
//
// Paths are bytes on Linux, JSON text is UTF-8: a path that is not UTF-8 is also kept
// exactly, percent-encoded, under a key of its own ("trashedPathBytes" beside a record's
// "trashedPaths", "folderBytes" beside a snapshot's "folders"), so it comes back byte for
// byte while files holding only UTF-8 paths are written as they always were.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cleanup/clean_record.h"
#include "cleanup/free_sample.h"
#include "cleanup/snapshot.h"
#include "platform/date.h"

namespace korvane {

struct StoreResult {
    bool stored = false;
    std::string error;  // why the change was not stored, as a sentence; empty when stored
    // The date under which a new record was stored: the asked one, moved on by the
    // smallest step while another record already has it. Absent when nothing was appended.
    std::optional<Date> recordDate;

    explicit operator bool() const { return stored; }
};

class Store {
public:
    // $KORVANE_DATA_DIR when set and not empty, else the XDG data folder's "Korvane".
    static std::string defaultDirectory();

    // Creates the folder and its parents; a failure shows up as refused changes later.
    explicit Store(std::string directory = defaultDirectory());
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const std::string& directory() const { return directory_; }

    // The stored lists in the order they were appended; empty when missing or unreadable.
    std::vector<Snapshot> snapshots() const;
    std::vector<CleanRecord> history() const;
    std::vector<FreeSample> samples() const;

    // Appends the snapshot and keeps only the last `keep` (a negative keep counts as 0).
    StoreResult addSnapshot(const Snapshot& snapshot, int keep);
    // Appends the record; its date is moved on by the smallest step while it equals
    // another record's, so undo by date never takes two records (see recordDate).
    StoreResult addRecord(const CleanRecord& record);
    // Appends the scan record "<name> · <size>" unless the last scan record is less than
    // an hour before `at` (or after it).
    StoreResult recordScan(const std::string& name, std::int64_t bytes, Date at);
    // Clears the Trash state of records whose listed items have all left the Trash.
    StoreResult reconcileTrash();
    // Clears the Trash state of every record (after the Trash was emptied).
    StoreResult markTrashEmptied();
    // Removes every record, or every record not in the Trash when `keepingTrashed`.
    StoreResult clearHistory(bool keepingTrashed);
    // Removes the records made at exactly `date` (undo of a clean).
    StoreResult removeRecord(Date date);
    // Appends the sample unless the last one is less than `minInterval` seconds older,
    // then drops samples more than `keepDays` days older than it.
    StoreResult addSample(const FreeSample& sample, double minInterval, double keepDays = 90);

private:
    template <typename Element>
    StoreResult update(const char* name, const std::function<void(std::vector<Element>&)>& rule);
    template <typename Element>
    std::vector<Element> list(const char* name) const;

    std::string directory_;
    mutable std::mutex lock_;
};

}  // namespace korvane
