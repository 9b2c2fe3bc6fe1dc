#pragma once

// One set of files with identical content. Two entries can show the same bytes in three
// ways: hard links to one file (dropped before grouping; they cost nothing), clones that
// share their blocks (kept, but counted as one copy of storage) and real copies (each
// costs its full size). Files whose first bytes lie at the same physical offset of the
// same device are clones of one another; offsets on different devices say nothing.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace korvane {

// Where a file's first byte lies: an offset is only comparable on its own device.
struct PhysicalPlace {
    std::uint64_t device = 0;
    std::int64_t offset = 0;

    auto operator<=>(const PhysicalPlace&) const = default;
};

struct DuplicateGroup {
    std::string id;                  // SHA-256 of the whole content, 64 lowercase hexadecimal digits
    std::int64_t bytes = 0;          // counted bytes of one copy, as the index recorded them
    std::vector<std::string> files;  // two or more, ascending by path; the first is kept by default
    std::map<std::string, PhysicalPlace> physical = {};  // where each file's first byte lies, where readable
    // The bytes each file counts in the index (a sparse copy counts fewer than a dense
    // one); a file without an entry counts `bytes`.
    std::map<std::string, std::int64_t> counted = {};

    // Distinct physical copies: files without an offset count one each, files sharing
    // an offset count once together.
    int storageCopies() const;
    // What removing every file but the kept one (the first) would free: the counted bytes
    // of the others, where a file sharing its storage with the kept file or with another
    // removed one frees nothing more.
    std::int64_t wasted() const;
    // True when another file of the group starts at the same place of the same device.
    bool isClone(const std::string& file) const;

    bool operator==(const DuplicateGroup&) const = default;
};

}  // namespace korvane
