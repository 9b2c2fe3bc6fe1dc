/*
 * Resolves a user's base and personal folders from XDG environment variables, falling back to
 * fixed paths under a home that is passed in. baseFolder backs the four base-folder functions.
 * xdgUserDirs parses user-dirs.dirs under the config home with the help of unquote, and xdgUserDir
 * reads the whole file again for each key it is asked for.
 */
#include "platform/xdg.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace korvane {

namespace {

std::optional<std::string> absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    // An unset, empty or relative value counts as unset, so XDG_CONFIG_HOME=config falls back to
    // home + "/.config".
    if (value == nullptr || value[0] != '/') return std::nullopt;
    return std::string(value);
}

std::string baseFolder(const char* variable, const std::string& home, const char* fallback) {
    if (auto value = absoluteVariable(variable)) return *value;
    return home + fallback;
}

// The quoted value of a user-dirs.dirs line: backslash escapes are undone.
std::optional<std::string> unquote(std::string_view text) {
    // The value must open with a quote; text after the closing quote is ignored, and without a
    // closing quote there is no value. Example: `"a\"b"` gives `a"b`.
    if (text.size() < 2 || text.front() != '"') return std::nullopt;
    std::string result;
    for (std::size_t index = 1; index < text.size(); ++index) {
        char c = text[index];
        if (c == '"') return result;
        if (c == '\\' && index + 1 < text.size()) c = text[++index];
        result += c;
    }
    return std::nullopt;
}

}  // namespace

std::string currentHome() {
    if (auto home = absoluteVariable("HOME")) return *home;
    // getpwuid looks up the effective user, and "/" is the last resort when that lookup gives no
    // home either.
    if (const passwd* entry = getpwuid(geteuid()); entry != nullptr && entry->pw_dir != nullptr) return entry->pw_dir;
    return "/";
}

std::string xdgCacheHome(const std::string& home) {
    return baseFolder("XDG_CACHE_HOME", home, "/.cache");
}
std::string xdgConfigHome(const std::string& home) {
    return baseFolder("XDG_CONFIG_HOME", home, "/.config");
}
std::string xdgDataHome(const std::string& home) {
    return baseFolder("XDG_DATA_HOME", home, "/.local/share");
}
std::string xdgStateHome(const std::string& home) {
    return baseFolder("XDG_STATE_HOME", home, "/.local/state");
}

XdgUserDirs xdgUserDirs(const std::string& home) {
    XdgUserDirs folders;
    std::ifstream file(xdgConfigHome(home) + "/user-dirs.dirs");
    std::string line;
    while (std::getline(file, line)) {
        std::string_view text(line);
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
        // Only leading blanks are skipped; a blank before "=" stops the name from ending in
        // "_DIR", so that line is ignored.
        if (text.starts_with('#')) continue;
        std::size_t equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        std::string_view name = text.substr(0, equals);
        if (name.size() < 8 || !name.starts_with("XDG_") || !name.ends_with("_DIR")) continue;
        auto value = unquote(text.substr(equals + 1));
        if (!value) continue;
        if (value->starts_with("$HOME")) {
            std::string rest = value->substr(5);
            // "$HOMEfoo" is not a use of $HOME and is dropped; "$HOME" alone stands for the home
            // itself.
            if (!rest.empty() && rest.front() != '/') continue;
            *value = home + rest;
        }
        // The last assignment wins, as when the file is sourced by a shell.
        if (!value->empty() && value->front() == '/') {
            // Strips the four-byte "XDG_" and "_DIR": "XDG_DOWNLOAD_DIR" has 16 bytes, and
            // substr(4, 8) gives "DOWNLOAD".
            folders.insert_or_assign(std::string(name.substr(4, name.size() - 8)), std::move(*value));
        }
    }
    return folders;
}

std::optional<std::string> xdgUserDir(const std::string& home, std::string_view key) {
    XdgUserDirs folders = xdgUserDirs(home);
    auto found = folders.find(key);
    if (found == folders.end()) return std::nullopt;
    return std::move(found->second);
}

}  // namespace korvane
