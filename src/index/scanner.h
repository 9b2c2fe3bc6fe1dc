#pragma once

// What the workers of one walk share, and the listing of one folder of that walk. A
// walk lists every folder below its starting folders exactly once, each worker keeping
// its results in its own Partial; the partials are joined once, in worker order, at
// the end. Used by the full build and by incremental updates.
//
// Folders and files are named by their path relative to `rootPath` ("" is the root).

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "index/counter.h"
#include "index/file_entry.h"
#include "index/file_table.h"
#include "index/hard_links.h"
#include "index/indexed_file.h"
#include "index/linked_files.h"
#include "index/text_pool.h"
#include "platform/bulk_lister.h"

namespace korvane {

struct Scanner {
    // Called every 5,000th file with the files recorded so far and their counted bytes;
    // runs on worker threads, and two calls may overlap.
    using Progress = std::function<void(std::int64_t files, std::int64_t bytes)>;

    // One folder's results.
    struct Listing {
        std::int64_t own = 0;
        std::vector<std::string> children;  // relative paths of subfolders to walk
        std::vector<IndexedFile> large;
        std::vector<FileEntry> entries;
        std::vector<LinkSighting> links;  // files with several hard links
    };

    // One listed folder of a walk's results: a few numbers and a view of its name, since
    // a walk may list hundreds of thousands. `parent` is the position, in the same
    // results, of the folder it was found in; a folder without one (where a walk started,
    // or one added on its own) has its whole relative path as `name`, and its parent is
    // found by path. A folder's files go into the file table as soon as it is listed, so a
    // walk never holds them twice; the record keeps the range of their rows.
    struct Walked {
        std::string_view name;  // held by the results' `paths`
        std::int64_t own = 0;
        FileTable::Rows rows;      // empty for a folder without files
        std::int32_t parent = -1;  // position of the parent folder in these results, or -1
        std::int32_t number = -1;  // the folder's number once an index holds it
    };
    // Results of a walk, or of several joined: every folder is listed once, and each
    // comes after the folder it was found in. Large files and links are kept by position.
    struct Partial {
        std::deque<Walked> folders;  // grows without moving what it holds
        std::unordered_map<std::int32_t, std::vector<IndexedFile>> large;
        std::unordered_map<std::int32_t, std::vector<LinkSighting>> links;
        TextPool paths;

        // Appends the listing's entries to `table`, then records the folder as the next
        // position: its own bytes, large files and links (its children stay). With a
        // parent position, only the folder's leaf name is kept.
        std::int32_t add(const std::string& folder, Listing& listing, FileTable& table, std::int32_t parent = -1);
        // The same for a listing whose entries are in the table already, at `rows`.
        std::int32_t record(const std::string& folder, Listing& listing, FileTable::Rows rows, std::int32_t parent);
        // Appends the other's folders after the receiver's.
        void merge(Partial&& other);
        // The relative path of the folder at `position`.
        std::string path(std::int32_t position) const;
    };

    std::string rootPath;
    std::int64_t minFileSize = 1'000'000;
    std::unordered_set<std::string> skipped;  // exact relative paths
    Progress progress;
    std::shared_ptr<Counter> counter = std::make_shared<Counter>();
    std::shared_ptr<HardLinks> hardLinks = std::make_shared<HardLinks>();
    // Where the walk puts the rows of the folders it lists.
    std::shared_ptr<FileTable> table = std::make_shared<FileTable>();
    // Workers of a walk; 0 means one per processor, at least 2. No more than one per
    // processor run at once.
    int workers = 0;

    std::string absolute(std::string_view relative) const;
    Listing list(const std::string& relative) const;
    void record(const std::string& file, BulkEntry entry, Listing& into) const;
    // One entry of the folder at `relative` into its listing; `path` is a buffer for the
    // entry's relative path.
    void visit(const std::string& relative, BulkEntry& entry, std::string& path, Listing& listing) const;
    Partial walkInParallel(const std::vector<std::string>& starting) const;
};

}  // namespace korvane
