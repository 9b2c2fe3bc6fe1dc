#pragma once

// Switches the user's own startup items on and off. An autostart entry of the user is
// switched by its "Hidden" key (how every desktop's settings do it): off writes
// Hidden=true into the user's file, on takes the key out again, and a file that only
// hid an entry of all users is removed so that entry applies again. A systemd user unit
// is switched with "systemctl --user". Items of all users and of the system are never
// changed here (that needs an admin); nothing under /etc or /usr is ever written.

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "apps/link_tree.h"
#include "apps/startup_item.h"
#include "cleanup/shell.h"

namespace korvane::LaunchControl {

// The user's own items that are switched off, each by its `switchName`: autostart
// entries with Hidden=true or X-GNOME-Autostart-enabled not true (as GNOME reads them),
// and user units systemctl reports as disabled, masked or only linked, or no longer
// lists once the file they were read from is gone (a linked unit disabled). The unit list
// names a template's instances nowhere, so each instance among `items` is asked about
// by itself, as far as what systemctl may read allows. A unit systemctl is not asked
// about is off unless a link of the user's enables it. A systemctl that gives no answer
// within `timeLimit` is named in `unanswered`.
std::set<std::string> disabledLabels(const std::string& home);
std::set<std::string> disabledLabels(const std::string& home, std::chrono::milliseconds timeLimit,
                                     std::vector<std::string>* unanswered, const std::vector<StartupItem>& items = {});

// What an item is called in `disabledLabels`: an autostart entry's file name
// ("zeal.desktop"), a unit's name. No unit is named "*.desktop", so an entry named
// "sync.service.desktop" never speaks for the unit sync.service.
std::string switchName(const StartupItem& item);

// Why the item gets no switch here, as a sentence; absent when it can be switched.
std::optional<std::string> switchRefusal(const StartupItem& item);

// Absent on success, otherwise what went wrong (systemctl's output unchanged, or a
// sentence: also where systemctl failed printing nothing), which the caller trims.
// `systemAutostart` is where entries of all users live. An entry larger than the entry
// reader takes is never rewritten (what follows the part read would be lost), nor is
// systemctl asked to switch a unit when the switch would make it read more than it may
// (UnitCost::switchReach: the unit, the units its Also= names, the aliases among them):
// the answer says at once which file is too large to change safely, and nothing is
// changed; nor when the user's unit folder holds more links than can be noted to put
// back (noteLinks). When "systemctl enable" or "disable" fails or runs out of time part
// way, what it changed in the user's unit folder is put back as it was before it ran
// (restoreLinks); what others changed meanwhile stays. Where the folder is past what can
// be noted by then, nothing is put back, and the answer says so after systemctl's own.
// A unit enabled that then fails to start stays enabled (it starts at the next login)
// and the failure is returned: nothing is undone after a step that succeeded.
std::optional<std::string> setEnabled(const StartupItem& item, bool enabled, const std::string& home,
                                      const std::string& systemAutostart = "/etc/xdg/autostart",
                                      std::chrono::milliseconds timeLimit = Shell::probeLimit);

// The entry text with its [Desktop Entry] group switched: off sets Hidden=true; on
// drops Hidden and a X-GNOME-Autostart-enabled=false. Everything else stays as written.
std::string switchedEntry(std::string_view text, bool enabled);

}  // namespace korvane::LaunchControl
