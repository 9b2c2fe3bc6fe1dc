// Bringing an index up to date from reported changes without walking the whole tree:
// changed folders are listed again, folders that appeared and subtrees the events cannot
// describe are walked, vanished folders are dropped. The work happens on a copy of the
// folder store and the large-file map; the file table is shared with the old index and
// only appended to, so the old index stays a valid snapshot for its readers.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "index/byte_sum.h"
#include "index/disk_index.h"
#include "platform/file_descriptor.h"
#include "platform/long_path.h"
#include "platform/path_normalize.h"

namespace korvane {

// The steps of one update, on the new index.
class IndexUpdate {
public:
    explicit IndexUpdate(DiskIndex& next) : next_(next) {
        scanner_.rootPath = next.rootPath;
        scanner_.minFileSize = next.minFileSize;
        scanner_.skipped = std::unordered_set<std::string>(next.skipped.begin(), next.skipped.end());
        scanner_.table = next.table;
        for (const auto& [identity, file] : next_.linkedFiles) {
            for (const auto& place : file.places) linksIn_[place.folder].push_back(identity);
            knownBefore_.insert(identity);
        }
    }

    // Every subtree is walked anew, all of them in one parallel walk: there may be
    // thousands (the folders past the watch limit), each too small to keep the workers busy.
    void rescanSubtrees(std::vector<std::string> relatives) {
        std::sort(relatives.begin(), relatives.end());
        std::unordered_set<std::string> kept;
        std::vector<std::string> walk;
        for (auto& relative : relatives) {
            // One inside another is walked with it.
            if (kept.contains(relative) || insideKept(relative, kept)) continue;
            const auto folder = next_.folder(relative);
            if (!folder) continue;
            if (!relative.empty() && !isRealFolder(relative)) {
                remove(*folder);
                continue;
            }
            for (const std::int32_t child : next_.folders.children(*folder)) remove(child);
            kept.insert(relative);
            walk.push_back(std::move(relative));
        }
        if (walk.empty()) return;
        Scanner::Partial partial = scanner_.walkInParallel(walk);
        insert(partial);
    }

    void relistChanged(std::string relative) {
        // A folder that appeared is handled through its nearest known ancestor, one that
        // vanished (or became a link) through its nearest ancestor still on disk.
        while (!relative.empty() && (!next_.folder(relative) || !isRealFolder(relative))) {
            relative = std::string(DiskIndex::parentPath(relative));
        }
        const auto folder = next_.folder(relative);
        if (!folder) return;
        const auto f = static_cast<std::size_t>(*folder);

        Scanner::Listing listing = scanner_.list(relative);
        replacing(*folder);
        addLinks(*folder, listing.links);
        next_.folders.own[f] = listing.own;
        if (listing.large.empty()) {
            next_.largeFiles.erase(*folder);
        } else {
            next_.largeFiles[*folder] = std::move(listing.large);
        }
        const FileTable::Rows rows = next_.table->append(listing.entries);
        next_.folders.rowStart[f] = rows.lower;
        next_.folders.rowCount[f] = rows.upper - rows.lower;

        std::unordered_set<std::string_view> listedNames;
        for (const auto& child : listing.children) listedNames.insert(DiskIndex::leafName(child));
        std::unordered_set<std::string_view> kept;
        for (const std::int32_t child : next_.folders.children(*folder)) {
            const std::string_view name = next_.folders.name(child);
            if (listedNames.contains(name)) {
                kept.insert(name);
            } else {
                remove(child);
            }
        }

        Scanner::Partial partial;
        std::vector<std::string> below;
        for (const auto& child : listing.children) {
            if (kept.contains(DiskIndex::leafName(child))) continue;
            Scanner::Listing added = scanner_.list(child);
            partial.add(child, added, *next_.table);
            below.insert(below.end(), std::make_move_iterator(added.children.begin()),
                         std::make_move_iterator(added.children.end()));
        }
        if (partial.folders.empty()) return;
        partial.merge(scanner_.walkInParallel(below));
        insert(partial);
    }

    // The update counted each multi-link file at the first link it met itself; the index
    // may hold other links of it in folders the update did not list. Of every file whose
    // places changed, exactly one link counts its allocation: the one counted before when
    // it is still there, else one the update counted, else the first left. Folders whose
    // rows disagree get new rows.
    void settleLinkedFiles() {
        findFormerSingleLinks();
        std::unordered_map<std::int32_t, std::unordered_map<std::string, FileTable::Record>> corrections;
        for (const HardLinks::Key& identity : affected_) {
            const auto found = next_.linkedFiles.find(identity);
            if (found == next_.linkedFiles.end()) continue;
            LinkedFile& file = found->second;
            std::erase_if(file.places, [&](const LinkedFile::Place& place) {
                return !next_.folders.alive[static_cast<std::size_t>(place.folder)];
            });
            if (file.places.empty()) {
                next_.linkedFiles.erase(found);
                continue;
            }
            refresh(identity, file);
            // The rows as they stand now, place by place (a place whose row is gone is dropped).
            std::vector<std::optional<FileTable::Record>> rows;
            next_.table->read([&](FileTable::NameHeap names, FileTable::Records records) {
                for (const auto& place : file.places) rows.push_back(rowNamed(place, names, records));
            });
            std::size_t counted = file.places.size();
            for (std::size_t i = 0; i < file.places.size(); ++i) {
                if (!rows[i] || rows[i]->size <= 0) continue;
                const bool listedNow = touched_.contains(file.places[i].folder);
                if (counted == file.places.size() || !listedNow) counted = i;
                if (!listedNow) break;  // the link counted before this update keeps the count
            }
            if (counted == file.places.size()) counted = 0;
            const std::int16_t day = FileTable::storedDay(FileEntry::day(file.modified));
            for (std::size_t i = 0; i < file.places.size(); ++i) {
                if (!rows[i]) continue;
                FileTable::Record wanted = *rows[i];
                wanted.size = i == counted ? file.allocated : 0;
                wanted.logical = wanted.size <= 0 && file.allocated != 0 ? 0 : file.length;
                wanted.day = day;
                if (wanted.size != rows[i]->size || wanted.logical != rows[i]->logical || wanted.day != rows[i]->day) {
                    corrections[file.places[i].folder].emplace(file.places[i].name, wanted);
                }
            }
        }
        for (const auto& [folder, changes] : corrections) rewriteRows(folder, changes);
    }

    void compactIfNeeded() {
        const std::int64_t live = next_.fileCount();
        const std::int64_t all = next_.table->rowCount();
        if (live + live / 2 + DiskIndex::compactionSlack >= all) return;

        const std::vector<std::int32_t> order = next_.folders.subtree(0);
        // Names are copied as the bytes they are: Linux names need not be UTF-8, and a
        // decoded name would no longer name the file.
        next_.table = next_.table->read([&](FileTable::NameHeap names, FileTable::Records records) {
            std::size_t nameBytes = 0;
            for (const std::int32_t folder : order) {
                const auto f = static_cast<std::size_t>(folder);
                for (const auto& row : rowsOf(records, next_.folders.rowStart[f], next_.folders.rowCount[f])) {
                    nameBytes += row.nameLength;
                }
            }
            auto compacted = std::make_shared<FileTable>(static_cast<std::size_t>(live), nameBytes);
            compacted->appendEach([&](const auto& add) {
                std::int32_t nextRow = 0;
                for (const std::int32_t folder : order) {
                    const auto f = static_cast<std::size_t>(folder);
                    const std::int32_t count = next_.folders.rowCount[f];
                    for (const auto& row : rowsOf(records, next_.folders.rowStart[f], count)) {
                        add(FileTable::rawName(row, names), row.size, row.logical, row.day);
                    }
                    next_.folders.rowStart[f] = nextRow;
                    nextRow += count;
                }
            });
            return compacted;
        });
    }

private:
    static bool insideKept(std::string_view relative, const std::unordered_set<std::string>& kept) {
        if (kept.contains(std::string())) return true;  // the root holds everything
        while (!relative.empty()) {
            relative = DiskIndex::parentPath(relative);
            if (!relative.empty() && kept.contains(std::string(relative))) return true;
        }
        return false;
    }

    static FileTable::Records rowsOf(FileTable::Records records, std::int32_t start, std::int32_t count) {
        if (count <= 0) return {};
        return records.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(count));
    }

    // A folder at that path, reached from the root without following any symbolic link:
    // the walk never enters a linked folder, so neither does an update.
    bool isRealFolder(const std::string& relative) const {
        int current = open(next_.rootPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (current < 0) return false;
        std::size_t start = 0;
        while (current >= 0 && start < relative.size()) {
            std::size_t slash = relative.find('/', start);
            if (slash == std::string::npos) slash = relative.size();
            const std::string component = relative.substr(start, slash - start);
            const int inner = openat(current, component.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            close(current);
            current = inner;
            start = slash + 1;
        }
        if (current < 0) return false;
        close(current);
        return true;
    }

    // The folder's links recorded before are no longer where the index says: its
    // contents are about to be replaced, or it goes.
    void replacing(std::int32_t folder) {
        touched_.insert(folder);
        const auto listed = linksIn_.find(folder);
        if (listed == linksIn_.end()) return;
        for (const HardLinks::Key& identity : listed->second) {
            const auto file = next_.linkedFiles.find(identity);
            if (file == next_.linkedFiles.end()) continue;
            std::erase_if(file->second.places, [&](const LinkedFile::Place& place) { return place.folder == folder; });
            affected_.insert(identity);
        }
        linksIn_.erase(listed);
    }

    void addLinks(std::int32_t folder, const std::vector<LinkSighting>& sightings) {
        next_.recordLinks(folder, sightings);
        for (const LinkSighting& sighting : sightings) {
            linksIn_[folder].push_back(sighting.identity);
            affected_.insert(sighting.identity);
        }
    }

    void remove(std::int32_t folder) {
        for (const std::int32_t inside : next_.folders.subtree(folder)) replacing(inside);
        next_.removeFolder(folder);
    }

    void insert(Scanner::Partial& partial) {
        for (const auto& [position, sightings] : partial.links) {
            for (const LinkSighting& sighting : sightings) affected_.insert(sighting.identity);
        }
        next_.insert(partial, [&](std::int32_t folder) { replacing(folder); });
        for (const auto& [position, sightings] : partial.links) {
            const std::int32_t folder = partial.folders[static_cast<std::size_t>(position)].number;
            if (folder < 0) continue;
            for (const LinkSighting& sighting : sightings) linksIn_[folder].push_back(sighting.identity);
        }
    }

    // A file that gained links since the index was made had one link then, counted in full
    // in a folder this update may not list. For each file met with several links that the
    // index did not know as such, and with fewer places known than links, the rows of the
    // folders not listed now that could be it are checked on disk, and the ones that are
    // the same file join its places. A row could be it when it still shows the file as
    // listed now (counted bytes and length), or was changed on the same day (the file may
    // have been written through its new link as well).
    void findFormerSingleLinks() {
        std::unordered_set<HardLinks::Key, HardLinks::KeyHash> wanted;
        std::unordered_set<std::int16_t> days;
        std::unordered_set<std::int64_t> lengths;
        std::unordered_map<std::int64_t, std::unordered_set<std::int64_t>> allocatedByLength;
        for (const HardLinks::Key& identity : affected_) {
            if (knownBefore_.contains(identity)) continue;
            const auto file = next_.linkedFiles.find(identity);
            if (file == next_.linkedFiles.end() || file->second.places.size() >= file->second.linkCount) continue;
            wanted.insert(identity);
            days.insert(FileTable::storedDay(FileEntry::day(file->second.modified)));
            allocatedByLength[file->second.length].insert(file->second.allocated);
        }
        if (wanted.empty()) return;

        // Each row that could be one of them once, then a look at the disk for each.
        std::vector<std::pair<std::int32_t, std::string>> candidates;
        const std::vector<std::int32_t> order = next_.folders.subtree(0);
        next_.table->read([&](FileTable::NameHeap names, FileTable::Records records) {
            for (const std::int32_t folder : order) {
                if (touched_.contains(folder)) continue;  // its links were just listed
                const auto f = static_cast<std::size_t>(folder);
                for (const auto& row : rowsOf(records, next_.folders.rowStart[f], next_.folders.rowCount[f])) {
                    if (row.size <= 0) continue;  // a former single link counted its allocation
                    const auto sameLength = allocatedByLength.find(row.logical);
                    if (days.contains(row.day) ||
                        (sameLength != allocatedByLength.end() && sameLength->second.contains(row.size))) {
                        candidates.emplace_back(folder, std::string(FileTable::rawName(row, names)));
                    }
                }
            }
        });
        for (const auto& [folder, name] : candidates) {
            struct statx about {};
            const std::string path = absolutePath(next_.absolute(relativePathOf(folder)), name);
            if (!statxAnyLength(path, STATX_INO, about)) continue;
            const HardLinks::Key identity{makedev(about.stx_dev_major, about.stx_dev_minor), about.stx_ino};
            if (!wanted.contains(identity)) continue;
            next_.linkedFiles.at(identity).places.push_back({folder, name});
            linksIn_[folder].push_back(identity);
        }
    }

    // The file may have been written through a link in a folder this update did not list,
    // or outside the tree: its figures are read again from the disk, through the first of
    // its places that is still this file.
    void refresh(const HardLinks::Key& identity, LinkedFile& file) const {
        for (const auto& place : file.places) {
            const auto entry = BulkLister::file(absolutePath(next_.absolute(relativePathOf(place.folder)), place.name));
            if (!entry || entry->kind != BulkEntry::Kind::file ||
                HardLinks::Key{entry->device, entry->inode} != identity) {
                continue;
            }
            file.update(LinkSighting{place.name, identity, entry->allocated, entry->length, entry->modified,
                                     entry->accessed, entry->linkCount});
            return;
        }
    }

    // The row of one link, found by name among its folder's rows.
    std::optional<FileTable::Record> rowNamed(const LinkedFile::Place& place, FileTable::NameHeap names,
                                              FileTable::Records records) const {
        const auto f = static_cast<std::size_t>(place.folder);
        for (const auto& row : rowsOf(records, next_.folders.rowStart[f], next_.folders.rowCount[f])) {
            if (FileTable::rawName(row, names) == place.name) return row;
        }
        return std::nullopt;
    }

    // Gives the folder new rows with the corrected ones in place, and its own bytes and
    // large files to match.
    void rewriteRows(std::int32_t folder, const std::unordered_map<std::string, FileTable::Record>& changes) {
        const auto f = static_cast<std::size_t>(folder);
        std::vector<FileEntry> entries = next_.table->read([&](FileTable::NameHeap names, FileTable::Records records) {
            std::vector<FileEntry> rows;
            for (const auto& row : rowsOf(records, next_.folders.rowStart[f], next_.folders.rowCount[f])) {
                const std::string_view name = FileTable::rawName(row, names);
                const auto change = changes.find(std::string(name));
                const FileTable::Record& use = change != changes.end() ? change->second : row;
                rows.push_back(FileEntry{std::string(name), use.size, use.logical, use.day});
            }
            return rows;
        });
        std::int64_t own = 0;
        for (const FileEntry& entry : entries) own = addBytes(own, entry.size);
        next_.folders.own[f] = own;
        const FileTable::Rows rows = next_.table->append(entries);
        next_.folders.rowStart[f] = rows.lower;
        next_.folders.rowCount[f] = rows.upper - rows.lower;

        // Large files in row order, keeping what was known of the ones listed before.
        std::unordered_map<std::string, IndexedFile> known;
        if (const auto former = next_.largeFiles.find(folder); former != next_.largeFiles.end()) {
            for (auto& file : former->second) known.emplace(file.url, std::move(file));
        }
        const std::string folderPath = next_.absolute(relativePathOf(folder));
        std::vector<IndexedFile> large;
        for (const FileEntry& entry : entries) {
            if (entry.size < next_.minFileSize) continue;
            std::string url = absolutePath(folderPath, entry.name);
            const auto file = known.find(url);
            large.push_back(file != known.end() ? std::move(file->second)
                                                : IndexedFile{url, entry.size, std::nullopt, entry.modified()});
            large.back().bytes = entry.size;
        }
        if (large.empty()) {
            next_.largeFiles.erase(folder);
        } else {
            next_.largeFiles[folder] = std::move(large);
        }
    }

    std::string relativePathOf(std::int32_t folder) const {
        std::vector<std::string_view> names;
        for (std::int32_t at = folder; at > 0; at = next_.folders.parent[static_cast<std::size_t>(at)]) {
            names.push_back(next_.folders.name(at));
        }
        std::string path;
        for (auto name = names.rbegin(); name != names.rend(); ++name) {
            if (!path.empty()) path += '/';
            path += *name;
        }
        return path;
    }

    DiskIndex& next_;
    // A walk of its own: new counters and a new record of hard links.
    Scanner scanner_;
    // Which multi-link files have links in a folder (as far as this update knows).
    std::unordered_map<std::int32_t, std::vector<HardLinks::Key>> linksIn_;
    std::unordered_set<std::int32_t> touched_;  // folders whose contents this update set or removed
    std::unordered_set<HardLinks::Key, HardLinks::KeyHash> affected_;
    std::unordered_set<HardLinks::Key, HardLinks::KeyHash> knownBefore_;  // multi-link files the index held
};

void DiskIndex::removeFolder(std::int32_t folder) {
    for (const std::int32_t inside : folders.subtree(folder)) largeFiles.erase(inside);
    folders.remove(folder);
}

std::shared_ptr<DiskIndex> DiskIndex::updated(const std::vector<std::string>& changedFolders,
                                              const std::set<std::string>& rescanSubtrees,
                                              std::optional<std::uint64_t> newEventID) const {
    auto next = std::make_shared<DiskIndex>(rootPath, newEventID.value_or(eventID), minFileSize, skipped, folders,
                                            largeFiles, table);
    next->linkedFiles = linkedFiles;
    IndexUpdate update(*next);
    std::vector<std::string> subtrees;
    for (const auto& path : rescanSubtrees) {
        if (auto relativePath = relative(path)) subtrees.push_back(std::move(*relativePath));
    }
    update.rescanSubtrees(std::move(subtrees));
    for (const auto& path : changedFolders) {
        if (const auto relativePath = relative(path)) update.relistChanged(*relativePath);
    }
    update.settleLinkedFiles();
    next->folders.recomputeTotals();
    update.compactIfNeeded();
    return next;
}

}  // namespace korvane
