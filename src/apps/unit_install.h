#pragma once

// The [Install] section of a unit as "systemctl enable" and "disable" read it (systemd
// 252): the unit's file, then the drop-ins of its own name and of its template, each
// adding to what came before. Also= names more units to switch with it; Alias= names the
// links to its file that enabling makes beside it, "bar@.service" in the file of
// "foo@.service" making "bar@x.service" when "foo@x.service" is enabled.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/startup_items.h"

namespace korvane::UnitInstall {

struct Section {
    // Each word of every Also= as written; one holding a "\" also with each "\" taking
    // the next byte as it is, so that a unit named either way is found.
    std::vector<std::string> also;
    // The words of the Alias= lines, their quotes taken away; an empty Alias= clears
    // those before it.
    std::vector<std::string> aliases;
};

// Adds what the [Install] lines of one file's text say to `section`, as systemd reads a
// unit file: comments skipped, a line ending in "\" going on in the next, keys and
// values trimmed, other sections left out.
void read(std::string_view text, Section& section);

// The drop-ins systemctl reads [Install] lines from: "<unit>.d/*.conf" in each folder of
// the search path, then the same for its template, by file name, a file hiding one of
// the same name later in that order. Hidden files don't count; a folder holding more
// entries than a unit folder does counts as empty.
std::vector<std::string> dropIns(const std::string& unit, const std::vector<std::string>& searchPath);

// True for a name that may name a link of a switch in the folder it lies in: not empty,
// not "." or "..", and without a "/". Every unit name is one ("-x.service" and
// "x..y.service" too: systemctl makes links of those names).
bool isLinkName(std::string_view name);

// The pretty host name ("%q") that the text of /etc/machine-info gives, read as systemd
// reads that file: shell-like assignments, quotes and escapes undone, the last
// PRETTY_HOSTNAME= holding. Absent where it gives none: no such key, an empty value, or
// a text systemd refuses whole (a NUL byte, a key or value that is not UTF-8); systemd
// then takes the short host name.
std::optional<std::string> prettyHostName(std::string_view machineInfo);

// A template's name ("bar@.service") given the instance of `unit` ("bar@x.service" for
// "foo@x.service"), as systemd gives a template named for an instance its instance; any
// other name, or any name for a unit that is no instance, as it is.
std::string withInstanceOf(const std::string& name, const std::string& unit);

// A word of Also= or Alias= with its specifiers filled in as systemctl fills them in
// [Install]; absent for one it would not fill in there (it then drops the word).
std::optional<std::string> expanded(std::string_view word, const StartupItems::UnitSpecifiers& specifiers);

// The name of the link an Alias= word makes for the unit of `specifiers`: its
// specifiers filled in and, for an instance, its template's name given the same
// instance. Absent where systemctl makes no such link (no unit name, a name of another
// kind or type than the unit's, or the unit's own). A word with a "/" makes a link in a
// wants folder, named after the unit itself: absent.
std::optional<std::string> aliasName(std::string_view word, const StartupItems::UnitSpecifiers& specifiers);

}  // namespace korvane::UnitInstall
