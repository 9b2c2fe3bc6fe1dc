#pragma once

// Copying a file or folder tree to another place, and a digest of a tree's content
// that tells whether two trees hold the same thing. The archiver copies with one and
// checks the copy with the other before an original may go.

#include <optional>
#include <string>

namespace korvane::TreeCopy {

// Copies `source` (a file, folder or symbolic link; a link is copied as a link, never
// followed) to `target`, which must not exist. Folders keep their contents, and every
// item its permission bits and modification time where the target's file system
// allows. Absent on success, else the reason in a sentence; a failed copy may leave
// part of the tree behind, for the caller to remove.
std::optional<std::string> copy(const std::string& source, const std::string& target);

// SHA-256 over the tree's shape and content: every entry's path relative to `root`,
// its type, a regular file's content digest and a link's target, in name order.
// Permissions and dates are not part of it. Absent when anything cannot be read.
std::optional<std::string> contentDigest(const std::string& root);

}  // namespace korvane::TreeCopy
