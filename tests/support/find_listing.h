#pragma once

// What `find` sees below a folder, for "only the chosen place changed" checks: every
// entry with its kind, and its size when it is a file (a folder's own size changes
// with what it holds, a link's with its target text).

#include <map>
#include <string>

#include "support/process.h"

namespace korvane::test {

using FindListing = std::map<std::string, std::string>;

inline FindListing findListing(const std::string& folder) {
    const auto found = run({"find", folder, "-printf", "%p\\t%y %s %l\\0"});
    FindListing entries;
    std::size_t start = 0;
    while (start < found.output.size()) {
        std::size_t end = found.output.find('\0', start);
        if (end == std::string::npos) end = found.output.size();
        const std::string line = found.output.substr(start, end - start);
        start = end + 1;
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        std::string about = line.substr(tab + 1);
        if (about.starts_with("d ")) about = "d";
        entries[line.substr(0, tab)] = about;
    }
    return entries;
}

// The listing without `place` and everything below it.
inline FindListing withoutPlace(FindListing listing, const std::string& place) {
    for (auto it = listing.begin(); it != listing.end();) {
        const bool inside = it->first == place || it->first.starts_with(place + "/");
        it = inside ? listing.erase(it) : std::next(it);
    }
    return listing;
}

// The listing without what lies below `place` (the place itself kept).
inline FindListing withoutContentsOf(FindListing listing, const std::string& place) {
    for (auto it = listing.begin(); it != listing.end();) {
        it = it->first.starts_with(place + "/") ? listing.erase(it) : std::next(it);
    }
    return listing;
}

}  // namespace korvane::test
