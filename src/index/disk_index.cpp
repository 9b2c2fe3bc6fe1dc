/*
 * Builds a DiskIndex from a parallel Scanner walk, and holds the path helpers and the step that
 * records a walk's results. build sets up a Scanner, walks from the root, shrinks the shared
 * FileTable, then makes an index with an empty FolderStore and calls insert. insert gives each
 * walked folder a number, its own bytes, its row range in the table, its large files and its link
 * sightings. Totals must then be recomputed by the caller, after which the walk's maps are dropped
 * on several threads. relative and folder turn an absolute path into a folder number: first the
 * root-relative path, then one child lookup per component.
 */
#include "index/disk_index.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <unordered_set>

#include "platform/concurrent_loop.h"
#include "platform/path_normalize.h"

namespace korvane {
namespace {

// The walk's maps hold a few entries per folder; on a tree of many folders they go away
// one on each thread.
void releaseInParallel(Scanner::Partial&& partial) {
    if (partial.folders.size() < 10'000) return;  // the caller's destructor is quick enough
    // One task per container: swapping each with an empty temporary frees that container's memory
    // on the worker that runs the task, leaving the caller's maps empty.
    concurrentPerform(3, [&](std::size_t part) {
        switch (part) {
            case 0:
                return decltype(partial.folders)().swap(partial.folders);
            case 1:
                return decltype(partial.large)().swap(partial.large);
            default:
                return decltype(partial.links)().swap(partial.links);
        }
    });
}

}  // namespace

DiskIndex::DiskIndex(std::string rootPath_, std::uint64_t eventID_, std::int64_t minFileSize_,
                     std::vector<std::string> skipped_, FolderStore folders_,
                     std::unordered_map<std::int32_t, std::vector<IndexedFile>> largeFiles_,
                     std::shared_ptr<FileTable> table_)
    : rootPath(std::move(rootPath_)),
      eventID(eventID_),
      minFileSize(minFileSize_),
      skipped(std::move(skipped_)),
      folders(std::move(folders_)),
      largeFiles(std::move(largeFiles_)),
      table(std::move(table_)) {}

std::string DiskIndex::normalize(const std::string& path) {
    return normalizePath(path);
}

std::shared_ptr<DiskIndex> DiskIndex::build(const std::string& root, std::int64_t minFileSize,
                                            const std::vector<std::string>& skipping, std::uint64_t eventID,
                                            Scanner::Progress progress, int workers) {
    Scanner scanner;
    scanner.rootPath = normalize(root);
    scanner.minFileSize = minFileSize;
    // The scanner takes the skipped paths as a set for lookups; the index keeps them as a sorted
    // vector.
    scanner.skipped = std::unordered_set<std::string>(skipping.begin(), skipping.end());
    scanner.progress = std::move(progress);
    scanner.workers = workers;
    // "" is the root's relative path, so the walk starts at rootPath itself.
    Scanner::Partial partial = scanner.walkInParallel({""});
#ifdef __GLIBC__
    // The walk's short-lived buffers lie freed in the workers' memory pools; hand their
    // pages back before the folder tree is made, which is when the build weighs most.
    ::malloc_trim(0);
#endif
    scanner.table->shrinkToFit();

    // The header promises `skipped` sorted; the caller's vector is left as given.
    std::vector<std::string> sortedSkips = skipping;
    std::stable_sort(sortedSkips.begin(), sortedSkips.end());

    // Large files start empty because insert moves each folder's list out of the walk; linkedFiles
    // is filled by insert too.
    auto index = std::make_shared<DiskIndex>(
        scanner.rootPath, eventID, minFileSize, std::move(sortedSkips), FolderStore(partial.folders.size()),
        std::unordered_map<std::int32_t, std::vector<IndexedFile>>{}, scanner.table);
    index->insert(partial);
    // insert leaves totals alone, so this must follow it before size, children or details read
    // folders.total.
    index->folders.recomputeTotals();
    index->folders.names.shrink_to_fit();  // the heap grew by doubling; the index keeps it for life
    // Runs after insert, which moved the large-file lists out but still left the maps' entries in
    // place.
    releaseInParallel(std::move(partial));
    return index;
}

std::vector<IndexedFile> DiskIndex::files() const {
    std::vector<IndexedFile> all;
    // Lists come in the unordered_map's iteration order, so the folder order varies.
    for (const auto& [folder, list] : largeFiles) all.insert(all.end(), list.begin(), list.end());
    return all;
}

std::int64_t DiskIndex::fileCount() const {
    std::int64_t count = 0;
    // Only folders reachable from the root are summed, so folders dropped from the tree no longer
    // count.
    for (const std::int32_t folder : folders.subtree(0)) count += folders.rowCount[static_cast<std::size_t>(folder)];
    return count;
}

std::optional<std::string> DiskIndex::relative(const std::string& path) const {
    const std::string normalized = normalize(path);
    if (normalized == rootPath) return std::string();
    // The trailing "/" stops a sibling with a longer name from matching: with root "/data",
    // "/data/x/y" gives "x/y" but "/database" gives nothing. Root "/" already ends in "/", so
    // "/etc" gives "etc".
    const std::string prefix = rootPath == "/" ? "/" : rootPath + "/";
    if (normalized.starts_with(prefix)) return normalized.substr(prefix.size());
    return std::nullopt;
}

std::string DiskIndex::absolute(std::string_view relativePath) const {
    return absolutePath(rootPath, relativePath);
}

std::vector<FileEntry> DiskIndex::entries(std::int32_t folder) const {
    const auto f = static_cast<std::size_t>(folder);
    const std::int32_t start = folders.rowStart[f];
    const std::int32_t count = folders.rowCount[f];
    // An empty folder returns without taking the table's lock.
    if (count == 0) return {};
    return table->read([&](FileTable::NameHeap names, FileTable::Records records) {
        std::vector<FileEntry> result;
        result.reserve(static_cast<std::size_t>(count));
        for (const FileTable::Record& record :
             records.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(count))) {
            result.push_back(FileTable::entry(record, names));
        }
        return result;
    });
}

std::optional<std::int32_t> DiskIndex::folder(std::string_view relativePath) const {
    std::int32_t current = 0;
    std::size_t start = 0;
    // Using <= lets the part after the last slash be looked up; an empty path runs once, finds no
    // component and returns the root, 0.
    while (start <= relativePath.size()) {
        std::size_t slash = relativePath.find('/', start);
        if (slash == std::string_view::npos) slash = relativePath.size();
        // Empty components from leading, doubled or trailing slashes are skipped: "a//b/" looks up
        // "a", then "b".
        if (slash > start) {
            const auto next = folders.child(current, relativePath.substr(start, slash - start));
            if (!next) return std::nullopt;
            current = *next;
        }
        start = slash + 1;
    }
    return current;
}

std::string_view DiskIndex::parentPath(std::string_view relativePath) {
    const std::size_t slash = relativePath.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : relativePath.substr(0, slash);
}

std::string_view DiskIndex::leafName(std::string_view relativePath) {
    const std::size_t slash = relativePath.rfind('/');
    return slash == std::string_view::npos ? relativePath : relativePath.substr(slash + 1);
}

void DiskIndex::recordLinks(std::int32_t folder, const std::vector<LinkSighting>& sightings) {
    for (const LinkSighting& sighting : sightings) {
        // The first sighting of an identity creates its entry; later sightings of it from other
        // folders add their places to the same entry.
        LinkedFile& file = linkedFiles[sighting.identity];
        file.update(sighting);
        file.places.push_back({folder, sighting.name});
    }
}

void DiskIndex::insert(Scanner::Partial& partial, const std::function<void(std::int32_t)>& replacing) {
    // A folder made during this call has no older children, so lookups below it are skipped.
    std::vector<bool> created;  // by folder number
    // The table's row count when insert starts; empty folders get it as their row start.
    const auto noRows = static_cast<std::int32_t>(table->rowCount());

    // The name heap grows once rather than by doubling: on a fresh build it is the largest
    // array of the folder tree.
    std::size_t nameBytes = 0;
    for (const Scanner::Walked& walked : partial.folders) {
        // A walked folder with a parent in the walk stores a bare name; a top entry stores a
        // relative path of which only the leaf is kept, and the root's "" adds nothing.
        nameBytes += walked.parent >= 0 ? walked.name.size() : leafName(walked.name).size();
    }
    folders.names.reserve(folders.names.size() + nameBytes);

    // Each folder comes after its parent, so the parent has its number already; numbers
    // follow the order of the walk, which is close to the order of the rows.
    std::int32_t position = -1;
    // position is the folder's index in partial.folders and the key of partial.links and
    // partial.large.
    for (Scanner::Walked& walked : partial.folders) {
        ++position;
        std::int32_t folderNumber = 0;
        std::int32_t parentFolder = -1;
        std::string_view name = walked.name;
        if (walked.parent >= 0) {
            // The parent comes earlier in the walk, so this loop has already set its number.
            parentFolder = partial.folders[static_cast<std::size_t>(walked.parent)].number;
        } else if (!walked.name.empty()) {
            if (const auto resolved = folder(parentPath(walked.name))) parentFolder = *resolved;
            name = leafName(walked.name);
        }
        // The root entry (no parent, empty name) keeps number 0.
        if (walked.parent >= 0 || !walked.name.empty()) {
            if (parentFolder < 0) continue;  // its parent is not in the index
            const bool parentIsNew = static_cast<std::size_t>(parentFolder) < created.size() &&
                                     created[static_cast<std::size_t>(parentFolder)];
            // A folder already in the index keeps its number, so its contents are replaced in
            // place.
            const auto existing = parentIsNew ? std::nullopt : folders.child(parentFolder, name);
            if (existing) {
                folderNumber = *existing;
            } else {
                folderNumber = folders.add(name, parentFolder);
                if (created.size() <= static_cast<std::size_t>(folderNumber)) {
                    // Grows to slotCount, which covers every number add can have handed out.
                    created.resize(static_cast<std::size_t>(folders.slotCount()));
                }
                created[static_cast<std::size_t>(folderNumber)] = true;
            }
        }
        walked.number = folderNumber;
        if (replacing) replacing(folderNumber);
        const auto f = static_cast<std::size_t>(folderNumber);
        folders.own[f] = walked.own;
        if (const auto links = partial.links.find(position); links != partial.links.end()) {
            recordLinks(folderNumber, links->second);
        }

        // Without large files in this walk, any older list for the folder is erased; on a fresh
        // build the map is empty and the lookup is skipped.
        if (const auto large = partial.large.find(position); large != partial.large.end()) {
            largeFiles[folderNumber] = std::move(large->second);
        } else if (!largeFiles.empty()) {
            largeFiles.erase(folderNumber);
        }
        // The walk put the folder's rows into the table as it listed it.
        FileTable::Rows range = walked.rows;
        // Every empty folder gets the same start, the table's end when insert began; its count is
        // 0 either way.
        if (range.upper == range.lower) range = {noRows, noRows};
        folders.rowStart[f] = range.lower;
        folders.rowCount[f] = range.upper - range.lower;
    }
}

}  // namespace korvane
