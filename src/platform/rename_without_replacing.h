#pragma once

// Gives an item a new name only where nothing has that name yet, so an earlier file is
// never overwritten. Where the file system cannot refuse atomically (NFS, most FUSE
// drives) a file gets its new name as a hard link, which fails on a taken name in one
// step, and then loses the old one; a folder (or a file on a file system without hard
// links) is looked for first and then renamed, so only a writer racing for the very same
// name could slip in between.

#include <string>

namespace korvane {

// 0 on success, else the errno (EEXIST when the new name is taken).
int renameWithoutReplacing(const std::string& from, const std::string& to);
// The same between two folders open as descriptors (names are single components).
int renameWithoutReplacing(int fromFolder, const std::string& fromName, int toFolder, const std::string& toName);
// The way taken where the file system refuses the no-replace rename.
int renameByLinking(int fromFolder, const std::string& fromName, int toFolder, const std::string& toName);

}  // namespace korvane
