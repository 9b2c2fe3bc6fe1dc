#pragma once

// The freedesktop.org Trash, the one the file manager, trash-cli and gio share.
// Items on the home's file system go to the home trash ($XDG_DATA_HOME/Trash); items
// on another file system go to that volume's "$topdir/.Trash/$uid" (when ".Trash" is a
// sticky folder and not a link) or "$topdir/.Trash-$uid". Each trash has "files/"
// with the items and "info/" with one "<name>.trashinfo" per item saying where it came
// from and when.

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::FreedesktopTrash {

// The home trash folder for `home`: xdgDataHome(home) + "/Trash".
std::string homeTrash(const std::string& home);

// Moves the item at `path` (an absolute path; a link is moved as the link) into the
// trash of its file system and returns its path inside "files/". The ".trashinfo" is
// created first (O_EXCL reserves the name), then the item is renamed; a failed rename
// takes the ".trashinfo" back. Throws std::runtime_error with a sentence for the user.
std::string moveToTrash(const std::string& path, const std::string& home);

// Renames a trashed item back to `original` without ever replacing what is there,
// then deletes its ".trashinfo". The reason (as strerror gives it) when it fails.
std::optional<std::string> putBack(const std::string& trashedPath, const std::string& original);

// "<trash>/info/<name>.trashinfo" for an item at "<trash>/files/<name>"; absent for
// a path that is not directly inside a "files" folder.
std::optional<std::string> infoFileFor(const std::string& trashedPath);

// The Path= value: every byte except unreserved characters and "/" as %XX.
std::string encodePath(std::string_view path);
// Undoes encodePath (and any other %XX); absent for a malformed escape.
std::optional<std::string> decodePath(std::string_view value);

// The whole ".trashinfo" text for the given Path= value and deletion time (local time).
std::string infoText(const std::string& encodedPath, std::time_t deletedAt);

}  // namespace korvane::FreedesktopTrash
