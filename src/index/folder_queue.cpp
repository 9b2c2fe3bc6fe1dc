/*
 * Hands out the folders of a walk shared by several workers: starting paths begin pending with
 * parent -1, each worker takes one with next() and reports its subfolders with finished(), which
 * queues them under the given parent index.
 */
#include "index/folder_queue.h"

namespace korvane {

FolderQueue::FolderQueue(const std::vector<std::string>& starting) {
    pending_.reserve(starting.size());
    for (const std::string& path : starting) pending_.push_back({path, -1});
}

std::optional<FolderQueue::Folder> FolderQueue::next() {
    std::unique_lock guard(lock_);
    // An empty queue is not yet the end while some worker is active, since it may still add
    // folders.
    condition_.wait(guard, [this] { return !pending_.empty() || active_ == 0; });
    if (pending_.empty()) {
        // Wakes the other waiting workers so each of them also sees the end.
        condition_.notify_all();
        return std::nullopt;
    }
    // Taking from the back serves the newest folders first.
    Folder folder = std::move(pending_.back());
    pending_.pop_back();
    ++active_;
    return folder;
}

void FolderQueue::finished(std::vector<std::string> adding, std::int32_t parent) {
    {
        std::lock_guard guard(lock_);
        for (std::string& path : adding) pending_.push_back({std::move(path), parent});
        // Adding and the decrement happen under one lock, so no waiter sees active_ reach 0 before
        // the new folders are pending.
        --active_;
    }
    condition_.notify_all();
}

}  // namespace korvane
