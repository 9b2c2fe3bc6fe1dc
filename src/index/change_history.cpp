#include "index/change_history.h"

#include <algorithm>
#include <utility>

#include "platform/inotify_tree.h"

namespace korvane {

ChangeHistory& ChangeHistory::shared() {
    static ChangeHistory history;
    return history;
}

std::uint64_t ChangeHistory::nextEventID() {
    std::lock_guard lock(mutex_);
    return nextEventIDLocked();
}

std::uint64_t ChangeHistory::currentEventID(std::chrono::milliseconds timeout) {
    std::vector<Drain> drains;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [token, watch] : watches_) drains.push_back(watch.drain);
    }
    // A watcher that cannot be asked in time only makes later replays repeat a change.
    for (const auto& drain : drains) {
        if (drain) drain(timeout);
    }
    return nextEventID();
}

std::uint64_t ChangeHistory::nextEventIDLocked() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    auto nanoseconds = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    lastID_ = std::max(lastID_ + 1, nanoseconds);
    return lastID_;
}

ChangeHistory::Token ChangeHistory::open(std::string root, Drain drain) {
    std::lock_guard lock(mutex_);
    Token token = nextToken_++;
    Watch& watch = watches_[token];
    watch.root = std::move(root);
    watch.drain = std::move(drain);
    return token;
}

void ChangeHistory::startCoverage(Token token) {
    std::lock_guard lock(mutex_);
    auto found = watches_.find(token);
    if (found != watches_.end()) found->second.coveredFrom = nextEventIDLocked();
}

std::uint64_t ChangeHistory::record(Token token, FileChangeSet changes) {
    if (changes.empty()) return 0;
    std::lock_guard lock(mutex_);
    auto found = watches_.find(token);
    if (found == watches_.end()) return 0;
    Watch& watch = found->second;
    std::uint64_t id = nextEventIDLocked();
    if (changes.needsFullRescan) {
        // Nothing before this point can be replayed; the watcher starts coverage again
        // once its tree is fully in view.
        watch.coveredFrom = UINT64_MAX;
        watch.records.clear();
        watch.folderEntries = 0;
        return id;
    }
    watch.folderEntries += changes.folders.size();
    watch.records.push_back(Record{id, std::move(changes)});
    trimLocked(watch);
    return id;
}

void ChangeHistory::trimLocked(Watch& watch) {
    while (watch.folderEntries > folderLimit_ && !watch.records.empty()) {
        const Record& oldest = watch.records.front();
        // A replay from before this record's id would miss it.
        if (watch.coveredFrom != UINT64_MAX) watch.coveredFrom = std::max(watch.coveredFrom, oldest.id);
        watch.folderEntries -= oldest.changes.folders.size();
        watch.records.pop_front();
    }
}

void ChangeHistory::setOutOfView(Token token, std::vector<std::string> folders) {
    std::lock_guard lock(mutex_);
    auto found = watches_.find(token);
    if (found != watches_.end()) found->second.outOfView = std::move(folders);
}

void ChangeHistory::close(Token token) {
    std::lock_guard lock(mutex_);
    watches_.erase(token);
}

FileChangeSet ChangeHistory::replay(std::uint64_t eventID, const std::vector<std::string>& under,
                                    std::chrono::milliseconds timeout) {
    FileChangeSet cannotReplay({}, {}, true);
    auto coveringWatch = [&](const std::string& path) -> Watch* {
        for (auto& [token, watch] : watches_) {
            if (watch.coveredFrom <= eventID && isAtOrUnder(path, watch.root)) return &watch;
        }
        return nullptr;
    };

    std::vector<Drain> drains;
    {
        std::lock_guard lock(mutex_);
        // An id this process never gave out comes from an earlier run.
        if (eventID > lastID_) return cannotReplay;
        for (const auto& path : under) {
            Watch* watch = coveringWatch(path);
            if (watch == nullptr) return cannotReplay;
            drains.push_back(watch->drain);
        }
    }
    // Events that happened before this call may still wait in a watcher's queue.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (const auto& drain : drains) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (!drain || !drain(std::max(left, std::chrono::milliseconds(0)))) return cannotReplay;
    }

    std::lock_guard lock(mutex_);
    FileChangeCollector collector;
    for (const auto& path : under) {
        Watch* watch = coveringWatch(path);  // again: the drain may have ended the coverage
        if (watch == nullptr) return cannotReplay;
        auto first = std::upper_bound(watch->records.begin(), watch->records.end(), eventID,
                                      [](std::uint64_t id, const Record& record) { return id < record.id; });
        for (auto record = first; record != watch->records.end(); ++record) {
            for (const auto& folder : record->changes.folders) {
                const bool whole = record->changes.subtrees.contains(folder);
                if (whole && isAtOrUnder(path, folder)) {
                    collector.addSubtree(path);  // everything below a rescanned ancestor
                } else if (whole && isAtOrUnder(folder, path)) {
                    collector.addSubtree(folder);
                } else if (isAtOrUnder(folder, path)) {
                    collector.addFolder(folder);
                }
            }
        }
    }
    return collector.take();
}

std::vector<std::string> ChangeHistory::outOfView(const std::vector<std::string>& under) {
    std::lock_guard lock(mutex_);
    FileChangeCollector collector;
    for (const auto& path : under) {
        for (const auto& [token, watch] : watches_) {
            for (const auto& folder : watch.outOfView) {
                if (isAtOrUnder(path, folder)) {
                    collector.addFolder(path);
                } else if (isAtOrUnder(folder, path)) {
                    collector.addFolder(folder);
                }
            }
        }
    }
    return collector.take().folders;
}

}  // namespace korvane
