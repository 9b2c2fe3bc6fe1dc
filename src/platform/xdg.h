#pragma once

// Where the XDG base-directory and user-dirs standards put a user's caches,
// settings, data and personal folders. Every function takes the home folder
// explicitly so that engines and tests can work on a home other than the real one;
// the XDG_* variables still win when they are set to an absolute path, as every
// freedesktop program reads them.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The current user's home folder: $HOME when it is absolute, else the password database.
std::string currentHome();

// $XDG_CACHE_HOME when set and absolute, else home + "/.cache".
std::string xdgCacheHome(const std::string& home);
// $XDG_CONFIG_HOME when set and absolute, else home + "/.config".
std::string xdgConfigHome(const std::string& home);
// $XDG_DATA_HOME when set and absolute, else home + "/.local/share".
std::string xdgDataHome(const std::string& home);
// $XDG_STATE_HOME when set and absolute, else home + "/.local/state".
std::string xdgStateHome(const std::string& home);

// The folder user-dirs.dirs (under the config home) names on its XDG_<key>_DIR line,
// with "$HOME" expanded to `home`; key is "DOWNLOAD", "VIDEOS", "PICTURES", ... Absent
// when the file or the line is missing, or the value is not an absolute path.
std::optional<std::string> xdgUserDir(const std::string& home, std::string_view key);

// Every folder user-dirs.dirs names, by key ("DOWNLOAD" → its folder), read once and
// judged as xdgUserDir judges one; empty when the file is missing.
using XdgUserDirs = std::map<std::string, std::string, std::less<>>;
XdgUserDirs xdgUserDirs(const std::string& home);

}  // namespace korvane
