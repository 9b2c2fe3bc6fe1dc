/*
 * Reads single values from an INI-style settings file line by line, without caching, so each call
 * opens and scans the file again.
 */
#include "platform/user_defaults.h"

#include <fstream>

#include "platform/xdg.h"

namespace korvane {
namespace {

// Strips spaces, tabs and carriage returns at both ends; a blank line becomes empty.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string userDefaultsFile(const std::string& home) {
    return xdgConfigHome(home) + "/Korvane/Korvane.conf";
}

std::optional<std::string> readUserDefault(const std::string& home, std::string_view key) {
    std::ifstream file(userDefaultsFile(home));
    if (!file) return std::nullopt;
    std::string line;
    bool inGeneral = true;  // keys before any section header count as [General]
    std::optional<std::string> found;
    while (std::getline(file, line)) {
        const std::string text = trimmed(line);
        if (text.empty() || text.front() == ';' || text.front() == '#') continue;
        if (text.front() == '[') {
            // A later "[General]" header turns reading back on, so keys from several such sections
            // all count.
            inGeneral = text == "[General]";
            continue;
        }
        if (!inGeneral) continue;
        const auto equals = text.find('=');
        if (equals == std::string::npos) continue;
        // The match is kept but the scan goes on, so the last line with the key wins; "  mode =
        // fast " gives "fast".
        if (trimmed(text.substr(0, equals)) == key) found = trimmed(text.substr(equals + 1));
    }
    return found;
}

std::optional<bool> readUserDefaultBool(const std::string& home, std::string_view key) {
    const auto value = readUserDefault(home, key);
    if (!value) return std::nullopt;
    // Matching is case-sensitive: "True" or "yes" give no value.
    if (*value == "true" || *value == "1") return true;
    if (*value == "false" || *value == "0") return false;
    return std::nullopt;
}

}  // namespace korvane
