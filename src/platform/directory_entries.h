#pragma once

// The direct entries of one folder with their types, hidden ones included, for the
// places that need to tell a real folder from a symbolic link without measuring
// anything. The folder itself may be reached through symbolic links.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

struct DirectoryEntry {
    std::string name;                 // raw bytes as the file system holds them
    std::optional<bool> isDirectory;  // none when the type cannot be read
    bool isSymbolicLink = false;
};

// None when the folder cannot be opened or a read of it fails part way (errno tells
// why); never "." or "..".
std::optional<std::vector<DirectoryEntry>> listDirectory(const std::string& folder);
// The same for a folder already open as a descriptor (a handle opened with O_PATH
// will do), which stays open; the folder is read from its start.
std::optional<std::vector<DirectoryEntry>> listDirectory(int folder);
// The same, read no further than `limit` entries: a folder holding more lists as none,
// errno E2BIG, so that a folder of millions of names costs no more than its limit.
std::optional<std::vector<DirectoryEntry>> listDirectory(const std::string& folder, std::size_t limit);
std::optional<std::vector<DirectoryEntry>> listDirectory(int folder, std::size_t limit);

}  // namespace korvane
