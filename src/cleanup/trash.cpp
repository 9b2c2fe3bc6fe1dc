#include "cleanup/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "cleanup/shell.h"
#include "cleanup/tool_output.h"
#include "index/size_scanner.h"
#include "platform/directory_entries.h"
#include "platform/file_descriptor.h"
#include "platform/freedesktop_trash.h"
#include "platform/path_parts.h"
#include "platform/process.h"
#include "platform/safe_remove.h"
#include "platform/utf8_text.h"
#include "platform/xdg.h"

namespace korvane {

void to_json(nlohmann::json& json, const TrashedItem& item) {
    json = nlohmann::json{{"original", item.original}, {"trashed", item.trashed}};
}

void from_json(const nlohmann::json& json, TrashedItem& item) {
    json.at("original").get_to(item.original);
    json.at("trashed").get_to(item.trashed);
}

namespace {

bool existsWithoutFollowing(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

}  // namespace

namespace TrashUndo {

std::optional<std::string> moveToTrash(const std::string& path) {
    return FreedesktopTrash::moveToTrash(path, currentHome());
}

std::vector<std::string> restore(const std::vector<TrashedItem>& items) {
    std::vector<std::string> messages;
    for (const auto& item : items) {
        std::string name = lastPathComponent(item.original);
        if (existsWithoutFollowing(item.original)) {
            messages.push_back("Something new is already at " + name + "; left it in the Trash");
            continue;
        }
        if (!existsWithoutFollowing(item.trashed)) {
            messages.push_back(name + " is no longer in the Trash");
            continue;
        }
        // The item may have left the Trash by other means and another one taken its name
        // there since: only the one whose record names this place is ours to put back.
        if (FreedesktopTrash::infoFileFor(item.trashed)) {
            auto recorded = FreedesktopTrash::recordedOriginal(item.trashed, currentHome());
            if (!recorded) {
                messages.push_back(name + ": its record in the Trash is missing or unreadable; left it in the Trash");
                continue;
            }
            if (!FreedesktopTrash::samePlace(*recorded, item.original)) {
                messages.push_back(name + " is no longer in the Trash");
                continue;
            }
        }
        // Missing parent folders are made again on the way, never through a link.
        if (auto failure = FreedesktopTrash::putBack(item.trashed, item.original, currentHome())) {
            messages.push_back(name + ": " + *failure);
        }
    }
    return messages;
}

}  // namespace TrashUndo

namespace TrashInfo {

std::string url(const std::string& home) {
    return FreedesktopTrash::homeTrash(home);
}

std::optional<std::string> refusal(const std::string& home) {
    return FreedesktopTrash::openHomeTrash(home, false).refusal;
}

namespace {

// Bytes held by one trash's items; absent when its "files/" cannot be listed. A trash
// without "files/" holds nothing.
std::optional<std::int64_t> filesSize(const FreedesktopTrash::HomeTrash& trash) {
    if (!trash.files.isOpen()) return trash.filesError == ENOENT ? std::optional<std::int64_t>(0) : std::nullopt;
    std::string files = trash.path + "/files";
    if (FileDescriptor folder(open(files.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)); !folder.isOpen()) {
        return std::nullopt;
    }
    return SizeScanner::size(files);
}

// The identity of an entry of an open folder, absent when there is none.
std::optional<std::pair<dev_t, ino_t>> entryIdentity(int folder, const std::string& name) {
    struct stat status;
    if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return std::pair{status.st_dev, status.st_ino};
}

// How long a record may wait for its item before it counts as left behind, by the
// record's modification time (set when it is written). Another tool (trash-put, gio)
// writes the record first and moves the item in a moment later, without our lock: a
// fresh record without its item is a move under way.
constexpr std::time_t strayRecordAge = 10 * 60;

// Deletes the items of one trash and their records; false when its "files/" cannot be
// listed. Names of items that stay are added to `stuck`. A record goes only together
// with the item it describes, so an item moved in meanwhile always keeps its record.
bool emptyOne(const FreedesktopTrash::HomeTrash& trash, std::vector<std::string>& stuck) {
    const std::string files = trash.path + "/files";
    // A "files/" that is there but cannot be opened holds items we cannot see: calling
    // the trash emptied would count them as freed while they stay.
    if (!trash.files.isOpen() && trash.filesError != ENOENT) return false;
    // Korvane's own moves into this trash wait, in this process and in any other.
    const FileDescriptor turn = FreedesktopTrash::holdTrash(trash.folder.get(), true);
    if (trash.files.isOpen()) {
        FileDescriptor listable(openat(trash.files.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        auto items = listable.isOpen() ? listDirectory(listable.get()) : std::nullopt;
        if (!items) return false;
        for (const auto& item : *items) {
            const std::string infoName = item.name + ".trashinfo";
            // Seen before the item goes: while this record is there no other move can take
            // the name, so a record found afterwards that is not this one is someone else's.
            const auto record = trash.info.isOpen() ? entryIdentity(trash.info.get(), infoName) : std::nullopt;
            if (removeEntry(trash.files.get(), files, item.name)) {
                unlockEntry(trash.files.get(), item.name);
                if (removeEntry(trash.files.get(), files, item.name)) {
                    stuck.push_back(item.name);
                    continue;
                }
            }
            if (record && entryIdentity(trash.info.get(), infoName) == record) {
                unlinkat(trash.info.get(), infoName.c_str(), 0);
            }
        }
    }
    // Records left without an item (a move cut short, an item deleted by hand) go too,
    // once they are old enough not to belong to a move under way; those of stuck items
    // stay so the file manager still knows where they came from.
    if (trash.info.isOpen()) {
        FileDescriptor listable(openat(trash.info.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const std::time_t now = std::time(nullptr);
        if (auto infos = listable.isOpen() ? listDirectory(listable.get()) : std::nullopt) {
            for (const auto& info : *infos) {
                std::string_view itemName(info.name);
                if (itemName.ends_with(".trashinfo")) itemName.remove_suffix(std::strlen(".trashinfo"));
                struct stat status;
                if (fstatat(trash.info.get(), info.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
                if (status.st_mtime > now - strayRecordAge) continue;
                bool itemThere = trash.files.isOpen() && fstatat(trash.files.get(), std::string(itemName).c_str(),
                                                                 &status, AT_SYMLINK_NOFOLLOW) == 0;
                if (!itemThere) removeEntry(trash.info.get(), trash.path + "/info", info.name);
            }
        }
    }
    unlinkat(trash.folder.get(), "directorysizes", 0);
    return true;
}

}  // namespace

std::optional<std::int64_t> size(const std::string& home, const std::vector<MountEntry>& mounts) {
    FreedesktopTrash::HomeTrash trash = FreedesktopTrash::openHomeTrash(home, false);
    if (trash.refusal) return std::nullopt;
    std::optional<std::int64_t> total;
    // A Trash that was never used has no folder yet: it is empty, not unknown.
    if (!trash.folder.isOpen()) {
        if (trash.error != ENOENT) return std::nullopt;
        total = 0;
    } else {
        total = filesSize(trash);
        if (!total) return std::nullopt;
    }
    // What was trashed from another file system waits in that volume's trash, and stays
    // on its disk until emptied there.
    for (const auto& volume : FreedesktopTrash::openVolumeTrashes(home, mounts)) {
        if (auto bytes = filesSize(volume)) *total += *bytes;
    }
    return total;
}

std::optional<std::int64_t> size() {
    return size(currentHome(), readMountTable());
}

std::optional<std::string> empty() {
    return empty(currentHome(), readMountTable());
}

namespace {

// Whether the home trash is seen to hold no item (or is not there at all).
bool homeTrashSeenEmpty(const std::string& home) {
    const FreedesktopTrash::HomeTrash trash = FreedesktopTrash::openHomeTrash(home, false);
    if (trash.refusal) return false;
    if (!trash.folder.isOpen()) return trash.error == ENOENT;
    if (!trash.files.isOpen()) return trash.filesError == ENOENT;
    FileDescriptor listable(openat(trash.files.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const auto items = listable.isOpen() ? listDirectory(listable.get()) : std::nullopt;
    return items && items->empty();
}

// gio answers 0 also when it could not read the Trash or delete what is in it: only a
// Trash seen empty afterwards was emptied.
std::optional<std::string> emptyHomeTrashWithFileManager(const std::string& home) {
    if (auto failure = emptyWithFileManager()) return failure;
    if (!homeTrashSeenEmpty(home)) return "The file manager couldn't empty the Trash.";
    return std::nullopt;
}

}  // namespace

std::optional<std::string> empty(const std::string& home, const std::vector<MountEntry>& mounts) {
    FreedesktopTrash::HomeTrash trash = FreedesktopTrash::openHomeTrash(home, false);
    // Emptying through a link would delete, for good, whatever folder it points to.
    if (trash.refusal) return trash.refusal;
    std::vector<std::string> stuck;
    const bool handedOver = trash.folder.isOpen() ? !emptyOne(trash, stuck) : trash.error != ENOENT;
    // The other file systems' trashes are Korvane's to empty either way: the desktop
    // passes over those on system mounts (a tmpfs /tmp or /dev/shm).
    for (const auto& volume : FreedesktopTrash::openVolumeTrashes(home, mounts)) {
        // A volume trash that cannot be listed is named as a whole.
        if (!emptyOne(volume, stuck)) stuck.push_back(volume.path);
    }
    if (handedOver) {
        if (auto failure = emptyHomeTrashWithFileManager(home)) return failure;
    }
    if (stuck.empty()) return std::nullopt;
    return couldNotDeleteMessage(stuck);
}

std::string couldNotDeleteMessage(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t index = 0; index < names.size() && index < 3; ++index) {
        if (index > 0) text += ", ";
        text += names[index];
    }
    if (names.size() >= 4) text += " and " + std::to_string(names.size() - 3) + " more";
    return "Couldn't delete " + text +
           ": in use, or owned by another user. Quit the app using it, or open the Trash and delete it there.";
}

bool removeItem(const std::string& path) {
    if (!removeTree(path)) return true;
    unlockTree(path);
    return !removeTree(path);
}

std::optional<std::string> emptyWithFileManager(std::chrono::milliseconds timeLimit) {
    auto gio = findProgram("gio");
    ShellResult result =
        gio ? Shell::exec(*gio, {"trash", "--empty"}, {}, timeLimit) : ShellResult{-1, "gio is not installed."};
    if (result.status == 0) return std::nullopt;
    // A desktop that hung (its trash service gone) may have printed half a sentence.
    if (result.timedOut) return "The file manager couldn't empty the Trash.";
    std::string trimmed(ToolOutput::trimmed(result.output));
    if (!trimmed.empty()) return trimmed;
    return "The file manager couldn't empty the Trash.";
}

}  // namespace TrashInfo

}  // namespace korvane
