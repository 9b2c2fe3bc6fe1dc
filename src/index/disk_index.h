#pragma once

// The in-memory picture of one folder tree: every folder with the bytes its own files
// take on the disk, every file as one compact row, and per folder the files large enough
// to be listed on their own. Made by a parallel walk (build), read back from its saved
// file (load) or made from an older index by an update; once handed out it is never
// changed, so any number of threads may read it (the file table takes its own lock).
// Share it as std::shared_ptr<const DiskIndex>.
//
// Inside the index, folders and files are named by their path relative to rootPath:
// "" is the root, a direct child its bare name, deeper items names joined with "/".

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "index/file_entry.h"
#include "index/file_kind.h"
#include "index/file_table.h"
#include "index/find_query.h"
#include "index/folder_size.h"
#include "index/folder_store.h"
#include "index/indexed_file.h"
#include "index/item_details.h"
#include "index/linked_files.h"
#include "index/scanner.h"

namespace korvane {

class DiskIndex {
public:
    std::string rootPath;                  // normalised, no trailing "/" unless it is "/"
    std::uint64_t eventID = 0;             // file-system event id up to which the index is current
    std::int64_t minFileSize = 1'000'000;  // files counting at least this are in largeFiles
    std::vector<std::string> skipped;      // relative paths not entered, sorted
    FolderStore folders;
    std::unordered_map<std::int32_t, std::vector<IndexedFile>> largeFiles;  // by folder, listing order
    std::shared_ptr<FileTable> table;
    // Every file with several hard links, with the places of its links in this index.
    LinkedFiles linkedFiles;

    DiskIndex(std::string rootPath, std::uint64_t eventID, std::int64_t minFileSize, std::vector<std::string> skipped,
              FolderStore folders, std::unordered_map<std::int32_t, std::vector<IndexedFile>> largeFiles,
              std::shared_ptr<FileTable> table);

    // Walks the tree below `root` in parallel. Does not fail: unreadable folders count as
    // empty, and a root that cannot be listed gives an index of the root alone.
    // `workers` 0 means one per processor (at least 2).
    static std::shared_ptr<DiskIndex> build(const std::string& root, std::int64_t minFileSize = 1'000'000,
                                            const std::vector<std::string>& skipping = {}, std::uint64_t eventID = 0,
                                            Scanner::Progress progress = {}, int workers = 0);

    static std::string normalize(const std::string& path);

    // Writes the file whole and atomically, creating missing folders; throws
    // std::filesystem::filesystem_error when that fails, or when a value cannot be
    // stored in the file's format (then nothing is written).
    void save(const std::string& path) const;
    // Nothing when the file is missing, damaged, or of another version.
    static std::shared_ptr<DiskIndex> load(const std::string& path);

    // Every large file of every folder, in no particular order.
    std::vector<IndexedFile> files() const;
    // Rows of the folders reachable from the root.
    std::int64_t fileCount() const;

    // Queries
    // Paths may name the root itself and may pass through symbolic links. Places the index
    // does not know get each query's neutral answer (0, empty, none, or true for matchesDisk).

    // The total of the folder at the path; 0 for a file or an unknown place.
    std::int64_t size(const std::string& path) const;
    // Subfolders and large files, empty items left out, largest first (folders first on ties).
    std::vector<FolderSize> children(const std::string& path) const;
    // A folder's total or a large file's bytes.
    std::optional<std::int64_t> knownSize(const std::string& path) const;
    // Every file row of the whole tree whose counted bytes reach the threshold.
    std::vector<IndexedFile> files(std::int64_t atLeast) const;
    // Whether the folder's subfolders on disk, less the skipped ones, are still the indexed ones.
    bool matchesDisk(const std::string& folder) const;
    // Known sizes, and what the index does not know measured on disk.
    std::int64_t measure(const std::vector<std::string>& paths) const;
    ScanSummary summary(const std::vector<std::string>& candidates, std::size_t limit,
                        std::int64_t largeFileMin = 100'000'000) const;
    // Any file, large or small, or any folder of the index.
    std::optional<ItemDetails> details(const std::string& path) const;
    std::optional<Date> newestChange(const std::string& path) const;

    // The largest matching files (and, for a plain text search, folders), at most the limit.
    std::vector<FolderSize> search(const FindQuery& query, Date now) const;
    // Counted bytes per kind below a folder (none: the root); kinds never met are absent.
    std::unordered_map<FileKind, std::int64_t> kindTotals(const std::optional<std::string>& under = {}) const;
    struct Untouched {
        std::int64_t bytes = 0;
        std::int64_t count = 0;
    };
    // Files whose modification day lies strictly before today minus `days`.
    Untouched untouchedBytes(int days, Date now) const;

    // Incremental update

    // How many unreferenced rows the shared file table may carry beyond half the live
    // rows before an update gives its index a compacted table.
    static constexpr std::int64_t compactionSlack = 50'000;

    // A new index with `changedFolders` listed again (a folder that appeared or vanished
    // through its nearest known, existing ancestor) and `rescanSubtrees` walked again;
    // `eventID` or, without one, this index's id. This index is not changed and stays
    // valid for readers during and after the update. Paths outside the root are ignored.
    std::shared_ptr<DiskIndex> updated(const std::vector<std::string>& changedFolders,
                                       const std::set<std::string>& rescanSubtrees,
                                       std::optional<std::uint64_t> eventID) const;

    // The part before the last "/" ("" when there is none), and the part after it.
    static std::string_view parentPath(std::string_view relativePath);
    static std::string_view leafName(std::string_view relativePath);

private:
    friend class IndexUpdate;
    // Drops the folder with everything below it and their large files; rows stay as dead rows.
    void removeFolder(std::int32_t folder);

private:
    // The path relative to rootPath, or nothing when it is neither the root nor below it.
    std::optional<std::string> relative(const std::string& path) const;
    std::string absolute(std::string_view relative) const;
    // The folder's own rows, in row order.
    std::vector<FileEntry> entries(std::int32_t folder) const;
    // Records a walk's results, taking over its large-file lists and link sightings;
    // totals are left to the caller. `replacing` is told of every folder before its
    // contents are set anew.
    void insert(Scanner::Partial& partial, const std::function<void(std::int32_t)>& replacing = {});
    // Which folders hold a file name beyond ASCII (by folder number), worked out on the
    // first search of this index: the rest are searched byte for byte.
    const std::vector<bool>& foldersWithWideNames() const;
    struct WideNames {
        std::once_flag once;
        std::vector<bool> folders;
    };
    // A copy of the index works the answer out again for itself.
    struct WideNamesCache {
        std::unique_ptr<WideNames> names = std::make_unique<WideNames>();
        WideNamesCache() = default;
        WideNamesCache(const WideNamesCache&) : WideNamesCache() {}
        WideNamesCache& operator=(const WideNamesCache&) {
            names = std::make_unique<WideNames>();
            return *this;
        }
        WideNamesCache(WideNamesCache&&) noexcept = default;
        WideNamesCache& operator=(WideNamesCache&&) noexcept = default;
    };
    WideNamesCache wideNames_;

    // Adds the places of a folder's multi-link files to linkedFiles.
    void recordLinks(std::int32_t folder, const std::vector<LinkSighting>& sightings);
    // The folder a relative path names, following stored names byte for byte.
    std::optional<std::int32_t> folder(std::string_view relative) const;
};

}  // namespace korvane
