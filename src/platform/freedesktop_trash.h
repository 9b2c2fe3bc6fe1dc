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
#include <vector>

#include "platform/file_descriptor.h"
#include "platform/mount_table.h"

namespace korvane::FreedesktopTrash {

// The home trash folder for `home`: xdgDataHome(home) + "/Trash".
std::string homeTrash(const std::string& home);

// The home trash and its two folders, each reached from the home folder without links.
struct HomeTrash {
    std::string path;                                // homeTrash(home)
    FileDescriptor folder{-1}, files{-1}, info{-1};  // handles (O_PATH); not open when missing
    // "Refused, symbolic link: <place>" when the trash, "files/" or "info/" is a link or
    // reached through one (or is not a folder), "Refused, another file system is mounted
    // at <place>" when "files/" or "info/" is a mount of its own: nothing may be done to
    // it then.
    std::optional<std::string> refusal;
    int error = 0;       // why the trash folder could not be opened (ENOENT: it was never made)
    int filesError = 0;  // why "files/" could not be opened (ENOENT: nothing was ever trashed)
};
// Opens the home trash; with `create`, makes what is missing (owner-only folders).
HomeTrash openHomeTrash(const std::string& home, bool create);

// Korvane's own moves into a trash and its emptyings of it take turns, whether they run
// in one process or in several (the tray app and "korvane clean --yes"): a move, or a
// put-back, holds the trash shared, an emptying holds it alone. The lock is an flock on
// the trash folder itself (`trashFolder`, any handle of it), so no file of ours lies in
// the trash. The returned descriptor holds it until it goes; when the folder cannot be
// opened for it the work goes on without it.
FileDescriptor holdTrash(int trashFolder, bool alone);

// The trashes of the other file systems the user's items can be on, as they stand (none
// is made): "$topdir/.Trash/$uid" (only where ".Trash" is a sticky folder, not a link)
// and "$topdir/.Trash-$uid" of every mount of `mounts` but kernel file systems and
// automount points (a tmpfs /tmp or /dev/shm takes moves too), and of the top of the
// home's own file system when one of `mounts` holds it, other than the home trash's own
// file system. Only real folders owned by the user on the volume's own mount whose
// "files/" and "info/" are neither links nor mounts of their own count, none on a
// read-only mount; each trash appears once. `mounts` is the machine's mount table
// (readMountTable()) wherever the user's Trash is meant; a smaller one keeps the other
// drives' trashes out of reach.
std::vector<HomeTrash> openVolumeTrashes(const std::string& home, const std::vector<MountEntry>& mounts);

// Moves the item at `path` (an absolute path; a link is moved as the link) into the
// trash of its file system and returns its path inside "files/". Both the item's folder
// and the trash are reached from `home` without links (see platform/beneath.h); a link
// on either way is refused with "Refused, symbolic link: <place>". The ".trashinfo" is
// created first (O_EXCL reserves the name), then the item is renamed; a failed rename
// takes the ".trashinfo" back. A folder with another file system mounted somewhere
// inside it is refused with "<name>: another drive is mounted inside it, so it was
// kept": that drive's files would count as Trash and no emptying could delete them.
// Throws std::runtime_error with a sentence for the user.
std::string moveToTrash(const std::string& path, const std::string& home);

// Renames a trashed item back to `original` without ever replacing what is there
// (making its missing parent folders, never through a link), then deletes its
// ".trashinfo". The reason when it fails.
std::optional<std::string> putBack(const std::string& trashedPath, const std::string& original,
                                   const std::string& home);

// The Path= of a ".trashinfo" text, decoded: the value of the one "Path" key of its
// "[Trash Info]" group (a key given twice counts only when both say the same). Absent
// when the text is not such a record or its Path= is malformed.
std::optional<std::string> recordedPath(std::string_view infoText);

// Where the ".trashinfo" of the item at "<trash>/files/<name>" says it came from, as an
// absolute path (a volume trash's relative Path= joined to the volume's top folder).
// The record is reached without links and read only when it is a small regular file.
// Absent when there is no such record or it cannot be read.
std::optional<std::string> recordedOriginal(const std::string& trashedPath, const std::string& home);

// Whether two absolute paths name one place, spelled alike or through the links of the
// folders above them that exist. A ".." in either never matches.
bool samePlace(const std::string& first, const std::string& second);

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
