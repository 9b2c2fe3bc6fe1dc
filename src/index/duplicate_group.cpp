/*
 * Works out the storage a duplicate group occupies and would free, treating files whose first
 * bytes share a PhysicalPlace as one copy. Files absent from `physical` always count as their own
 * copy.
 */
#include "index/duplicate_group.h"

#include <algorithm>
#include <set>

#include "index/byte_sum.h"

namespace korvane {

int DuplicateGroup::storageCopies() const {
    std::set<PhysicalPlace> places;
    int copies = 0;
    for (const auto& file : files) {
        const auto found = physical.find(file);
        // Example: A and B at place P, C with no place gives 2.
        if (found == physical.end() || places.insert(found->second).second) ++copies;
    }
    return copies;
}

std::int64_t DuplicateGroup::wasted() const {
    if (files.empty()) return 0;
    std::set<PhysicalPlace> places;
    // Seeding the kept file's place means a removed clone of it frees nothing.
    if (const auto kept = physical.find(files.front()); kept != physical.end()) places.insert(kept->second);
    std::int64_t freed = 0;
    // The first file is the kept one, so counting starts at the second.
    for (auto file = files.begin() + 1; file != files.end(); ++file) {
        const auto place = physical.find(*file);
        if (place != physical.end() && !places.insert(place->second).second) continue;  // storage stays
        const auto own = counted.find(*file);
        freed = addBytes(freed, own != counted.end() ? own->second : bytes);
    }
    return freed;
}

bool DuplicateGroup::isClone(const std::string& file) const {
    const auto mine = physical.find(file);
    if (mine == physical.end()) return false;
    return std::any_of(files.begin(), files.end(), [&](const std::string& other) {
        if (other == file) return false;
        const auto theirs = physical.find(other);
        return theirs != physical.end() && theirs->second == mine->second;
    });
}

}  // namespace korvane
