#pragma once

// Keeps a live eye on folder trees and hands batches of changes to a handler. Changes
// are gathered for `latency` seconds after the first one, so a burst arrives as one
// batch. The handler runs on the watcher's own worker thread, one batch at a time, and
// never on the caller's thread: it must hand what it gets to whoever owns the index.
//
// Everything the watcher reads is also recorded in the process's change history, so a
// later FileChanges::since can replay it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "index/change_history.h"
#include "index/file_change_set.h"

namespace korvane {

class FileWatcher {
public:
    // The batch's changes and the event id of its last recorded change.
    using Handler = std::function<void(const FileChangeSet&, std::uint64_t)>;

    // Opens the watch without starting it; when the system refuses one, the watcher is
    // inert: start() and stop() do nothing and no batch ever arrives.
    FileWatcher(std::vector<std::string> paths, double latency, Handler handler,
                ChangeHistory& history = ChangeHistory::shared());
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // Called once, on a background thread, when the trees hold more folders than the
    // system lets one user watch. The folders that found a watch stay in view and their
    // changes arrive as before; the others go unseen by the batches and by replays of the
    // history, and no batch asks for a full rescan because of them: FileChanges::outOfView
    // names them, for whoever walks them. Set it before start().
    void onWatchLimit(std::function<void()> notice);
    // Places at most `most` watches, as if the system's limit were that low (0, the
    // default: as many as the system lets the user place). Set it before start().
    void setWatchLimit(std::size_t most);

    // Puts every folder of the trees in view (this takes a walk of their folders, so
    // call it off the main thread for big trees) and starts delivering. Changes made
    // after it returns are seen. A second call does nothing.
    void start();
    // Stops delivering and drops the watch; a second call does nothing. Safe from
    // within the handler.
    void stop();

    bool hasStream() const;

private:
    struct Stream;
    mutable std::mutex control_;  // start() and stop() may come from different threads
    std::shared_ptr<Stream> stream_;
};

}  // namespace korvane
