#include "cleanup/trash.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "cleanup/shell.h"
#include "cleanup/tool_output.h"
#include "index/size_scanner.h"
#include "platform/freedesktop_trash.h"
#include "platform/process.h"
#include "platform/safe_remove.h"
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

std::string lastComponent(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

bool existsWithoutFollowing(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// The names in a folder; absent with errno set when it cannot be listed.
std::optional<std::vector<std::string>> listNames(const std::string& folder) {
    DIR* handle = opendir(folder.c_str());
    if (handle == nullptr) return std::nullopt;
    std::vector<std::string> names;
    errno = 0;
    while (dirent* entry = readdir(handle)) {
        std::string_view name(entry->d_name);
        if (name != "." && name != "..") names.emplace_back(name);
    }
    int error = errno;
    closedir(handle);
    if (error != 0) {
        errno = error;
        return std::nullopt;
    }
    return names;
}

// The program's path on $PATH, or absent.
std::optional<std::string> findProgram(const std::string& name) {
    const char* searchPath = std::getenv("PATH");
    std::string_view rest = searchPath != nullptr ? searchPath : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        auto colon = rest.find(':');
        std::string folder(rest.substr(0, colon));
        if (!folder.empty()) {
            std::string candidate = folder + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        if (colon == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(colon + 1);
    }
}

}  // namespace

namespace TrashUndo {

std::optional<std::string> moveToTrash(const std::string& path) {
    return FreedesktopTrash::moveToTrash(path, currentHome());
}

std::vector<std::string> restore(const std::vector<TrashedItem>& items) {
    std::vector<std::string> messages;
    for (const auto& item : items) {
        std::string name = lastComponent(item.original);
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
    if (!listNames(files)) {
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
    struct stat files;
    if (lstat((trash + "/files").c_str(), &files) == 0 && S_ISLNK(files.st_mode)) {
        // Emptying through it would delete, for good, whatever folder it points to.
        return "Refused, symbolic link: " + trash + "/files";
    }
    auto names = listNames(trash + "/files");
    if (!names) {
        if (errno != ENOENT) return emptyWithFileManager();
        names.emplace();
    }
    std::vector<std::string> stuck;
    for (const auto& name : *names) {
        if (!removeItem(trash + "/files/" + name)) {
            stuck.push_back(name);
            continue;
        }
        removeTree(trash + "/info/" + name + ".trashinfo");
    }
    // Records whose item is gone (or was never there) go too; those of stuck items stay
    // so the file manager still knows where they came from.
    if (auto infos = listNames(trash + "/info")) {
        for (const auto& info : *infos) {
            std::string_view itemName(info);
            if (itemName.ends_with(".trashinfo")) itemName.remove_suffix(std::strlen(".trashinfo"));
            if (!existsWithoutFollowing(trash + "/files/" + std::string(itemName))) removeTree(trash + "/info/" + info);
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
    std::string lower = trimmed;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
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
