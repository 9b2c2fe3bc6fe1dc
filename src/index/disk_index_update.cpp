// Bringing an index up to date from reported changes without walking the whole tree:
// changed folders are listed again, folders that appeared and subtrees the events cannot
// describe are walked, vanished folders are dropped. The work happens on a copy of the
// folder store and the large-file map; the file table is shared with the old index and
// only appended to, so the old index stays a valid snapshot for its readers.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iterator>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "index/disk_index.h"
#include "platform/file_descriptor.h"
#include "platform/path_normalize.h"

namespace korvane {

namespace {

// What a former row of a folder said about one file.
struct FormerRow {
    std::int64_t size = 0;
    std::int64_t logical = 0;
    std::int32_t day = 0;
};

}  // namespace

// The steps of one update, on the new index, with the old one at hand for the rows it
// held before.
class IndexUpdate {
public:
    IndexUpdate(const DiskIndex& old, DiskIndex& next) : old_(old), next_(next) {
        scanner_.rootPath = next.rootPath;
        scanner_.minFileSize = next.minFileSize;
        scanner_.skipped = std::unordered_set<std::string>(next.skipped.begin(), next.skipped.end());
    }

    void rescanSubtree(const std::string& relative) {
        const auto folder = next_.folder(relative);
        if (!folder) return;
        if (!relative.empty() && !isRealFolder(relative)) {
            next_.removeFolder(*folder);
            return;
        }
        for (const std::int32_t child : next_.folders.children(*folder)) next_.removeFolder(child);
        Scanner::Listing listing = scanner_.list(relative);
        Scanner::Partial partial;
        partial.add(relative, listing);
        partial.merge(scanner_.walkInParallel(listing.children));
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
        carryOverLinkedFiles(relative, listing.own, listing.large, listing.entries);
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
                next_.removeFolder(child);
            }
        }

        Scanner::Partial partial;
        std::vector<std::string> below;
        for (const auto& child : listing.children) {
            if (kept.contains(DiskIndex::leafName(child))) continue;
            Scanner::Listing added = scanner_.list(child);
            partial.add(child, added);
            below.insert(below.end(), std::make_move_iterator(added.children.begin()),
                         std::make_move_iterator(added.children.end()));
        }
        if (partial.own.empty()) return;
        partial.merge(scanner_.walkInParallel(below));
        insert(partial);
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

    void insert(Scanner::Partial& partial) {
        for (auto& [relative, own] : partial.own) {
            const auto entries = partial.entries.find(relative);
            if (entries == partial.entries.end()) continue;
            std::vector<IndexedFile>& large = partial.large[relative];
            carryOverLinkedFiles(relative, own, large, entries->second);
            if (large.empty()) partial.large.erase(relative);
        }
        next_.insert(partial);
    }

    // The update counts hard links only among the files it lists, so a file whose other
    // link was counted in a folder it does not list would be counted again (or, met
    // second, not at all), and totals would drift with every update. A multi-link file
    // listed again with the same name, length and modification day keeps the bytes its
    // former row counted.
    void carryOverLinkedFiles(const std::string& relative, std::int64_t& own, std::vector<IndexedFile>& large,
                              std::vector<FileEntry>& entries) {
        const auto oldFolder = old_.folder(relative);
        if (!oldFolder || entries.empty()) return;
        const auto f = static_cast<std::size_t>(*oldFolder);
        const std::int32_t count = old_.folders.rowCount[f];
        if (count == 0) return;
        // Same name and day as a former row but other bytes: the only entries that may be
        // further links. Matched on names inside the table, which hold only while it is read.
        std::vector<std::pair<FileEntry*, FormerRow>> candidates;
        old_.table->read([&](FileTable::NameHeap names, FileTable::Records records) {
            std::unordered_map<std::string_view, FormerRow> former;
            former.reserve(static_cast<std::size_t>(count));
            for (const auto& row : rowsOf(records, old_.folders.rowStart[f], count)) {
                former.emplace(FileTable::rawName(row, names), FormerRow{row.size, row.logical, row.day});
            }
            for (FileEntry& entry : entries) {
                const auto row = former.find(entry.name);
                if (row == former.end() || row->second.size == entry.size) continue;
                if (row->second.day != FileTable::storedDay(entry.modifiedDay)) continue;
                candidates.emplace_back(&entry, row->second);
            }
        });

        std::optional<FileDescriptor> folderDescriptor;
        bool changed = false;
        for (auto& [entry, row] : candidates) {
            if (!folderDescriptor) {
                folderDescriptor.emplace(
                    open(old_.absolute(relative).c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (!folderDescriptor->isOpen()) return;
            }
            struct stat status {};
            if (fstatat(folderDescriptor->get(), entry->name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (!S_ISREG(status.st_mode) || status.st_nlink < 2) continue;
            // A row counted 0 keeps no length; a counted row keeps the length it had.
            const bool formerLengthMatches = row.size == 0 || row.logical == status.st_size;
            const bool newLengthMatches = entry->size == 0 || entry->logical == status.st_size;
            if (!formerLengthMatches || !newLengthMatches) continue;
            own += row.size - entry->size;
            entry->size = row.size;
            entry->logical = row.logical;
            changed = true;
        }
        if (changed) rebuildLargeList(*oldFolder, relative, large, entries);
    }

    // The large files of a folder whose counts were carried over, in listing order.
    void rebuildLargeList(std::int32_t oldFolder, const std::string& relative, std::vector<IndexedFile>& large,
                          const std::vector<FileEntry>& entries) {
        std::unordered_map<std::string, IndexedFile> known;
        for (auto& file : large) known.emplace(file.url, std::move(file));
        if (const auto former = old_.largeFiles.find(oldFolder); former != old_.largeFiles.end()) {
            for (const auto& file : former->second) known.emplace(file.url, file);
        }
        large.clear();
        const std::string folderPath = scanner_.absolute(relative);
        for (const FileEntry& entry : entries) {
            if (entry.size < next_.minFileSize) continue;
            std::string url = absolutePath(folderPath, entry.name);
            const auto file = known.find(url);
            IndexedFile listed =
                file != known.end() ? file->second : IndexedFile{url, 0, std::nullopt, entry.modified()};
            listed.bytes = entry.size;
            large.push_back(std::move(listed));
        }
    }

    const DiskIndex& old_;
    DiskIndex& next_;
    // A walk of its own: new counters and a new record of hard links.
    Scanner scanner_;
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
    IndexUpdate update(*this, *next);
    for (const auto& path : rescanSubtrees) {
        if (const auto relativePath = relative(path)) update.rescanSubtree(*relativePath);
    }
    for (const auto& path : changedFolders) {
        if (const auto relativePath = relative(path)) update.relistChanged(*relativePath);
    }
    next->folders.recomputeTotals();
    update.compactIfNeeded();
    return next;
}

}  // namespace korvane
