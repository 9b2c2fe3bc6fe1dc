#pragma once

// Finds the sets of files with identical content among the index's large files. Only
// files of equal length are ever read: first their first 64 KiB, then, where those
// agree, the whole file. A group forms only from files whose whole content hashed
// equal at the length they had when the search began. Size groups are hashed on every
// core at once; results are the same as one group after another.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "index/duplicate_group.h"
#include "index/indexed_file.h"

namespace korvane::DuplicateFinder {

// (index of the size group about to be examined, number of size groups with two or
// more files); called on the caller's thread, never with index == count.
using Progress = std::function<void(int index, int count)>;

inline constexpr std::int64_t defaultMinSize = 1'000'000;

// Largest waste first. A file takes part when its counted bytes or its length reach
// `minSize`, and, unless `includeNoise`, it lies outside the noise places.
std::vector<DuplicateGroup> groups(const std::vector<IndexedFile>& files, std::int64_t minSize = defaultMinSize,
                                   bool includeNoise = false, const Progress& progress = {});

std::optional<std::int64_t> physicalOffset(const std::string& path);

// True when at least one file of the group stays; false for a group without files.
bool keepsACopy(const DuplicateGroup& group, const std::set<std::string>& removing);

}  // namespace korvane::DuplicateFinder
