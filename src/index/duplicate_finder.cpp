#include "index/duplicate_finder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "index/noise_paths.h"
#include "platform/concurrent_loop.h"
#include "platform/file_fingerprint.h"
#include "platform/long_path.h"
#include "platform/physical_offset.h"
#include "platform/sha256.h"

namespace korvane::DuplicateFinder {

namespace {

constexpr std::int64_t quickBytes = 65'536;

struct Candidate {
    const IndexedFile* file = nullptr;
    std::int64_t length = 0;  // at the start of the search
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

std::optional<Candidate> candidate(const IndexedFile& file) {
    struct statx info {};
    if (!statxAnyLength(file.url, STATX_TYPE | STATX_SIZE | STATX_INO, info) || !S_ISREG(info.stx_mode)) {
        return std::nullopt;  // gone, unreadable or no longer a file: it could not be hashed either
    }
    return Candidate{&file, static_cast<std::int64_t>(info.stx_size), makedev(info.stx_dev_major, info.stx_dev_minor),
                     info.stx_ino};
}

// Buckets keyed by digest, in the order their first file was added.
template <typename Item>
class Buckets {
public:
    void add(const std::string& key, Item item) {
        const auto [found, added] = index_.try_emplace(key, buckets_.size());
        if (added) buckets_.push_back({key, {}});
        buckets_[found->second].second.push_back(std::move(item));
    }
    std::vector<std::pair<std::string, std::vector<Item>>>& all() { return buckets_; }

private:
    std::unordered_map<std::string, std::size_t> index_;
    std::vector<std::pair<std::string, std::vector<Item>>> buckets_;
};

// Runs body(i) for each file of a size group; a large group spreads its files over the
// cores, since one worker would otherwise read them all alone.
template <typename Body>
void forEachFile(std::size_t count, Body&& body) {
    if (count >= 32) {
        concurrentPerform(count, body);
    } else {
        for (std::size_t i = 0; i < count; ++i) body(i);
    }
}

// One size group, from hard-link removal to finished groups.
std::vector<DuplicateGroup> examine(const std::vector<Candidate>& sameLength) {
    // Later links to a file already in the list cost nothing and are dropped.
    std::vector<const Candidate*> distinct;
    std::set<std::pair<std::uint64_t, std::uint64_t>> identities;
    for (const auto& file : sameLength) {
        if (identities.insert({file.device, file.inode}).second) distinct.push_back(&file);
    }
    if (distinct.size() < 2) return {};

    // A first look at 4 KiB of each file: one whose start matches no other start of its
    // size group cannot be a copy, and costs no SHA-256 at all.
    std::vector<std::optional<std::uint64_t>> starts(distinct.size());
    forEachFile(distinct.size(), [&](std::size_t i) { starts[i] = fingerprintOfStart(distinct[i]->file->url); });
    std::unordered_map<std::uint64_t, int> sharing;
    for (const auto& start : starts) {
        if (start) ++sharing[*start];
    }
    std::vector<const Candidate*> likely;
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        if (starts[i] && sharing[*starts[i]] > 1) likely.push_back(distinct[i]);
    }
    if (likely.size() < 2) return {};

    // Quick pass over the first 64 KiB. A file that cannot be read can never match
    // anything: it is simply left out.
    std::vector<std::optional<FileDigest>> quickDigests(likely.size());
    forEachFile(likely.size(),
                [&](std::size_t i) { quickDigests[i] = sha256OfFile(likely[i]->file->url, quickBytes); });
    Buckets<std::size_t> quick;
    for (std::size_t i = 0; i < likely.size(); ++i) {
        if (quickDigests[i]) quick.add(quickDigests[i]->hex, i);
    }

    // Whole-content pass over the files whose quick digests collide. A short file's quick
    // digest already covers all of it in one read; a longer one is read again from its
    // first byte, so that its digest never joins bytes read before and after a change.
    std::vector<std::size_t> colliding;
    for (const auto& [key, members] : quick.all()) {
        if (members.size() >= 2) colliding.insert(colliding.end(), members.begin(), members.end());
    }
    std::vector<std::optional<FileDigest>> fullDigests(likely.size());
    forEachFile(colliding.size(), [&](std::size_t at) {
        const std::size_t i = colliding[at];
        const std::int64_t length = likely[i]->length;
        auto digest = length <= quickBytes ? std::move(quickDigests[i]) : sha256OfFile(likely[i]->file->url);
        // A different length now means the file changed during the search.
        if (digest && digest->bytesRead == length) fullDigests[i] = std::move(digest);
    });

    std::vector<DuplicateGroup> found;
    for (const auto& [quickKey, members] : quick.all()) {
        if (members.size() < 2) continue;
        Buckets<const Candidate*> full;
        for (const auto i : members) {
            if (fullDigests[i]) full.add(fullDigests[i]->hex, likely[i]);
        }
        for (auto& [fullKey, copies] : full.all()) {
            if (copies.size() < 2) continue;
            std::sort(copies.begin(), copies.end(),
                      [](const Candidate* a, const Candidate* b) { return a->file->url < b->file->url; });
            DuplicateGroup group;
            group.id = fullKey;
            for (const auto* copy : copies) {
                // Equal lengths may still count differently (a sparse copy): one copy is
                // worth the most any of them counts, whatever order the files came in.
                group.bytes = std::max(group.bytes, copy->file->bytes);
                const std::string& path = copy->file->url;
                group.files.push_back(path);
                group.counted.emplace(path, copy->file->bytes);
                if (const auto offset = physicalOffset(path)) {
                    group.physical.emplace(path, PhysicalPlace{copy->device, *offset});
                }
            }
            found.push_back(std::move(group));
        }
    }
    return found;
}

}  // namespace

std::optional<std::int64_t> physicalOffset(const std::string& path) {
    return korvane::physicalOffset(path);
}

bool keepsACopy(const DuplicateGroup& group, const std::set<std::string>& removing) {
    return std::any_of(group.files.begin(), group.files.end(),
                       [&](const std::string& file) { return !removing.contains(file); });
}

std::vector<DuplicateGroup> groups(const std::vector<IndexedFile>& files, std::int64_t minSize, bool includeNoise,
                                   const Progress& progress) {
    // Copies are grouped by length, not by counted bytes: a sparse copy, or one on another
    // file system, has the same length but a different allocation.
    std::vector<std::optional<Candidate>> read(files.size());
    concurrentPerform(files.size(), [&](std::size_t i) {
        const IndexedFile& file = files[i];
        if (!includeNoise && NoisePaths::isNoise(file.url)) return;
        auto found = candidate(file);
        if (found && (file.bytes >= minSize || found->length >= minSize)) read[i] = found;
    });
    std::vector<std::vector<Candidate>> sizeGroups;
    std::unordered_map<std::int64_t, std::size_t> byLength;
    for (const auto& found : read) {
        if (!found) continue;
        const auto [slot, added] = byLength.try_emplace(found->length, sizeGroups.size());
        if (added) sizeGroups.emplace_back();
        sizeGroups[slot->second].push_back(*found);
    }
    std::erase_if(sizeGroups, [](const std::vector<Candidate>& group) { return group.size() < 2; });

    // The caller's thread hands size groups out one by one, reporting each before a worker
    // takes it; no more groups are in flight than there are workers.
    const std::size_t count = sizeGroups.size();
    std::vector<std::vector<DuplicateGroup>> results(count);
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::size_t> queue;
    std::size_t inFlight = 0;
    bool closed = false;
    const std::size_t width = concurrentWidth();
    std::vector<std::jthread> workers;
    for (std::size_t w = 0; w < std::min(width, count); ++w) {
        workers.emplace_back([&] {
            while (true) {
                std::size_t next = 0;
                {
                    std::unique_lock guard(lock);
                    changed.wait(guard, [&] { return closed || !queue.empty(); });
                    if (queue.empty()) return;
                    next = queue.front();
                    queue.pop_front();
                }
                results[next] = examine(sizeGroups[next]);
                {
                    const std::lock_guard guard(lock);
                    --inFlight;
                }
                changed.notify_all();
            }
        });
    }
    for (std::size_t i = 0; i < count; ++i) {
        {
            std::unique_lock guard(lock);
            changed.wait(guard, [&] { return inFlight < width; });
        }
        if (progress) progress(static_cast<int>(i), static_cast<int>(count));
        {
            const std::lock_guard guard(lock);
            queue.push_back(i);
            ++inFlight;
        }
        changed.notify_all();
    }
    {
        const std::lock_guard guard(lock);
        closed = true;
    }
    changed.notify_all();
    workers.clear();  // joins

    std::vector<DuplicateGroup> all;
    for (auto& found : results) std::move(found.begin(), found.end(), std::back_inserter(all));
    std::stable_sort(all.begin(), all.end(),
                     [](const DuplicateGroup& a, const DuplicateGroup& b) { return a.wasted() > b.wasted(); });
    return all;
}

}  // namespace korvane::DuplicateFinder
