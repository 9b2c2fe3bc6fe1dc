#pragma once

// A support file or folder named after an app that is no longer installed.

#include <cstdint>
#include <string>

namespace korvane {

struct Leftover {
    std::string url;       // the file or folder, directly inside one of the leftover places
    std::string bundleID;  // the app id it is named after, letter case kept
    std::int64_t bytes = 0;

    bool operator==(const Leftover&) const = default;
};

}  // namespace korvane
