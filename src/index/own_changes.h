#pragma once

// The folders Korvane itself emptied or filled again (moves to and from the Trash,
// deletions, a tool's clean), gathered on the window's thread and taken by the next
// catch-up on a worker: it reads them whether or not a watch saw them change, so they
// reach the index also past the system's watch limit.

#include <mutex>

#include "index/file_change_set.h"

namespace korvane {

class OwnChanges {
public:
    void add(const FileChangeSet& changes) {
        std::lock_guard lock(mutex_);
        collector_.add(changes);
    }

    // Everything noted so far; what is noted after this call waits for the next one.
    FileChangeSet take() {
        std::lock_guard lock(mutex_);
        return collector_.take();
    }

private:
    std::mutex mutex_;
    FileChangeCollector collector_;
};

}  // namespace korvane
