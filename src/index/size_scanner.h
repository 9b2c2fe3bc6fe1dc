#pragma once

// Measures how many bytes a file or folder tree adds to the disk, on the spot, without
// the index: the cleaner, the Trash size, the archiver and the index's own fallback for
// places it does not know all measure with it. It lists folders and counts bytes exactly
// as the index walk does (bulk listing, hard links and clones counted once per walk), so
// a size means the same with or without an index.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "index/folder_size.h"

namespace korvane::SizeScanner {

inline constexpr std::int64_t defaultLargeFileMin = 100'000'000;

// Symbolic links count 0 and are not followed; an unreadable item counts 0. Every call
// is a walk of its own: nothing is cached, no two calls share their hard-link records.
std::int64_t size(const std::string& path);
// Each item measured by itself, one after another: a file hard-linked into two items
// counts once per item.
std::int64_t size(const std::vector<std::string>& paths);

// Measures the candidates in parallel; the three lists come largest first.
ScanSummary summarize(const std::vector<std::string>& candidates, std::size_t limit,
                      std::int64_t largeFileMin = defaultLargeFileMin);
std::vector<FolderSize> topFolders(const std::vector<std::string>& candidates, std::size_t limit);

// A folder's direct entries, hidden ones included and symbolic links left out, each
// measured (in parallel), largest first. Empty when the folder cannot be listed.
std::vector<FolderSize> children(const std::string& folder);

// The home folder's subfolders except Library, Documents and the folders that hold the
// cache, application-data and documents places, followed by the subfolders of those
// places (each in listing order). Each folder comes once, spelled without "//", "." or a
// trailing "/" however the home is given; an XDG folder set to the home itself is no place.
std::vector<std::string> candidateFolders(const std::string& home);

}  // namespace korvane::SizeScanner
