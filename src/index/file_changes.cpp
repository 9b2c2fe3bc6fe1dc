/*
 * Forwards to the process-wide ChangeHistory, passing every caller path through
 * DiskIndex::normalize first so that it compares with the paths the history records.
 */
#include "index/file_changes.h"

#include <chrono>
#include <thread>

#include "index/change_history.h"
#include "index/disk_index.h"

namespace korvane::FileChanges {

std::uint64_t currentEventID() {
    return ChangeHistory::shared().currentEventID();
}

namespace {

std::vector<std::string> normalized(const std::vector<std::string>& paths) {
    std::vector<std::string> result;
    result.reserve(paths.size());
    for (const auto& path : paths) result.push_back(DiskIndex::normalize(path));
    return result;
}

}  // namespace

FileChangeSet since(std::uint64_t eventID, const std::vector<std::string>& under, double settle, double timeout) {
    // A zero or negative settle skips the wait.
    if (settle > 0) std::this_thread::sleep_for(std::chrono::duration<double>(settle));
    const std::vector<std::string> paths = normalized(under);
    // duration_cast truncates to whole milliseconds: a timeout of 0.0005 seconds becomes 0 ms.
    auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(timeout));
    return ChangeHistory::shared().replay(eventID, paths, limit);
}

std::vector<std::string> outOfView(const std::vector<std::string>& under) {
    return ChangeHistory::shared().outOfView(normalized(under));
}

}  // namespace korvane::FileChanges
