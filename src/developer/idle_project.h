#pragma once

// A project nobody has touched for the chosen time, with the build and dependency
// folders its own tools would make again. The folder identifies it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "index/folder_size.h"
#include "platform/date.h"

namespace korvane {

struct IdleProject {
    std::string folder;                    // the folder that holds the build folders
    std::optional<Date> lastTouched;       // as the project scanner saw it; absent when it had none
    std::vector<FolderSize> buildFolders;  // in scan order

    std::int64_t bytes() const {
        std::int64_t total = 0;
        for (const FolderSize& item : buildFolders) total += item.bytes;
        return total;
    }

    bool operator==(const IdleProject&) const = default;
};

}  // namespace korvane
