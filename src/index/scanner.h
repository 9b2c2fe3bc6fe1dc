#pragma once

// What the workers of one walk share, and the listing of one folder of that walk. A
// walk lists every folder below its starting folders exactly once, each worker keeping
// its results in its own Partial; the partials are joined once, in worker order, at
// the end. Used by the full build and by incremental updates.
//
// Folders and files are named by their path relative to `rootPath` ("" is the root).

#include <cstdint>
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

    // Results of one worker or of a whole walk, keyed by folder relative path. `own`
    // holds every listed folder; the other maps only folders with something to hold.
    // Subfolders are not kept: the tree is rebuilt from the folder paths. A folder's
    // files go into the file table as soon as it is listed, so a walk never holds them
    // twice; the partial keeps the range of their rows.
    struct Partial {
        std::unordered_map<std::string, std::int64_t> own;
        std::unordered_map<std::string, std::vector<IndexedFile>> large;
        std::unordered_map<std::string, FileTable::Rows> rows;
        std::unordered_map<std::string, std::vector<LinkSighting>> links;

        // Takes the listing's own bytes, large files and links, and appends its entries
        // to `table`; its children stay.
        void add(const std::string& folder, Listing& listing, FileTable& table);
        // The other partial's keys replace the receiver's (arrays are not joined).
        void merge(Partial&& other);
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
    Partial walkInParallel(const std::vector<std::string>& starting) const;
};

}  // namespace korvane
