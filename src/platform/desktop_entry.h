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
// entries: lines of any length, a repeated key takes its last value, a repeated [Desktop
// Entry] group adds to the first, a line that is neither a comment, a group nor a valid
// key makes the whole file unreadable, as does an Encoding= other than UTF-8 in the first
// group; a value that is not UTF-8 counts as missing; each line ends at its first NUL, so
// a line that starts with one is a comment.
struct DesktopEntry {
    // The keys of the [Desktop Entry] group as written ("Name", "Name[de]", "Exec"), each
    // value with the string escapes (\s, \n, \t, \r, \\) undone.
    std::map<std::string, std::string, std::less<>> values;
    // Whether [Desktop Entry] is the file's first group; no desktop takes one that isn't.
    bool startsWithMain = false;
    // False for a file larger than is read: what follows may add keys, change them or make
    // the file unreadable, so the entry is only what its first part says.
    bool readWhole = true;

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
// How much of an entry file is read: no real entry comes near it, and reading a file of
// any size (a sparse one of many gigabytes) would hold up whoever asked.
inline constexpr std::size_t desktopEntryReadLimit = std::size_t{64} << 20;
// Reads and parses a regular file (links are followed, as desktops follow them) a piece
// at a time, so comments and other groups take no memory. Of a larger file only the first
// desktopEntryReadLimit bytes are read, and the entry says so (`readWhole`). A pipe or a
// device counts as unreadable. Absent when it cannot be read or parsed.
std::optional<DesktopEntry> readDesktopEntry(const std::string& path);

// The words of an Exec= value (already string-unescaped) after the quoting rules, with
// the field codes (%f %F %u %U %i %c %k and the deprecated ones) left out and "%%" made "%".
std::vector<std::string> execWords(std::string_view exec);
// The first `limit` of those words, and whether more followed: a line of millions of
// words costs no more than its first ones.
struct ExecWords {
    std::vector<std::string> words;
    bool cut = false;
};
ExecWords firstExecWords(std::string_view exec, std::size_t limit);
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

// The first word of an Exec= value split as GLib's g_shell_parse_argv splits it (quotes,
// backslashes, "#" comments; field codes are plain text to it); absent when it finds no
// word or the line does not parse (an unclosed quote, a "\" at the end).
std::optional<std::string> shellFirstWord(std::string_view exec);

// Whether GLib builds an application from the entry (g_desktop_app_info_new_from_filename),
// which is what sessions start autostart entries and menus list apps from: its first
// group is [Desktop Entry], Type= is exactly "Application", the TryExec= program is
// there, and an Exec= value that is not empty parses and names a program that is there
// (a path that is an executable file, a bare name found on PATH).
bool loadsAsApplication(const DesktopEntry& entry);

// True when an id read from a file may become one file or folder name: not empty, not
// "." or "..", and without "/" or NUL.
bool isSafeFileName(std::string_view id);

}  // namespace korvane
