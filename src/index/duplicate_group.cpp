#include "index/duplicate_group.h"

#include <algorithm>
#include <set>

namespace korvane {

int DuplicateGroup::storageCopies() const {
    std::set<PhysicalPlace> places;
    int copies = 0;
    for (const auto& file : files) {
        const auto found = physical.find(file);
        if (found == physical.end() || places.insert(found->second).second) ++copies;
    }
    return copies;
}

std::int64_t DuplicateGroup::wasted() const {
    return bytes * std::max(storageCopies() - 1, 0);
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
