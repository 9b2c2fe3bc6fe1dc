#pragma once

// Deleting files and folder trees without ever following a symbolic link or leaving the
// file system of the place being removed. Each place is reached from a descriptor of
// the home folder (or of "/" for places outside it) one component at a time, refusing
// any link on the way (see platform/beneath.h); from there on everything happens through
// descriptors, so nothing can be swapped between a check and the act. A folder met on
// another file system (a mount point, a bind mount) is left alone and named in the
// errors. Trees of any depth are removed with a bounded number of open descriptors.
//
// Failures are sentences for the user: "Couldn't remove <path>: <reason>". An item that
// vanished meanwhile (another clean, the tool itself) is not a failure.

#include <optional>
#include <string>
#include <vector>

namespace korvane {

// Removes the item at `path`: a file or link is unlinked, a folder is removed with
// everything in it. The last component is never followed; a link before it is refused
// with "Refused, symbolic link: <path>". On failure the item may be partly removed; the
// result is the first failure. `home` is the folder places below it are reached from.
std::optional<std::string> removeTree(const std::string& home, const std::string& path);
std::optional<std::string> removeTree(const std::string& path);  // home: the current user's

// Removes every entry of the folder at `path` (hidden ones included) and keeps the
// folder. A place that is itself a link, or is reached through one, is refused with
// "Refused, symbolic link: <path>"; with `removeFile`, a regular file at `path` is
// removed itself. Returns one sentence per entry that could not be removed, or why the
// folder could not be read; a place that is already gone has nothing left to remove.
std::vector<std::string> removeContents(const std::string& home, const std::string& path, bool removeFile = false);
std::vector<std::string> removeContents(const std::string& path);

// Clears the immutable and append-only flags on the item and everything below it and
// gives each folder owner-only permissions (0700), so a second removal can succeed.
// Links are neither followed nor changed, other file systems not entered; failures are
// ignored.
void unlockTree(const std::string& home, const std::string& path);
void unlockTree(const std::string& path);

// The same for the entry `name` of a folder already open as `folder` (whose path is
// `folderPath`, for messages): what the Trash uses once it holds its own descriptors.
std::optional<std::string> removeEntry(int folder, const std::string& folderPath, const std::string& name);
void unlockEntry(int folder, const std::string& name);

}  // namespace korvane
