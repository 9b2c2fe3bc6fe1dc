#include "index/file_changes.h"

#include <chrono>
#include <thread>

#include "index/change_history.h"
#include "index/disk_index.h"

namespace korvane::FileChanges {

std::uint64_t currentEventID() {
    return ChangeHistory::shared().currentEventID();
}

FileChangeSet since(std::uint64_t eventID, const std::vector<std::string>& under, double settle, double timeout) {
    if (settle > 0) std::this_thread::sleep_for(std::chrono::duration<double>(settle));
    std::vector<std::string> paths;
    paths.reserve(under.size());
    for (const auto& path : under) paths.push_back(DiskIndex::normalize(path));
    auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(timeout));
    return ChangeHistory::shared().replay(eventID, paths, limit);
}

}  // namespace korvane::FileChanges
