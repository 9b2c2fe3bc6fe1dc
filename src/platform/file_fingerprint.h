#pragma once

// A cheap, non-cryptographic fingerprint of a file's first bytes: enough to tell that
// two files differ, never enough to say that they are equal.

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// None when the item cannot be opened, is not a regular file, or the read fails.
std::optional<std::uint64_t> fingerprintOfStart(const std::string& path, std::size_t bytes = 4096);

}  // namespace korvane
