#pragma once

// One Find search of the index: free words to look for in names, "ext:" words that
// select extensions, and the optional filters. Built fresh for every search.

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "index/file_kind.h"

namespace korvane {

struct FindQuery {
    std::string text;                         // what the user typed
    std::optional<FileKind> kind{};           // none: any kind
    std::int64_t minSize = 0;                 // counted bytes
    std::optional<int> modifiedWithinDays{};  // 0: today only; none: any date
    std::optional<std::string> scope{};       // absolute folder to search below; none: the whole index
    int limit = 500;

    struct Parsed {
        std::string needle;                // the free words joined with single spaces
        std::set<std::string> extensions;  // lowercase, without periods
    };
    Parsed parsed() const;

    // Folders are searched by name too only for a plain text search without filters.
    bool matchesFolders() const;
};

}  // namespace korvane
