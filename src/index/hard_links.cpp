/*
 * Tracks which hard-linked inodes and clone families a walk has counted, and uses that to decide
 * how many bytes each file adds.
 */
#include "index/hard_links.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "platform/long_path.h"

namespace korvane {

// Multiplying the device before the xor keeps equal inodes on different devices apart; the shifts
// fold high bits into low ones.
std::size_t HardLinks::KeyHash::operator()(const Key& key) const noexcept {
    // Inode numbers are dense on one device; mixing spreads them over the buckets.
    std::uint64_t mixed = key.device * 0x9E3779B97F4A7C15ULL ^ key.inode;
    mixed ^= mixed >> 29;
    mixed *= 0xBF58476D1CE4E5B9ULL;
    mixed ^= mixed >> 32;
    return static_cast<std::size_t>(mixed);
}

bool HardLinks::firstSighting(std::uint64_t device, std::uint64_t inode) {
    std::lock_guard guard(lock_);
    return seen_.insert(Key{device, inode}).second;
}

bool HardLinks::firstCloneSighting(std::uint64_t device, std::uint64_t cloneID) {
    std::lock_guard guard(lock_);
    return clones_.insert(Key{device, cloneID}).second;
}

bool HardLinks::firstSighting(const std::string& path) {
    struct statx about;
    if (!statxAnyLength(path, STATX_INO, about)) return true;
    return firstSighting(makedev(about.stx_dev_major, about.stx_dev_minor), about.stx_ino);
}

namespace BulkLister {

std::int64_t countedBytes(const BulkEntry& entry, const std::string& path, HardLinks& shared) {
    // Files with one link skip the set; a linked file adds bytes only at its first link seen.
    if (entry.linkCount >= 2 && !shared.firstSighting(entry.device, entry.inode)) return 0;
    if (!entry.mayShare || entry.cloneID == 0) return entry.allocated;
    // Later clones count only their private part, from the entry or read from the path, else the
    // full allocation.
    if (shared.firstCloneSighting(entry.device, entry.cloneID)) return entry.allocated;
    if (entry.privateSize) return *entry.privateSize;
    return privateSize(path).value_or(entry.allocated);
}

}  // namespace BulkLister

}  // namespace korvane
