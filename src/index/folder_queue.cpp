#include "index/folder_queue.h"

#include <iterator>

namespace korvane {

FolderQueue::FolderQueue(std::vector<std::string> starting) : pending_(std::move(starting)) {}

std::optional<std::string> FolderQueue::next() {
    std::unique_lock guard(lock_);
    condition_.wait(guard, [this] { return !pending_.empty() || active_ == 0; });
    if (pending_.empty()) {
        condition_.notify_all();
        return std::nullopt;
    }
    std::string folder = std::move(pending_.back());
    pending_.pop_back();
    ++active_;
    return folder;
}

void FolderQueue::finished(std::vector<std::string> adding) {
    {
        std::lock_guard guard(lock_);
        pending_.insert(pending_.end(), std::make_move_iterator(adding.begin()), std::make_move_iterator(adding.end()));
        --active_;
    }
    condition_.notify_all();
}

}  // namespace korvane
