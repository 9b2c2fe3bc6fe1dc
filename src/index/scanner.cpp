#include "index/scanner.h"

#include <algorithm>
#include <mutex>

#include "index/byte_sum.h"
#include "index/folder_queue.h"
#include "platform/concurrent_loop.h"
#include "platform/path_normalize.h"

namespace korvane {

namespace {

// Moves every entry of `from` into `to`, a key already in `to` taking the new value;
// nodes move whole, so no key is copied.
template <typename Map>
void mergeMap(Map& to, Map& from) {
    to.reserve(to.size() + from.size());
    while (!from.empty()) {
        auto node = from.extract(from.begin());
        auto inserted = to.insert(std::move(node));
        if (!inserted.inserted) inserted.position->second = std::move(inserted.node.mapped());
    }
}

}  // namespace

void Scanner::Partial::add(const std::string& folder, Listing& listing, FileTable& table) {
    own[folder] = listing.own;
    if (!listing.large.empty()) large[folder] = std::move(listing.large);
    if (!listing.entries.empty()) {
        rows[folder] = table.append(listing.entries);
        std::vector<FileEntry>().swap(listing.entries);
    }
    if (!listing.links.empty()) links[folder] = std::move(listing.links);
}

void Scanner::Partial::merge(Partial&& other) {
    // The three maps are independent; a whole walk's worth is worth a thread each.
    const auto mergeOne = [&](std::size_t map) {
        switch (map) {
            case 0:
                return mergeMap(own, other.own);
            case 1:
                return mergeMap(large, other.large);
            case 2:
                return mergeMap(links, other.links);
            default:
                return mergeMap(rows, other.rows);
        }
    };
    if (own.size() + other.own.size() < 10'000) {
        for (std::size_t map = 0; map < 4; ++map) mergeOne(map);
    } else {
        concurrentPerform(4, mergeOne);
    }
}

std::string Scanner::absolute(std::string_view relative) const {
    return absolutePath(rootPath, relative);
}

Scanner::Listing Scanner::list(const std::string& relative) const {
    Listing listing;
    auto entries = BulkLister::listWithoutLinks(absolute(relative));
    if (!entries) return listing;
    listing.entries.reserve(entries->size());
    std::string path;  // reused for every entry's relative path
    for (BulkEntry& entry : *entries) {
        if (entry.kind == BulkEntry::Kind::other) continue;  // links are neither counted nor followed
        path.assign(relative);
        if (!relative.empty()) path += '/';
        path += entry.name;
        if (entry.kind == BulkEntry::Kind::file) {
            if (entry.linkCount >= 2) {
                listing.links.push_back(LinkSighting{entry.name, HardLinks::Key{entry.device, entry.inode},
                                                     entry.allocated, entry.length, entry.modified, entry.accessed,
                                                     entry.linkCount});
            }
            record(path, std::move(entry), listing);
        } else if (!skipped.contains(path)) {
            listing.children.push_back(path);
        }
    }
    return listing;
}

void Scanner::record(const std::string& file, BulkEntry entry, Listing& into) const {
    // One buffer per worker thread for the absolute path: most files never need it as a
    // string of their own.
    thread_local std::string path;
    path.clear();
    appendAbsolutePath(path, rootPath, file);
    const std::int64_t counted = BulkLister::countedBytes(entry, path, *hardLinks);
    into.own = addBytes(into.own, counted);
    // A further hard link, or a clone sharing all its blocks, adds no length either.
    const std::int64_t logical = counted <= 0 && entry.allocated != 0 ? 0 : entry.length;
    into.entries.push_back(FileEntry{std::move(entry.name), counted, logical, FileEntry::day(entry.modified)});
    if (counted >= minFileSize) into.large.push_back(IndexedFile{path, counted, entry.accessed, entry.modified});

    std::int64_t files = 0, bytes = 0;
    {
        std::lock_guard guard(counter->lock);
        files = ++counter->files;
        bytes = counter->bytes = addBytes(counter->bytes, counted);
    }
    if (files % 5000 == 0 && progress) progress(files, bytes);
}

Scanner::Partial Scanner::walkInParallel(const std::vector<std::string>& starting) const {
    if (starting.empty()) return {};
    FolderQueue queue(starting);
    const unsigned processors = concurrentWidth();
    const std::size_t count = workers > 0 ? static_cast<std::size_t>(workers) : std::max(processors, 2u);

    std::vector<Partial> results(count);
    std::mutex resultsLock;
    concurrentPerform(count, [&](std::size_t worker) {
        Partial mine;
        while (auto folder = queue.next()) {
            Listing listing = list(*folder);
            mine.add(*folder, listing, *table);
            queue.finished(std::move(listing.children));
        }
        std::lock_guard guard(resultsLock);
        results[worker] = std::move(mine);
    });

    // Room for every folder at once, so the merges never rehash.
    Partial merged;
    std::size_t folders = 0, withLarge = 0, withRows = 0;
    std::size_t withLinks = 0;
    for (const Partial& result : results) {
        withLinks += result.links.size();
        folders += result.own.size();
        withLarge += result.large.size();
        withRows += result.rows.size();
    }
    merged.own.reserve(folders);
    merged.large.reserve(withLarge);
    merged.rows.reserve(withRows);
    merged.links.reserve(withLinks);
    for (Partial& result : results) merged.merge(std::move(result));
    return merged;
}

}  // namespace korvane
