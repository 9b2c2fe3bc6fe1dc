#pragma once

// Where a file's first byte lies on its device. Two files whose first bytes lie at the
// same place share their blocks (reflink clones on btrfs or XFS), so removing one of
// them frees nothing.

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// None when the file cannot be opened, has no extent at offset 0, or its first extent
// has no stable place of its own (unknown, delayed, inline, encoded or data not
// aligned): such offsets would make unrelated files look like clones.
std::optional<std::int64_t> physicalOffset(const std::string& path);

}  // namespace korvane
