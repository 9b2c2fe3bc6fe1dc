#pragma once

// Deleting files and folder trees without ever following a symbolic link. Every
// folder is entered through a descriptor opened with O_NOFOLLOW relative to its
// parent's descriptor, so a link met anywhere (or swapped in while we work) is
// removed as a link and what it points to is never touched.

#include <optional>
#include <string>
#include <vector>

namespace korvane {

// Removes the item at `path`: a file or link is unlinked, a folder is removed with
// everything in it. The last component is never followed. On failure the item may be
// partly removed; the result is the first failure, as a sentence.
std::optional<std::string> removeTree(const std::string& path);

// Removes every entry of the folder at `path` (hidden ones included) and keeps the
// folder. The folder itself must not be a symbolic link: one is refused unlisted.
// Returns one sentence per entry that could not be removed, or the listing failure;
// a folder that is already gone has nothing left to remove.
std::vector<std::string> removeContents(const std::string& path);

// Clears the immutable and append-only flags on the item and everything below it and
// gives each folder owner-only permissions (0700), so a second removal can succeed.
// Links are neither followed nor changed; failures are ignored.
void unlockTree(const std::string& path);

}  // namespace korvane
