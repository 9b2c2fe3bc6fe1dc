#pragma once

// Read-only access to the user defaults for code that runs without Qt (the command
// line, value types). The app writes them with QSettings in INI form at
// $XDG_CONFIG_HOME/Korvane/Korvane.conf; plain keys live in its [General] section.

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The settings file of the given home folder.
std::string userDefaultsFile(const std::string& home);

// The raw text of a key of the [General] section; absent when the file or key is missing.
std::optional<std::string> readUserDefault(const std::string& home, std::string_view key);

// A Boolean key: "true" or "false" as QSettings writes them (also 1/0); absent otherwise.
std::optional<bool> readUserDefaultBool(const std::string& home, std::string_view key);

}  // namespace korvane
