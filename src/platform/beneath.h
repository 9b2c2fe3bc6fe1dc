#pragma once

// Reaching a place from an open folder without ever passing through a symbolic link.
// Everything that removes, moves to the Trash or changes permissions starts from a
// descriptor of the home folder (or of "/" for places outside it) and opens the way
// down one component at a time, so a link anywhere on the way, or one swapped in while
// we work, is met as a refusal instead of being followed. Once reached, a place is only
// ever worked on through its descriptor.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_descriptor.h"

namespace korvane {

// The sentence for a place that could only be reached through a symbolic link.
std::string symbolicLinkRefusal(const std::string& path);

// The folder a path is reached from: `home` (as given, or as its links resolve) when the
// path lies below it, else "/". The anchor itself is opened normally: it is trusted.
struct Anchor {
    std::string folder;    // the anchor's path, as the path to reach begins with it
    std::string relative;  // the rest, "" for the anchor itself; components joined by "/"
};

// Splits `path` into its anchor and the rest. Empty components and "." are dropped;
// a ".." (which names a different folder than its spelling suggests once links are
// involved) or a relative path makes the result absent.
std::optional<Anchor> anchorFor(const std::string& home, const std::string& path);

// Opens the anchor folder (O_PATH); not open when it cannot be opened, with errno set.
FileDescriptor openAnchor(const std::string& folder);

// Opens `relative` ("" is the folder itself) below the folder open as `from` with
// `flags` (O_CLOEXEC and O_NOFOLLOW are added), refusing any symbolic link on the way,
// the last component included, and any escape from `from`. Uses openat2 with
// RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH, else O_NOFOLLOW on every component. Not open
// on failure, with errno set; ELOOP means a link was met.
FileDescriptor openBeneath(int from, std::string_view relative, int flags);

// Opens the folder `relative` below `from` (O_PATH), creating missing folders on the
// way with `mode`; each must be a real folder. Not open on failure, with errno set
// (ELOOP for a link, ENOTDIR for something that is not a folder).
FileDescriptor makeFoldersBeneath(int from, std::string_view relative, unsigned mode);

// The folder holding `path`, reached from `home`'s anchor as openBeneath reaches it,
// opened as a handle (O_PATH) for *at calls, and the last component. `error` is 0 when
// reached, ELOOP for a link on the way, ENOENT when a folder on the way is missing,
// EINVAL for a path that names no item below its anchor (relative, "..", the anchor).
struct ParentReach {
    FileDescriptor folder{-1};
    std::string folderPath;  // the folder's path, for messages
    std::string name;
    int error = 0;
};
ParentReach reachParent(const std::string& home, const std::string& path);

// The parent part and the last component of a relative path ("a/b/c" → "a/b", "c").
std::pair<std::string_view, std::string_view> splitLast(std::string_view relative);

}  // namespace korvane
