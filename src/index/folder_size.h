#pragma once

// The sized item behind every size list, chart and index query, and the summary of a
// set of candidate folders. Both come out the same whether the sizes were read from
// the index or measured on disk, so callers never need to know which.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

struct FolderSize {
    std::string url;  // absolute path of the item
    std::int64_t bytes = 0;
    bool isFolder = true;  // packages such as application bundles are folders too

    bool operator==(const FolderSize&) const = default;
};

struct ScanSummary {
    std::vector<FolderSize> folders;     // largest candidate folders, cut to the limit
    std::vector<FolderSize> files;       // largest single files found in them, cut to the limit
    std::vector<FolderSize> allFolders;  // every candidate measured, largest first

    // Both lists ranked largest first, then the folders and files cut to the limit.
    static ScanSummary ranked(std::vector<FolderSize> folders, std::vector<FolderSize> files, std::size_t limit);

    bool operator==(const ScanSummary&) const = default;
};

// Largest first; equal sizes keep the order in which they were gathered.
void sortLargestFirst(std::vector<FolderSize>& items);

}  // namespace korvane
