#pragma once

// Opening and reading items whose absolute path is longer than the system accepts in
// one call (PATH_MAX). Such a path is taken in stretches that each fit: every stretch is
// opened relative to the folder the one before it opened, so no call ever sees a path
// longer than the limit. Shorter paths go straight to the system, as they always did.

#include <sys/stat.h>

#include <string>

namespace korvane {

// How a long path may be followed on its way to the item.
enum class LinksOnTheWay {
    followed,  // symbolic links inside the path are followed, as one open would
    refused,   // any symbolic link on the way makes the open fail (ELOOP)
};

// open(2) of `path` with `flags` (O_CLOEXEC is added). -1 with errno set on failure.
// With `refused`, a link as the last component fails too, whatever `flags` say.
int openAnyLength(const std::string& path, int flags, LinksOnTheWay links = LinksOnTheWay::followed);

// statx(2) of the item itself (a final symbolic link is not followed, no automount).
// False with errno set when it cannot be read.
bool statxAnyLength(const std::string& path, unsigned mask, struct statx& about);

}  // namespace korvane
