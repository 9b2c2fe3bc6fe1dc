#pragma once

// What one walk (or one size measurement) has already counted: files with several hard
// links, and clone families, are counted once per walk. Shared by the walk's threads;
// each sighting tests and records under one short lock, so exactly one thread is told
// it came first.

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_set>

#include "platform/bulk_lister.h"

namespace korvane {

class HardLinks {
public:
    // For the clone set, `inode` holds the clone id.
    struct Key {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept;
    };

    // True when the pair was not recorded before.
    bool firstSighting(std::uint64_t device, std::uint64_t inode);
    bool firstCloneSighting(std::uint64_t device, std::uint64_t cloneID);
    // Reads the item's own device and inode (no link followed); an unreadable item
    // counts as first seen.
    bool firstSighting(const std::string& path);

private:
    std::mutex lock_;
    std::unordered_set<Key, KeyHash> seen_;
    std::unordered_set<Key, KeyHash> clones_;
};

namespace BulkLister {

// The bytes a file adds to the disk in this walk: its allocation, 0 for every further
// hard link, and only the private part for every further member of a clone family.
// Lengths never count: a sparse file counts its blocks.
std::int64_t countedBytes(const BulkEntry& entry, const std::string& path, HardLinks& shared);

}  // namespace BulkLister

}  // namespace korvane
