#pragma once

// A file large enough to be listed on its own in the index: the duplicate and old-file
// finders work on these lists, so each carries its absolute path and dates. In lists a
// large file is identified by its path alone.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/date.h"

namespace korvane {

struct IndexedFile {
    std::string url;                 // absolute path
    std::int64_t bytes = 0;          // counted bytes, not the length
    std::optional<Date> lastOpened;  // last access, when the listing returned one
    std::optional<Date> modified;

    friend bool operator==(const IndexedFile& a, const IndexedFile& b) { return a.url == b.url; }
};

}  // namespace korvane

template <>
struct std::hash<korvane::IndexedFile> {
    std::size_t operator()(const korvane::IndexedFile& file) const noexcept {
        return std::hash<std::string>{}(file.url);
    }
};
