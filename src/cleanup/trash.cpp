#include "cleanup/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

// The program's path on $PATH, or absent.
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
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(item.original).parent_path(), error);
        if (error) {
            messages.push_back(name + ": " + error.message());
            continue;
        }
        if (auto failure = FreedesktopTrash::putBack(item.trashed, item.original)) {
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

std::optional<std::int64_t> size(const std::string& home) {
    std::string files = url(home) + "/files";
    if (FileDescriptor folder(open(files.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); !folder.isOpen()) {
        // A Trash that was never used has no folder yet: it is empty, not unknown.
        if (errno == ENOENT) return 0;
        return std::nullopt;
    }
    return SizeScanner::size(files);
}

std::optional<std::int64_t> size() {
    return size(currentHome());
}

std::optional<std::string> empty() {
    return empty(currentHome());
}

std::optional<std::string> empty(const std::string& home) {
    std::string trash = url(home);
    const std::string files = trash + "/files";
    struct stat status;
    bool present = lstat(files.c_str(), &status) == 0;
    if (present && S_ISLNK(status.st_mode)) {
        // Emptying through it would delete, for good, whatever folder it points to.
        return "Refused, symbolic link: " + files;
    }
    if (!present && errno != ENOENT) return emptyWithFileManager();
    std::vector<DirectoryEntry> items;
    if (present) {
        auto listed = listDirectory(files);
        if (!listed) return emptyWithFileManager();
        items = std::move(*listed);
    }
    std::vector<std::string> stuck;
    for (const auto& item : items) {
        if (!removeItem(files + "/" + item.name)) {
            stuck.push_back(item.name);
            continue;
        }
        removeTree(trash + "/info/" + item.name + ".trashinfo");
    }
    // Records whose item is gone (or was never there) go too; those of stuck items stay
    // so the file manager still knows where they came from.
    if (auto infos = listDirectory(trash + "/info")) {
        for (const auto& info : *infos) {
            std::string_view itemName(info.name);
            if (itemName.ends_with(".trashinfo")) itemName.remove_suffix(std::strlen(".trashinfo"));
            if (!existsWithoutFollowing(files + "/" + std::string(itemName))) {
                removeTree(trash + "/info/" + info.name);
            }
        }
    }
    removeTree(trash + "/directorysizes");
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

std::optional<std::string> emptyWithFileManager() {
    auto gio = findProgram("gio");
    ShellResult result = gio ? Shell::exec(*gio, {"trash", "--empty"}) : ShellResult{-1, "gio is not installed."};
    if (result.status == 0) return std::nullopt;
    std::string trimmed(ToolOutput::trimmed(result.output));
    std::string lower = asciiLowercased(trimmed);
    if (trimmed.find("-1743") != std::string::npos || lower.find("not authorized") != std::string::npos) {
        return "Korvane isn't allowed to control the file manager. Turn it on in the desktop's settings › Privacy & "
               "Security › Automation, or empty the Trash from the file manager.";
    }
    if (trimmed.find("-10000") != std::string::npos) {
        return "The file manager couldn't empty the Trash, usually because something in it is locked or in use. Allow "
               "Full Disk Access and Korvane can empty it itself.";
    }
    if (!trimmed.empty()) return trimmed;
    return "The file manager couldn't empty the Trash.";
}

}  // namespace TrashInfo

namespace TrashFolder {

void open() {
    auto gio = findProgram("gio");
    if (!gio) return;
    if (Shell::exec(*gio, {"open", "trash:///"}).status == 0) return;
    Shell::exec(*gio, {"open", TrashInfo::url(currentHome()) + "/files"});
}

}  // namespace TrashFolder

}  // namespace korvane
