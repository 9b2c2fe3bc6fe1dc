#pragma once

// Whole reads of the small text files the kernel publishes under /proc and /sys, whose
// reported size is 0 until they are read, and of small configuration files.

#include <cstddef>
#include <optional>
#include <string>

namespace korvane {

// The file's bytes, read to its end; absent when it cannot be opened or read, or when
// it grows past `limit`.
std::optional<std::string> readSmallFile(const std::string& path, std::size_t limit = 4 << 20);

// The first line of the file with the trailing white space removed; absent as above.
std::optional<std::string> readFirstLine(const std::string& path);

}  // namespace korvane
