/*
 * Ranks sized items largest first, keeping gather order on ties, and builds a summary whose folder
 * and file lists are cut to a limit.
 */
#include "index/folder_size.h"

#include <algorithm>

namespace korvane {

void sortLargestFirst(std::vector<FolderSize>& items) {
    std::stable_sort(items.begin(), items.end(),
                     [](const FolderSize& a, const FolderSize& b) { return a.bytes > b.bytes; });
}

ScanSummary ScanSummary::ranked(std::vector<FolderSize> folders, std::vector<FolderSize> files, std::size_t limit) {
    sortLargestFirst(folders);
    sortLargestFirst(files);
    ScanSummary summary;
    // Copies rather than moves, because the whole ranked list is moved into allFolders below; a
    // limit of 2 over 5 folders keeps the largest 2.
    summary.folders.assign(folders.begin(),
                           folders.begin() + static_cast<std::ptrdiff_t>(std::min(limit, folders.size())));
    files.resize(std::min(limit, files.size()));
    summary.files = std::move(files);
    summary.allFolders = std::move(folders);
    return summary;
}

}  // namespace korvane
