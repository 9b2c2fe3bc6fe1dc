#include "index/file_watcher.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

#include "index/disk_index.h"
#include "platform/inotify_tree.h"

namespace korvane {

namespace {

using Clock = std::chrono::steady_clock;

// The part of a change set that lies at or below `root`.
FileChangeSet restrictedTo(const FileChangeSet& changes, const std::string& root) {
    FileChangeSet part;
    part.needsFullRescan = changes.needsFullRescan;
    for (const auto& folder : changes.folders) {
        if (isAtOrUnder(folder, root)) part.folders.push_back(folder);
    }
    for (const auto& subtree : changes.subtrees) {
        if (isAtOrUnder(subtree, root)) part.subtrees.insert(subtree);
    }
    return part;
}

}  // namespace

// Shared by the watcher and its worker thread, so a worker that outlives a stop() from
// within the handler still has everything it touches.
struct FileWatcher::Stream {
    Stream(std::vector<std::string> roots, double latencySeconds, Handler callback, ChangeHistory& changeHistory)
        : paths(roots),
          tree(std::move(roots)),
          latency(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(latencySeconds))),
          handler(std::move(callback)),
          history(changeHistory) {}

    ~Stream() {
        if (wake >= 0) close(wake);
    }

    std::vector<std::string> paths;
    InotifyTree tree;
    Clock::duration latency;
    Handler handler;
    ChangeHistory& history;
    int wake = -1;
    std::atomic<bool> stopping{false};
    std::thread worker;
    std::vector<ChangeHistory::Token> tokens;  // one per path, in the order of `paths`
    bool rootLost = false;
    std::function<void()> limitNotice;
    bool limitNoticed = false;
    std::set<std::string> publishedOutOfView;

    // What is in view covers the trees, apart from the folders the watch limit left out.
    bool inView() const { return tree.complete() || (tree.limitReached() && tree.rootsWatched()); }

    void noticeLimit() {
        if (limitNoticed || !limitNotice) return;
        limitNoticed = true;
        limitNotice();
    }

    // Guards the tree, the pending batch and its id: the worker and replays both drain.
    std::mutex mutex;
    FileChangeCollector pending;
    Clock::time_point deadline;
    std::uint64_t lastID = 0;

    // Reads what waits, records it in the history and adds it to the pending batch.
    bool drain(std::chrono::milliseconds timeout) {
        // Polled rather than timed: the lock is short-held except while the tree is walked.
        const auto giveUp = Clock::now() + timeout;
        std::unique_lock lock(mutex, std::try_to_lock);
        while (!lock.owns_lock()) {
            if (Clock::now() >= giveUp) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            lock.try_lock();
        }
        drainLocked();
        return true;
    }

    // Tells the history which folders no watch reaches, when that has changed.
    void publishOutOfView() {
        if (tree.outOfView() == publishedOutOfView) return;
        publishedOutOfView = tree.outOfView();
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            std::vector<std::string> part;
            for (const auto& folder : publishedOutOfView) {
                if (isAtOrUnder(folder, paths[i])) part.push_back(DiskIndex::normalize(folder));
            }
            history.setOutOfView(tokens[i], std::move(part));
        }
    }

    void drainLocked() {
        InotifyChanges raw;
        tree.readAvailable(raw);
        publishOutOfView();
        if (raw.empty()) return;
        FileChangeSet chunk = normalized(raw);
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            std::uint64_t id = history.record(tokens[i], restrictedTo(chunk, paths[i]));
            if (id > lastID) lastID = id;
        }
        if (raw.rootChanged) rootLost = true;
        if (raw.lost && !rootLost && inView()) {
            for (auto token : tokens) history.startCoverage(token);  // the tree is back in view
        }
        if (raw.limitReached) noticeLimit();
        if (pending.result().empty()) deadline = Clock::now() + latency;
        pending.add(chunk);
    }

    FileChangeSet normalized(const InotifyChanges& raw) {
        FileChangeCollector collector;
        std::unordered_map<std::string, std::string> cache;
        auto normalize = [&](const std::string& path) -> const std::string& {
            auto [entry, added] = cache.try_emplace(path);
            if (added) entry->second = DiskIndex::normalize(path);
            return entry->second;
        };
        for (const auto& folder : raw.folders) collector.addFolder(normalize(folder));
        for (const auto& subtree : raw.subtrees) collector.addSubtree(normalize(subtree));
        if (raw.lost || raw.rootChanged) collector.markFullRescan();
        return collector.take();
    }

    void run() {
        pthread_setname_np(pthread_self(), "korvane.watcher");
        for (;;) {
            int waitMs = -1;
            {
                std::lock_guard lock(mutex);
                if (!pending.result().empty()) {
                    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
                    waitMs = static_cast<int>(std::max<std::int64_t>(left, 0));
                }
            }
            pollfd watched[2] = {{tree.descriptor(), POLLIN, 0}, {wake, POLLIN, 0}};
            poll(watched, 2, waitMs);
            if (stopping) return;
            if (watched[0].revents & POLLIN) {
                std::lock_guard lock(mutex);
                drainLocked();
            }
            FileChangeSet batch;
            std::uint64_t batchID = 0;
            {
                std::lock_guard lock(mutex);
                if (pending.result().empty() || Clock::now() < deadline) continue;
                batch = pending.take();
                batchID = lastID;
            }
            if (handler) handler(batch, batchID);
            if (stopping) return;
        }
    }
};

FileWatcher::FileWatcher(std::vector<std::string> paths, double latency, Handler handler, ChangeHistory& history) {
    for (auto& path : paths) path = DiskIndex::normalize(path);
    auto stream = std::make_shared<Stream>(std::move(paths), latency, std::move(handler), history);
    stream->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stream->tree.valid() && stream->wake >= 0) stream_ = std::move(stream);
}

FileWatcher::~FileWatcher() {
    stop();
}

bool FileWatcher::hasStream() const {
    std::lock_guard lock(control_);
    return stream_ != nullptr;
}

void FileWatcher::onWatchLimit(std::function<void()> notice) {
    std::lock_guard control(control_);
    if (!stream_) return;
    std::lock_guard lock(stream_->mutex);
    stream_->limitNotice = std::move(notice);
}

void FileWatcher::setWatchLimit(std::size_t most) {
    std::lock_guard control(control_);
    if (!stream_) return;
    std::lock_guard lock(stream_->mutex);
    stream_->tree.setWatchLimit(most);
}

void FileWatcher::start() {
    std::lock_guard control(control_);
    if (!stream_ || stream_->worker.joinable()) return;
    Stream& stream = *stream_;
    std::weak_ptr<Stream> weak = stream_;
    // Replays may drain through a token as soon as it is open: hold the lock throughout.
    std::lock_guard lock(stream.mutex);
    for (const auto& path : stream.paths) {
        stream.tokens.push_back(stream.history.open(path, [weak](std::chrono::milliseconds timeout) {
            auto alive = weak.lock();
            return alive && alive->drain(timeout);
        }));
    }
    const bool watchedAll = stream.tree.watchAll();
    stream.publishOutOfView();
    if (watchedAll || stream.inView()) {
        // Past the watch limit what found a watch is still followed; a full rescan would
        // meet the same limit again. The rest stays out of view of the live batches and
        // of replays; the history lists it for whoever walks it.
        for (auto token : stream.tokens) stream.history.startCoverage(token);
        if (!stream.tree.complete()) stream.noticeLimit();
    } else {
        // Part of the tree is out of view from the start: whoever follows these batches
        // must build anew.
        stream.pending.markFullRescan();
        stream.deadline = Clock::now() + stream.latency;
    }
    stream.worker = std::thread([shared = stream_] { shared->run(); });
}

void FileWatcher::stop() {
    std::shared_ptr<Stream> stream;
    {
        std::lock_guard control(control_);
        stream = std::move(stream_);
    }
    if (!stream) return;
    for (auto token : stream->tokens) stream->history.close(token);
    stream->stopping = true;
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = write(stream->wake, &one, sizeof one);
    if (stream->worker.joinable()) {
        if (stream->worker.get_id() == std::this_thread::get_id()) {
            stream->worker.detach();  // called from the handler: the worker ends on its own
        } else {
            stream->worker.join();
        }
    }
}

}  // namespace korvane
