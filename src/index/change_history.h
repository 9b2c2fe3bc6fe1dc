#pragma once

// Linux keeps no file-system event history, so the process keeps its own: every live
// watcher records what it reads under increasing event ids, and remembers from which id
// on it has had its whole tree in view without a gap. A replay from an id is answered
// from those records only when one watcher of the tree covers everything since that id;
// otherwise the answer is `needsFullRescan`, never an empty set that would hide changes.
// Folders that a watcher cannot watch at all (past the system's limit) have no records:
// a replay cannot vouch for them, and leaves them out. They are listed apart
// (`outOfView`), for whoever brings them up to date by walking them.
//
// Event ids are nanoseconds of the real-time clock, never smaller than the last id given
// out, so ids saved in an index by an earlier run lie before any coverage of this run.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "index/file_change_set.h"

namespace korvane {

class ChangeHistory {
public:
    // Makes the watcher's events read so far part of the history; false when that could
    // not be done within the given time.
    using Drain = std::function<bool(std::chrono::milliseconds)>;
    using Token = std::uint64_t;

    // Above this many folder entries the oldest records are dropped; replays from before
    // them can no longer be answered.
    static constexpr std::size_t defaultFolderLimit = 200'000;

    explicit ChangeHistory(std::size_t folderLimit = defaultFolderLimit) : folderLimit_(folderLimit) {}

    // The process-wide history that watchers record into and replays read.
    static ChangeHistory& shared();

    // A new id, greater than every id given out before.
    std::uint64_t nextEventID();
    // Records what every watcher has read so far, then gives a new id: changes made before
    // the call then lie before the id, and a replay from it does not repeat them.
    std::uint64_t currentEventID(std::chrono::milliseconds timeout = std::chrono::seconds(1));

    // A watcher of `root` (absolute, normalised) starts recording; not covering yet.
    Token open(std::string root, Drain drain);
    // The watcher has its whole tree in view from now on.
    void startCoverage(Token token);
    // Records one chunk of changes under a new id, which it returns (0 for an empty chunk
    // or an unknown token). A chunk that needs a full rescan ends the coverage.
    std::uint64_t record(Token token, FileChangeSet changes);
    // The folders of the watcher's tree that no watch reaches (past the system's watch
    // limit), each with everything below it. Replays leave them out.
    void setOutOfView(Token token, std::vector<std::string> folders);
    void close(Token token);

    // The folders changed after `eventID` at or below each of `under`, in first-report
    // order; `needsFullRescan` when some path is not covered since that id. Only what
    // the watches saw: changes in folders out of view are not in it.
    FileChangeSet replay(std::uint64_t eventID, const std::vector<std::string>& under,
                         std::chrono::milliseconds timeout);

    // The folders out of view of the running watchers at or below each of `under` (a path
    // inside one of them stands for it), each once: only a walk of them finds what
    // changed there.
    std::vector<std::string> outOfView(const std::vector<std::string>& under);

private:
    struct Record {
        std::uint64_t id = 0;
        FileChangeSet changes;
    };
    struct Watch {
        std::string root;
        Drain drain;
        std::uint64_t coveredFrom = UINT64_MAX;  // first id whose changes all are recorded
        std::deque<Record> records;
        std::size_t folderEntries = 0;
        std::vector<std::string> outOfView;
    };

    std::uint64_t nextEventIDLocked();
    void trimLocked(Watch& watch);

    std::mutex mutex_;
    std::size_t folderLimit_;
    std::uint64_t lastID_ = 0;
    Token nextToken_ = 1;
    std::unordered_map<Token, Watch> watches_;
};

}  // namespace korvane
