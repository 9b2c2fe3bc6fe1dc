#pragma once

// An installer or archive left lying in the Downloads folder.

#include <string>

#include "platform/date.h"

namespace korvane {

struct OldDownload {
    std::string url;
    Date added;  // when it came into the folder, as far as the file system knows

    bool operator==(const OldDownload&) const = default;
};

}  // namespace korvane
