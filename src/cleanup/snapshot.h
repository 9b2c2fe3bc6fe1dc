#pragma once

// What the disk looked like after one home-folder rescan: the free space and the size of
// each measured folder. Folder trends and weekly insights compare two of these.

#include <cstdint>
#include <map>
#include <string>

#include "platform/date.h"

namespace korvane {

struct Snapshot {
    Date date;
    std::int64_t free = 0;                        // free bytes of the home volume
    std::map<std::string, std::int64_t> folders;  // absolute folder path → bytes

    bool operator==(const Snapshot&) const = default;
};

}  // namespace korvane
