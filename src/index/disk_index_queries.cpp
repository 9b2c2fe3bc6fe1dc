// The read-only questions the rest of the system asks of a built index: sizes, children,
// details, the Find search, kind totals and untouched bytes. Row scans read the file
// table once, under its lock, on raw records; names and paths are built only for the
// rows that are returned.
//
// Paths are built from the stored name bytes as they are, so that every returned path
// names the item on disk even when its name is not valid UTF-8.

#include <algorithm>
#include <limits>
#include <set>
#include <unordered_set>

#include "index/byte_sum.h"
#include "index/disk_index.h"
#include "index/size_scanner.h"
#include "platform/concurrent_loop.h"
#include "platform/directory_entries.h"
#include "platform/path_normalize.h"
#include "platform/utf8_text.h"

namespace korvane {

namespace {

using Bytes = std::span<const std::uint8_t>;

Bytes bytesOf(std::string_view text) {
    // Views the string's bytes as unsigned, without copying them.
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Date dateOfDay(std::int64_t day) {
    // Stored days are whole days from Date's reference point: day 2 becomes 172,800 seconds.
    return Date::fromReference(static_cast<double>(day) * 86400.0);
}

// The folder's own file rows.
FileTable::Records rowsOf(FileTable::Records records, const FolderStore& folders, std::int32_t folder) {
    // The span points into `records`, so it is valid only inside the table read that supplied
    // them.
    return records.subspan(static_cast<std::size_t>(folders.rowStart[folder]),
                           static_cast<std::size_t>(folders.rowCount[folder]));
}

// A folder's path relative to the root: its name and its ancestors' up to the root.
std::string relativePathOf(const FolderStore& folders, std::int32_t folder) {
    std::vector<std::string_view> names;
    // Climbs parent links until the root (0), collecting names leaf first; for c inside b inside a
    // it collects c, b, a, and the reversed join gives "a/b/c". The root itself gives "".
    for (std::int32_t at = folder; at > 0; at = folders.parent[at]) names.push_back(folders.name(at));
    std::string path;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (!path.empty()) path += '/';
        path += *name;
    }
    return path;
}

// A folder number with the file kind implied by the names of the folder or its ancestors, when any
// does.
struct FolderWithContext {
    std::int32_t id = 0;
    std::optional<FileKind> context;
};

// Pre-order below `start`, in the order of FolderStore::subtree; a context once entered
// holds for the whole subtree unless a stronger one starts below it.
std::vector<FolderWithContext> foldersWithContext(const FolderStore& folders, std::int32_t start) {
    std::vector<FolderWithContext> result;
    // The start folder's context comes from its whole relative path, since its ancestors are not
    // visited.
    std::vector<FolderWithContext> stack{{start, FileKind::context(relativePathOf(folders, start))}};
    while (!stack.empty()) {
        const FolderWithContext current = stack.back();
        stack.pop_back();
        result.push_back(current);
        // Each child's context is fixed when it is pushed, from its parent's context and its own
        // name, so every folder is visited once with no second pass.
        for (std::int32_t child = folders.firstChild[current.id]; child >= 0; child = folders.nextSibling[child]) {
            stack.push_back({child, FileKind::stronger(current.context, FileKind::context(folders.name(child)))});
        }
    }
    return result;
}

// Used when the query has no kind filter, so no context is worked out.
std::vector<FolderWithContext> withoutContext(const std::vector<std::int32_t>& folders) {
    std::vector<FolderWithContext> result;
    result.reserve(folders.size());
    for (const auto folder : folders) result.push_back({folder, std::nullopt});
    return result;
}

// The `limit` largest hits seen so far, as a min-heap on size. A hit must be strictly
// larger than the smallest one held to enter, so among equal sizes the earlier stays.
class TopHits {
public:
    struct Hit {
        std::int64_t size = 0;
        std::int32_t folder = 0;
        std::int32_t row = 0;
    };

    // The reservation is capped so that a huge limit does not allocate up front.
    explicit TopHits(std::size_t limit) : limit_(limit) { heap_.reserve(std::min<std::size_t>(limit, 4096)); }

    // Whether a hit of this size could still enter.
    bool admits(std::int64_t size) const { return heap_.size() < limit_ || size > heap_.front().size; }

    void insert(const Hit& hit) {
        // Not full yet: append and sift up. The strict less-than leaves an equal size below its
        // parent.
        if (heap_.size() < limit_) {
            heap_.push_back(hit);
            for (std::size_t at = heap_.size() - 1; at > 0;) {
                const std::size_t parent = (at - 1) / 2;
                if (!(heap_[at].size < heap_[parent].size)) break;
                std::swap(heap_[at], heap_[parent]);
                at = parent;
            }
            return;
        }
        // With limit 0 nothing is ever held; a hit no larger than the smallest held one is turned
        // away, so among equal sizes the earlier hit stays.
        if (limit_ == 0 || heap_.front().size >= hit.size) return;
        // Full: the new hit replaces the smallest, and a sift-down restores the heap.
        heap_.front() = hit;
        for (std::size_t at = 0;;) {
            const std::size_t left = 2 * at + 1;
            const std::size_t right = left + 1;
            std::size_t choice = at;
            if (left < heap_.size() && heap_[left].size < heap_[choice].size) choice = left;
            if (right < heap_.size() && heap_[right].size < heap_[choice].size) choice = right;
            if (choice == at) break;
            std::swap(heap_[at], heap_[choice]);
            at = choice;
        }
    }

    std::vector<Hit> sorted() const {
        std::vector<Hit> hits = heap_;
        // Largest first; equal sizes keep their relative order from the heap array.
        std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.size > b.size; });
        return hits;
    }

private:
    std::size_t limit_;
    std::vector<Hit> heap_;
};

}  // namespace

const std::vector<bool>& DiskIndex::foldersWithWideNames() const {
    WideNames& cache = *wideNames_.names;
    // The scan runs once per cache; threads calling at the same time wait for it. Dead folders
    // stay false, and a copied index has a fresh cache, so it scans again.
    std::call_once(cache.once, [&] {
        cache.folders.assign(static_cast<std::size_t>(folders.slotCount()), false);
        table->read([&](FileTable::NameHeap names, FileTable::Records records) {
            for (std::int32_t folder = 0; folder < folders.slotCount(); ++folder) {
                if (!folders.alive[static_cast<std::size_t>(folder)]) continue;
                cache.folders[static_cast<std::size_t>(folder)] =
                    !FileTable::asciiNames(rowsOf(records, folders, folder), names);
            }
        });
    });
    return cache.folders;
}

std::int64_t DiskIndex::size(const std::string& path) const {
    const auto rel = relative(path);
    const auto found = rel ? folder(*rel) : std::nullopt;
    // folder() finds only folders, so a file path or unknown place gives 0.
    return found ? folders.total[*found] : 0;
}

std::vector<FolderSize> DiskIndex::children(const std::string& path) const {
    const auto rel = relative(path);
    const auto found = rel ? folder(*rel) : std::nullopt;
    if (!found) return {};
    const std::string folderPath = absolute(*rel);
    std::vector<FolderSize> items;
    for (const auto child : folders.children(*found)) {
        // Folder paths are built from the folder's absolute path and each child's stored name;
        // large files use their stored url.
        items.push_back(FolderSize{absolutePath(folderPath, folders.name(child)), folders.total[child], true});
    }
    if (const auto large = largeFiles.find(*found); large != largeFiles.end()) {
        for (const auto& file : large->second) items.push_back(FolderSize{file.url, file.bytes, false});
    }
    // Empty folders and zero-byte files are dropped before sorting.
    std::erase_if(items, [](const FolderSize& item) { return item.bytes < 1; });
    sortLargestFirst(items);
    return items;
}

std::optional<std::int64_t> DiskIndex::knownSize(const std::string& path) const {
    const auto rel = relative(path);
    if (!rel) return std::nullopt;
    // A folder is tried first; a file is then sought only among its parent's large files, matched
    // by the leaf of their urls, so a file below minFileSize gives nothing.
    if (const auto found = folder(*rel)) return folders.total[*found];
    const auto parent = folder(parentPath(*rel));
    if (!parent) return std::nullopt;
    const auto large = largeFiles.find(*parent);
    if (large == largeFiles.end()) return std::nullopt;
    const std::string_view name = leafName(*rel);
    for (const auto& file : large->second) {
        if (leafName(file.url) == name) return file.bytes;
    }
    return std::nullopt;
}

std::vector<IndexedFile> DiskIndex::files(std::int64_t atLeast) const {
    struct Kept {
        std::int32_t folder;
        std::string name;
        std::int64_t size;
        std::int16_t day;
    };
    const auto order = folders.subtree(0);
    // Names are copied out under the table's lock; paths are built after the read, each folder's
    // path once, through the map below.
    const auto kept = table->read([&](FileTable::NameHeap names, FileTable::Records records) {
        std::vector<Kept> rows;
        for (const auto folder : order) {
            for (const auto& row : rowsOf(records, folders, folder)) {
                if (row.size >= atLeast) {
                    rows.push_back({folder, std::string(FileTable::rawName(row, names)), row.size, row.day});
                }
            }
        }
        return rows;
    });
    std::unordered_map<std::int32_t, std::string> paths;
    std::vector<IndexedFile> result;
    result.reserve(kept.size());
    for (const auto& row : kept) {
        auto [path, added] = paths.try_emplace(row.folder);
        if (added) path->second = absolute(relativePathOf(folders, row.folder));
        result.push_back(IndexedFile{absolutePath(path->second, row.name), row.size, std::nullopt, dateOfDay(row.day)});
    }
    return result;
}

bool DiskIndex::matchesDisk(const std::string& folderPath) const {
    const auto rel = relative(folderPath);
    const auto found = rel ? folder(*rel) : std::nullopt;
    if (!found) return true;  // the index does not cover it, so it has nothing to contradict
    std::set<std::string> indexed;
    for (const auto child : folders.children(*found)) indexed.emplace(folders.name(child));

    // A folder that cannot be listed counts as changed.
    const auto listed = listDirectory(folderPath);
    if (!listed) return false;
    std::set<std::string> onDisk;
    for (const auto& entry : *listed) {
        // An entry of unknown type counts as not a folder, and symbolic links to folders are left
        // out, as the index does not follow them.
        if (entry.isDirectory.value_or(false) && !entry.isSymbolicLink) onDisk.insert(entry.name);
    }
    for (const auto& skip : skipped) {
        // Skipped paths directly inside this folder are removed from the disk side: with rel "a",
        // a skip "a/tmp" removes "tmp".
        if (parentPath(skip) == *rel) {
            onDisk.erase(std::string(leafName(skip)));
        }
    }
    return indexed == onDisk;
}

std::int64_t DiskIndex::measure(const std::vector<std::string>& paths) const {
    std::int64_t total = 0;
    for (const auto& path : paths) {
        const auto known = knownSize(path);
        // addBytes combines each path's bytes with the total.
        total = addBytes(total, known ? *known : SizeScanner::size(path));  // measured on disk only when unknown
    }
    return total;
}

ScanSummary DiskIndex::summary(const std::vector<std::string>& candidates, std::size_t limit,
                               std::int64_t largeFileMin) const {
    std::vector<FolderSize> measured;
    for (const auto& candidate : candidates) {
        const auto known = knownSize(candidate);
        // Each candidate is sized as measure sizes a path, but kept apart for ranking.
        measured.push_back(FolderSize{candidate, known ? *known : SizeScanner::size(candidate), true});
    }
    std::vector<FolderSize> large;
    // Large files are collected from every folder's list, at or above largeFileMin;
    // ScanSummary::ranked does the ranking and the limit.
    for (const auto& [folder, list] : largeFiles) {
        for (const auto& file : list) {
            if (file.bytes >= largeFileMin) large.push_back(FolderSize{file.url, file.bytes, false});
        }
    }
    return ScanSummary::ranked(std::move(measured), std::move(large), limit);
}

std::optional<ItemDetails> DiskIndex::details(const std::string& path) const {
    const auto rel = relative(path);
    if (!rel) return std::nullopt;
    if (const auto found = folder(*rel)) {
        const auto subtree = folders.subtree(*found);
        ItemDetails details;
        // Starts at the lowest value so any row's day replaces it; newestChange is set only when
        // at least one row was seen.
        std::int32_t newest = std::numeric_limits<std::int32_t>::min();
        table->read([&](FileTable::NameHeap, FileTable::Records records) {
            for (const auto folder : subtree) {
                for (const auto& row : rowsOf(records, folders, folder)) {
                    details.logical = addBytes(details.logical, row.logical);
                    ++details.files;
                    newest = std::max<std::int32_t>(newest, row.day);
                }
            }
        });
        details.size = folders.total[*found];
        // The subtree includes the folder itself, which is not counted.
        details.folders = static_cast<int>(subtree.size()) - 1;
        if (details.files > 0) details.newestChange = dateOfDay(newest);
        return details;
    }
    const auto parent = folder(parentPath(*rel));
    if (!parent) return std::nullopt;
    const std::string_view name = leafName(*rel);
    // A path that is not a folder is sought among its parent's rows by exact name bytes, so small
    // files are found too.
    return table->read([&](FileTable::NameHeap names, FileTable::Records records) -> std::optional<ItemDetails> {
        for (const auto& row : rowsOf(records, folders, *parent)) {
            if (FileTable::rawName(row, names) == name) {
                // A single file: its stored and logical bytes, one file, no folders and its day.
                return ItemDetails{row.size, row.logical, 1, 0, dateOfDay(row.day)};
            }
        }
        return std::nullopt;
    });
}

std::optional<Date> DiskIndex::newestChange(const std::string& path) const {
    const auto found = details(path);
    return found ? found->newestChange : std::nullopt;
}

std::vector<FolderSize> DiskIndex::search(const FindQuery& query, Date now) const {
    const auto words = query.parsed();
    // Needle and extensions are case-folded once here, not per row.
    const std::string needle = foldedCase(words.needle);
    std::vector<std::string> extensions;
    for (const auto& extension : words.extensions) extensions.push_back(foldedCase(extension));
    // A negative limit counts as 0 and gives no results.
    const std::size_t limit = static_cast<std::size_t>(std::max(query.limit, 0));
    if (limit == 0) return {};

    std::int32_t start = 0;
    if (query.scope) {
        const auto rel = relative(*query.scope);
        const auto found = rel ? folder(*rel) : std::nullopt;
        // A scope the index does not know gives no results rather than a search of the whole tree.
        if (!found) return {};
        start = *found;
    }
    std::optional<std::int16_t> cutoff;
    if (query.modifiedWithinDays) {
        // Rows whose stored day is before this cutoff are older than the window: with today at day
        // 20,000 and 7 days, rows before day 19,993 are dropped.
        cutoff = FileTable::storedDay(std::int64_t{FileEntry::day(now)} - *query.modifiedWithinDays);
    }
    // Folder contexts are worked out only when a kind filter needs them.
    const auto list = query.kind ? foldersWithContext(folders, start) : withoutContext(folders.subtree(start));

    struct Found {
        std::int32_t folder;
        std::string name;
        std::int64_t size;
    };
    const std::vector<bool>& wideNames = foldersWithWideNames();
    const auto fileHits = table->read([&](FileTable::NameHeap names, FileTable::Records records) {
        // Contiguous stretches of the folder list are scanned on several cores at once,
        // still under the one read. Each stretch records, in visiting order and with the
        // list position in `folder`, every hit its own TopHits admits. A hit that a
        // stretch turns away is also turned away by a single pass over the whole list
        // (whose smallest kept size can only be larger), so replaying the recorded hits
        // in order through one TopHits repeats exactly the heap steps of a single pass,
        // and keeps the same hits even among equal sizes.
        const std::size_t stretches = std::min<std::size_t>(concurrentWidth(), list.size() / 2048 + 1);
        // One stretch per 2048 folders plus one, capped at the width: 5000 folders give 3
        // stretches when the width allows.
        std::vector<std::vector<TopHits::Hit>> admitted(stretches);
        concurrentPerform(stretches, [&](std::size_t stretch) {
            TopHits hits(limit);
            auto& recorded = admitted[stretch];
            // Bounds are proportional to the list: 5000 folders in 3 stretches give [0,1666),
            // [1666,3333) and [3333,5000).
            const std::size_t end = list.size() * (stretch + 1) / stretches;
            for (std::size_t at = list.size() * stretch / stretches; at < end; ++at) {
                const auto& [folder, context] = list[at];
                const std::int32_t first = folders.rowStart[folder];
                // Most folders hold ASCII names alone, which are tested byte for byte.
                const bool ascii = !wideNames[static_cast<std::size_t>(folder)];
                for (std::int32_t row = first; row < first + folders.rowCount[folder]; ++row) {
                    const auto& record = records[row];
                    // Cheapest tests first; the order does not change the result.
                    if (record.size < query.minSize || !hits.admits(record.size)) continue;
                    if (ascii ? !FileTable::containsAscii(record, names, bytesOf(needle))
                              : !FileTable::contains(record, names, bytesOf(needle))) {
                        continue;
                    }
                    if (cutoff && record.day < *cutoff) continue;
                    const Bytes name = bytesOf(FileTable::rawName(record, names));
                    if (!extensions.empty() && !FileKind::hasExtension(name, extensions)) continue;
                    // The extension is read only where no folder context decides the kind.
                    if (query.kind && (context ? *context : FileKind::ofRowName(name)) != *query.kind) {
                        continue;
                    }
                    // `folder` holds the list position, not the folder number; list[hit.folder].id
                    // turns it back.
                    const TopHits::Hit hit{record.size, static_cast<std::int32_t>(at), row};
                    hits.insert(hit);
                    recorded.push_back(hit);
                }
            }
        });
        TopHits hits(limit);
        // Replaying the stretches in order gives the hits in list order, as one pass would see
        // them.
        for (const auto& stretch : admitted) {
            for (const auto& hit : stretch) hits.insert(hit);
        }
        std::vector<Found> found;
        for (const auto& hit : hits.sorted()) {
            found.push_back({list[hit.folder].id, std::string(FileTable::rawName(records[hit.row], names)), hit.size});
        }
        return found;
    });

    std::unordered_map<std::int32_t, std::string> paths;
    // Each folder's absolute path is built once and reused for all its hits.
    const auto pathOf = [&](std::int32_t folder) -> const std::string& {
        auto [path, added] = paths.try_emplace(folder);
        if (added) path->second = absolute(relativePathOf(folders, folder));
        return path->second;
    };
    std::vector<FolderSize> results;
    for (const auto& hit : fileHits)
        results.push_back(FolderSize{absolutePath(pathOf(hit.folder), hit.name), hit.size, false});

    if (query.matchesFolders()) {
        // Folders are ranked by total in their own TopHits, tested on name alone; the scope folder
        // itself is left out and the row field is unused.
        TopHits hits(limit);
        for (const auto& entry : list) {
            if (entry.id == start || !hits.admits(folders.total[entry.id])) continue;
            if (FileTable::contains(bytesOf(folders.name(entry.id)), bytesOf(needle))) {
                hits.insert({folders.total[entry.id], entry.id, 0});
            }
        }
        for (const auto& hit : hits.sorted()) results.push_back(FolderSize{pathOf(hit.folder), hit.size, true});
    }
    sortLargestFirst(results);
    // Files and folders are merged and cut to one limit, so they compete for the same places.
    results.resize(std::min(limit, results.size()));
    return results;
}

std::unordered_map<FileKind, std::int64_t> DiskIndex::kindTotals(const std::optional<std::string>& under) const {
    std::int32_t start = 0;
    if (under) {
        const auto rel = relative(*under);
        const auto found = rel ? folder(*rel) : std::nullopt;
        // An unknown folder gives an empty map.
        if (!found) return {};
        start = *found;
    }
    const auto list = foldersWithContext(folders, start);
    return table->read([&](FileTable::NameHeap names, FileTable::Records records) {
        std::unordered_map<FileKind, std::int64_t> totals;
        for (const auto& [folder, context] : list) {
            const auto rows = rowsOf(records, folders, folder);
            // A folder with a context counts all its rows as that kind without reading names;
            // others classify each row by its name.
            if (context) {
                auto& total = totals[*context];  // a context folder makes its entry even when empty
                for (const auto& row : rows) total = addBytes(total, row.size);
            } else {
                for (const auto& row : rows) {
                    auto& total = totals[FileKind::ofRowName(bytesOf(FileTable::rawName(row, names)))];
                    total = addBytes(total, row.size);
                }
            }
        }
        return totals;
    });
}

DiskIndex::Untouched DiskIndex::untouchedBytes(int days, Date now) const {
    // Rows whose stored day is strictly before the cutoff count; only folders reachable from the
    // root are visited.
    const std::int16_t cutoff = FileTable::storedDay(std::int64_t{FileEntry::day(now)} - days);
    const auto order = folders.subtree(0);
    return table->read([&](FileTable::NameHeap, FileTable::Records records) {
        Untouched untouched;
        for (const auto folder : order) {
            for (const auto& row : rowsOf(records, folders, folder)) {
                if (row.day < cutoff) {
                    untouched.bytes = addBytes(untouched.bytes, row.size);
                    ++untouched.count;
                }
            }
        }
        return untouched;
    });
}

}  // namespace korvane
