#pragma once

// Moving items to the user's Trash with a record that lets them come back, and
// measuring and emptying the Trash. The Trash is the freedesktop.org one (see
// platform/freedesktop_trash.h), so what we move shows up in the file manager,
// trash-cli and gio, and what they moved is measured and emptied here.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/mount_table.h"

namespace korvane {

// The undo record of one move to the Trash.
struct TrashedItem {
    std::string original;  // absolute path the item had before the move
    std::string trashed;   // absolute path of the item inside the Trash

    bool operator==(const TrashedItem&) const = default;
};

// Coded as an object with exactly the keys "original" and "trashed", both required.
void to_json(nlohmann::json& json, const TrashedItem& item);
void from_json(const nlohmann::json& json, TrashedItem& item);

// The Trash operation handed to the cleaner, the archiver and the uninstaller:
// moves one item and returns where it went (absent when that is unknown); throws
// std::runtime_error (or a subclass) carrying the reason when the item was not moved.
using TrashOperation = std::function<std::optional<std::string>(const std::string& path)>;

namespace TrashUndo {
// Moves the item (never following it when it is a symbolic link) to the Trash of
// its file system and returns its path inside the Trash. Throws std::runtime_error.
std::optional<std::string> moveToTrash(const std::string& path);

// Puts the items back; returns one message per item that stayed in the Trash, in order.
// An item in a freedesktop trash goes back only when its ".trashinfo" names its original
// place too: whatever took its name in the Trash since stays there.
std::vector<std::string> restore(const std::vector<TrashedItem>& items);
}  // namespace TrashUndo

namespace TrashInfo {
// The home Trash folder: $XDG_DATA_HOME/Trash (default home + "/.local/share/Trash").
std::string url(const std::string& home);
// "Refused, symbolic link: <place>" when the Trash folder, its "files" or its "info"
// folder is a link, is reached through one or is not a folder; absent otherwise. The
// Trash is then neither measured, emptied nor filled.
std::optional<std::string> refusal(const std::string& home);
// Bytes held by the items in the Trash (its "files" folder) and in the trashes of the
// user's other file systems, those of the drives in `mounts` (see
// FreedesktopTrash::openVolumeTrashes); absent when the home Trash cannot be listed or
// is refused (see `refusal`). A Trash that was never used holds 0 bytes.
std::optional<std::int64_t> size(const std::string& home, const std::vector<MountEntry>& mounts);
std::optional<std::int64_t> size();  // of the current user's home, on every drive mounted
// Deletes everything in the Trash ("files/", "info/", "directorysizes") and in the
// trashes of the user's other file systems, those of the drives in `mounts`; absent on
// full success, else a message for the user (the refusal, when there is one; a drive's
// trash that could not be emptied is named). Links inside
// are removed, never followed; other file systems mounted inside are not entered.
// Korvane's own moves into a trash wait while it is emptied (see
// FreedesktopTrash::holdTrash), and a record is deleted only together with the item
// it describes, so an item another tool moves in meanwhile keeps its record; a record
// left without an item goes once it is too old to belong to a move under way. A home
// trash it cannot read is handed to the desktop (emptyWithFileManager), which counts as
// emptied only when the Trash is seen empty afterwards.
std::optional<std::string> empty(const std::string& home, const std::vector<MountEntry>& mounts);
std::optional<std::string> empty();  // of the current user's home, on every drive mounted
// Deletes one item for good, unlocking it first when a plain attempt fails. Links are
// removed as links. True when the item is gone.
bool removeItem(const std::string& path);
// Asks the desktop ("gio trash --empty") to empty the Trash; absent on success. A desktop
// that has not answered within `timeLimit` is stopped and counts as having failed.
std::optional<std::string> emptyWithFileManager(std::chrono::milliseconds timeLimit = std::chrono::minutes(10));
// The message `empty` gives for the names of the items it could not delete (at least one).
std::string couldNotDeleteMessage(const std::vector<std::string>& names);
}  // namespace TrashInfo

}  // namespace korvane

template <>
struct std::hash<korvane::TrashedItem> {
    std::size_t operator()(const korvane::TrashedItem& item) const noexcept {
        std::size_t first = std::hash<std::string>{}(item.original);
        return first ^ (std::hash<std::string>{}(item.trashed) + 0x9e3779b97f4a7c15ULL + (first << 6) + (first >> 2));
    }
};
