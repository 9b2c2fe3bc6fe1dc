#pragma once

// Where the space that belongs to no document goes: the named parts of a home's hidden
// data (app settings and data, caches, developer toolchains, logs and app state,
// sandboxed apps' data, mail) and the virtual-memory files. Places are measured
// without following links, from the index where it already knows a place.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

class DiskIndex;

struct SystemDataPart {
    std::string name;
    std::int64_t bytes = 0;
    std::string note;  // "" for the extra parts

    bool operator==(const SystemDataPart&) const = default;
};

namespace SystemDataBreakdown {

// The named parts followed by the extras, parts of 0 bytes dropped, largest first
// (equal sizes keep their order). `index` may be null; a place it knows is not walked.
// The places are those HomeLayout gives ("~/.cache" and the XDG cache folder, ...),
// each folder counted once and by one part only, however the home or its XDG folders
// are spelled; an XDG folder set to the home itself stands for nothing.
std::vector<SystemDataPart> parts(const DiskIndex* index, const std::string& home,
                                  const std::vector<std::pair<std::string, std::int64_t>>& extras);

// "Swap files" (the swap files in use, present even at 0 bytes) and, when hibernation
// resumes from a swap file, that file as "Sleep image". Read under `root`.
std::vector<std::pair<std::string, std::int64_t>> virtualMemoryFiles(const std::string& root = "");

}  // namespace SystemDataBreakdown

}  // namespace korvane
