#include "index/scanner.h"

#include <algorithm>
#include <mutex>

#include "index/byte_sum.h"
#include "index/disk_index.h"
#include "index/folder_queue.h"
#include "platform/concurrent_loop.h"
#include "platform/path_normalize.h"

namespace korvane {

std::int32_t Scanner::Partial::add(const std::string& folder, Listing& listing, FileTable& table, std::int32_t parent) {
    FileTable::Rows rows;
    if (!listing.entries.empty()) rows = table.append(listing.entries);
    return record(folder, listing, rows, parent);
}

std::int32_t Scanner::Partial::record(const std::string& folder, Listing& listing, FileTable::Rows rows,
                                      std::int32_t parent) {
    const auto position = static_cast<std::int32_t>(folders.size());
    Walked& walked = folders.emplace_back();
    walked.name = paths.keep(parent >= 0 ? DiskIndex::leafName(folder) : std::string_view(folder));
    walked.own = listing.own;
    walked.rows = rows;
    walked.parent = parent;
    std::vector<FileEntry>().swap(listing.entries);
    if (!listing.large.empty()) large[position] = std::move(listing.large);
    if (!listing.links.empty()) links[position] = std::move(listing.links);
    return position;
}

void Scanner::Partial::merge(Partial&& other) {
    const auto offset = static_cast<std::int32_t>(folders.size());
    for (Walked& walked : other.folders) {
        if (walked.parent >= 0) walked.parent += offset;
        folders.push_back(walked);
    }
    for (auto& [position, files] : other.large) large[position + offset] = std::move(files);
    for (auto& [position, sightings] : other.links) links[position + offset] = std::move(sightings);
    // The moved records view the other's names.
    paths.adopt(std::move(other.paths));
    other.folders.clear();
    other.large.clear();
    other.links.clear();
}

std::string Scanner::Partial::path(std::int32_t position) const {
    std::vector<std::string_view> names;
    for (std::int32_t at = position; at >= 0; at = folders[static_cast<std::size_t>(at)].parent) {
        names.push_back(folders[static_cast<std::size_t>(at)].name);
    }
    std::string joined;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (!joined.empty() && !name->empty()) joined += '/';
        joined += *name;
    }
    return joined;
}

std::string Scanner::absolute(std::string_view relative) const {
    return absolutePath(rootPath, relative);
}

Scanner::Listing Scanner::list(const std::string& relative) const {
    Listing listing;
    std::string path;  // reused for every entry's relative path
    BulkLister::visitWithoutLinks(absolute(relative), [&](std::vector<BulkEntry>& batch) {
        for (BulkEntry& entry : batch) visit(relative, entry, path, listing);
    });
    return listing;
}

void Scanner::visit(const std::string& relative, BulkEntry& entry, std::string& path, Listing& listing) const {
    if (entry.kind == BulkEntry::Kind::other) return;  // links are neither counted nor followed
    path.assign(relative);
    if (!relative.empty()) path += '/';
    path += entry.name;
    if (entry.kind == BulkEntry::Kind::file) {
        if (entry.linkCount >= 2) {
            listing.links.push_back(LinkSighting{entry.name, HardLinks::Key{entry.device, entry.inode}, entry.allocated,
                                                 entry.length, entry.modified, entry.accessed, entry.linkCount});
        }
        record(path, std::move(entry), listing);
    } else if (!skipped.contains(path)) {
        listing.children.push_back(path);
    }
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

    // One set of results for the whole walk: a folder is recorded once listed, before the
    // folders found in it are handed out, so it always comes before them.
    Partial walked;
    std::mutex walkedLock;
    concurrentPerform(count, [&](std::size_t) {
        while (auto folder = queue.next()) {
            Listing listing = list(folder->path);
            FileTable::Rows rows;
            if (!listing.entries.empty()) rows = table->append(listing.entries);
            std::int32_t position = 0;
            {
                std::lock_guard guard(walkedLock);
                position = walked.record(folder->path, listing, rows, folder->parent);
            }
            queue.finished(std::move(listing.children), position);
        }
    });
    return walked;
}

}  // namespace korvane
