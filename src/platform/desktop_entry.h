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

// The text is read as GLib's key-file parser reads it, since that is what starts the
// entries: a repeated key takes its last value, a repeated [Desktop Entry] group adds to
// the first, a line that is neither a comment, a group nor a valid key makes the whole
// file unreadable, and a value that is not UTF-8 counts as missing.
struct DesktopEntry {
    // The keys of the [Desktop Entry] group as written ("Name", "Name[de]", "Exec"), each
    // value with the string escapes (\s, \n, \t, \r, \\) undone.
    std::map<std::string, std::string, std::less<>> values;

    std::optional<std::string> value(std::string_view key) const;
    // The value read as a boolean the way GLib reads one: "true" or "1" is true, "false"
    // or "0" false (trailing white space allowed); absent when missing or anything else.
    std::optional<bool> boolean(std::string_view key) const;
    // True only for a value that reads as true.
    bool isTrue(std::string_view key) const;
    // False only for a value that reads as false; true when the key is missing.
    bool isNotFalse(std::string_view key) const;
};

// Absent when the text holds no [Desktop Entry] group or is no key file at all.
std::optional<DesktopEntry> parseDesktopEntry(std::string_view text);
// Reads and parses a regular file (links are followed, as desktops follow them) a piece
// at a time, so comments and other groups take no memory. At most `limit` bytes are
// read; a longer file, a pipe or a device counts as unreadable. Absent when it cannot be
// read or parsed.
std::optional<DesktopEntry> readDesktopEntry(const std::string& path, std::size_t limit = 64 << 20);

// The words of an Exec= value (already string-unescaped) after the quoting rules, with
// the field codes (%f %F %u %U %i %c %k and the deprecated ones) left out and "%%" made "%".
std::vector<std::string> execWords(std::string_view exec);
// The first word, the program; absent for an empty line.
std::optional<std::string> execProgram(std::string_view exec);

// Where a program word leads, as the desktop's launcher finds it: a word holding "/" is
// a path taken as written; a bare name is looked up in the folders of PATH. Absent when
// a bare name is found nowhere.
std::optional<std::string> resolveProgram(const std::string& word);

// Switched off as the desktops' settings switch an autostart entry off: Hidden=true (the
// entry counts as not there), or X-GNOME-Autostart-enabled present but not true (GNOME
// skips it).
bool isSwitchedOff(const DesktopEntry& entry);
// Whether the desktops named in `currentDesktops` (XDG_CURRENT_DESKTOP: a ":"-separated
// list, most specific first) show the entry, as GLib decides it: the first of them that
// OnlyShowIn= names shows it, the first that NotShowIn= names hides it; when neither
// names any, only an entry without OnlyShowIn= is shown.
bool isShownIn(const DesktopEntry& entry, std::string_view currentDesktops);
// False when TryExec= names a program that isn't there (a path that is no executable
// file, a bare name found on no folder of PATH): the desktop then leaves the entry out.
bool hasTryExecProgram(const DesktopEntry& entry);

// True when an id read from a file may become one file or folder name: not empty, not
// "." or "..", and without "/" or NUL.
bool isSafeFileName(std::string_view id);

}  // namespace korvane
