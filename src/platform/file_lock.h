#pragma once

// A lock that holds across processes: flock on a small lock file, released when the
// object goes (or the process ends, whichever comes first). Two cleans of one category
// and two writers of the history files take turns through it, whichever processes they
// run in.

#include <string>

#include "platform/file_descriptor.h"

namespace korvane {

class FileLock {
public:
    enum class Kind { shared, exclusive };

    // Creates the lock file when missing (owner-only, never through a final link) and
    // waits until the lock is granted. When the file cannot be opened the lock is not
    // held (`held()` false) and the caller goes on without it.
    FileLock(const std::string& path, Kind kind);
    FileLock(FileLock&&) = default;
    FileLock& operator=(FileLock&&) = default;

    bool held() const { return file_.isOpen(); }

private:
    FileDescriptor file_;
};

// Where lock files that only matter while the user is logged in go: $XDG_RUNTIME_DIR
// when it is set to an absolute folder, else the data folder (made when missing).
std::string lockFolder();

}  // namespace korvane
