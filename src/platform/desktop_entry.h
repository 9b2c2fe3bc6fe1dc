#pragma once

// Desktop entries (the freedesktop.org ".desktop" files) as the apps features read
// them: the keys of the [Desktop Entry] group, the program an Exec= line starts, and
// the test every id taken from such a file passes before it may name a file or folder.
// Entries come from any package or download, so nothing read here is trusted: an id
// that could climb out of a folder is refused, and the program is never run.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct DesktopEntry {
    // The keys of the [Desktop Entry] group as written ("Name", "Name[de]", "Exec"), each
    // value with the string escapes (\s, \n, \t, \r, \\) undone. A repeated key keeps its first value.
    std::map<std::string, std::string, std::less<>> values;

    std::optional<std::string> value(std::string_view key) const;
    // True only for the value "true" (the standard's boolean spelling).
    bool isTrue(std::string_view key) const;
    // False only for the value "false"; `fallback` when the key is missing.
    bool isNotFalse(std::string_view key) const;
};

// Absent when the text holds no [Desktop Entry] group.
std::optional<DesktopEntry> parseDesktopEntry(std::string_view text);
// Reads and parses a file of at most `limit` bytes (larger files are no desktop entries);
// links are followed, as desktops follow them. Absent when it cannot be read or parsed.
std::optional<DesktopEntry> readDesktopEntry(const std::string& path, std::size_t limit = 1 << 20);

// The words of an Exec= value (already string-unescaped) after the quoting rules, with
// the field codes (%f %F %u %U %i %c %k and the deprecated ones) left out and "%%" made "%".
std::vector<std::string> execWords(std::string_view exec);
// The first word, the program; absent for an empty line.
std::optional<std::string> execProgram(std::string_view exec);

// Where a program word leads, as the desktop's launcher finds it: a word holding "/" is
// a path taken as written; a bare name is looked up in the folders of PATH. Absent when
// a bare name is found nowhere.
std::optional<std::string> resolveProgram(const std::string& word);

// True when an id read from a file may become one file or folder name: not empty, not
// "." or "..", and without "/" or NUL.
bool isSafeFileName(std::string_view id);

}  // namespace korvane
