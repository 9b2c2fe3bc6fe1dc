#pragma once

// The files of an index that have several hard links, by identity (device and inode),
// with every place where one of their links lies in the index. A walk counts such a file
// once, at whichever link it meets first; an update lists only some folders, so it needs
// this record to tell whether a link it meets is counted elsewhere already, and to hand
// the count to a surviving link when the counted one goes. Multi-link files are few, so
// the record stays small.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "index/hard_links.h"
#include "platform/date.h"

namespace korvane {

// One multi-link file as a listing met it.
struct LinkSighting {
    std::string name;  // raw bytes, in the listed folder
    HardLinks::Key identity;
    std::int64_t allocated = 0;
    std::int64_t length = 0;
    Date modified = Date::distantPast();
    std::optional<Date> accessed;
    std::uint32_t linkCount = 2;
};

struct LinkedFile {
    struct Place {
        std::int32_t folder = 0;
        std::string name;
        bool operator==(const Place&) const = default;
    };

    // As last listed: the file's allocation (what its counted link counts), length and dates.
    std::int64_t allocated = 0;
    std::int64_t length = 0;
    Date modified = Date::distantPast();
    std::optional<Date> accessed;
    std::uint32_t linkCount = 2;  // on the whole file system, inside the tree or not
    std::vector<Place> places;

    // Takes the file's figures from a newer listing.
    void update(const LinkSighting& sighting);
};

using LinkedFiles = std::unordered_map<HardLinks::Key, LinkedFile, HardLinks::KeyHash>;

}  // namespace korvane
