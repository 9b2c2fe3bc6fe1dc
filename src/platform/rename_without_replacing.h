#pragma once

// Gives an item a new name only where nothing has that name yet, so an earlier file is
// never overwritten. Where the file system cannot refuse atomically (NFS, most FUSE
// drives) it looks first and then renames, so only a writer racing for the very same
// name could slip in between.

#include <string>

namespace korvane {

// 0 on success, else the errno (EEXIST when the new name is taken).
int renameWithoutReplacing(const std::string& from, const std::string& to);
// The same between two folders open as descriptors (names are single components).
int renameWithoutReplacing(int fromFolder, const std::string& fromName, int toFolder, const std::string& toName);

}  // namespace korvane
