#pragma once

// Reads the startup items: the user's autostart entries and systemd user units ("You"),
// the autostart entries of all users ("All users"; one the user's own entry of the same
// name overrides is not listed again) and the system's services ("System").
//
// Entries are read as GLib reads them and units as systemd reads them (specifiers
// expanded, an empty ExecStart= clearing the ones before it, lines continued with "\",
// drop-in files applied), so the list shows what really starts.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "apps/startup_item.h"
#include "apps/unit_cost.h"
#include "cleanup/shell.h"

namespace korvane::StartupItems {

struct Folder {
    std::string path;
    std::string scope;
    StartupKind kind = StartupKind::autostart;
    // Units only: where the service manager looks for unit files and their drop-ins, most
    // important first (the folder itself among them). A unit enabled elsewhere (a
    // packaged user service the user enabled) is found here.
    std::vector<std::string> searchPath = {};
};

// $XDG_CONFIG_HOME/autostart and $XDG_CONFIG_HOME/systemd/user ("You"),
// /etc/xdg/autostart ("All users"), /etc/systemd/system ("System"); the unit folders
// with the search paths of unitSearchPath.
std::vector<Folder> defaultFolders(const std::string& home);

// Where the user's (`user`) or the system's service manager looks for unit files, most
// important first, as systemd 252 builds the list from the environment
// ("systemd-analyze [--user] unit-paths"): for the user $SYSTEMD_UNIT_PATH (with the rest
// after it when it ends in ":"), the settings "systemctl set-property" leaves, the
// runtime folders under $XDG_RUNTIME_DIR, $XDG_CONFIG_HOME, each of $XDG_CONFIG_DIRS,
// /etc and /run, $XDG_DATA_HOME, each of $XDG_DATA_DIRS and the packaged folders. A
// relative folder is taken from the current one, as systemctl, started from here, takes
// it; `home` stands in for a $HOME that is not absolute.
std::vector<std::string> unitSearchPath(bool user, const std::string& home);
// The folder "systemctl --user enable" and "disable" change: $XDG_CONFIG_HOME/systemd/user
// as systemd reads the variable.
std::string userUnitConfigFolder(const std::string& home);

struct Reading {
    std::vector<StartupItem> items;
    std::vector<std::string> unanswered;  // tools that gave no answer in time ("systemctl")
};

// How much of a unit file or drop-in is read: far more than any real unit holds, while a
// sparse file of many gigabytes read to its end would hold up the page each time it is
// shown. Of a larger file only the lines this part ends count, and the item says it was
// not read whole (`readWhole`).
inline constexpr std::size_t unitReadLimit = std::size_t{64} << 20;

// Every item, folder after folder, each folder's items sorted by label (byte order,
// stable). Unreadable folders and files give fewer items. Whether a unit is enabled is
// asked of systemctl once per unit kind ("list-unit-files", both questions within one
// `timeLimit`, and not again once it did not answer), and
// without an answer read from the ".wants" links of the folder. The user's units that
// systemctl lists as enabled are listed too, wherever their file lies.
Reading read(const std::vector<Folder>& folders, const std::string& home,
             std::chrono::milliseconds timeLimit = Shell::probeLimit);
std::vector<StartupItem> items(const std::vector<Folder>& folders);

// Runs a tool found on PATH with the arguments in the C locale, stopping it after
// `timeLimit` (the result then has `timedOut` set). Absent when it is not installed.
std::optional<ShellResult> askTool(const std::string& tool, const std::vector<std::string>& arguments,
                                   std::chrono::milliseconds timeLimit = Shell::probeLimit);
// What is left of a time limit shared by several questions; zero once it has passed, and
// a tool then is not asked (askTool answers that it timed out).
std::chrono::milliseconds timeLeft(std::chrono::steady_clock::time_point deadline);

// What "systemctl list-unit-files --type=service" answers for the units of a search
// path (most important folder first). When systemctl may read all of their files
// (UnitCost: each unit within `UnitCost::unitLimit`, all within
// `UnitCost::questionLimit`), it is asked about every unit; otherwise only about the
// services it may read, by name, the most important folders' first, and the other units
// are left out (their state is then told by their links, as without systemctl).
struct UnitFiles {
    std::optional<ShellResult> answer;  // absent when systemctl isn't installed
    std::set<std::string> leftOut;      // services not asked about
    UnitCost::Measure costs;
    std::uintmax_t spent = 0;  // what the question lets systemctl spend (UnitCost)
};
UnitFiles askUnitFiles(bool user, const std::vector<std::string>& searchPath,
                       std::chrono::milliseconds timeLimit = Shell::probeLimit);

// The units linked from a "*.wants" or "*.requires" folder of the unit folder (what
// WantedBy= and RequiredBy= leave), enabled there; each name with the path of its link.
std::map<std::string, std::string> wantedUnits(const std::string& folder);

// "systemctl list-unit-files --no-legend" lines: unit name → state ("enabled", "disabled", ...).
// Lines whose first word is no valid unit name are left out.
std::map<std::string, std::string> parseUnitFiles(std::string_view text);

// True for a unit name in systemd's grammar: "name.type", "template@.type" or
// "template@instance.type", of letters, digits and ":-_.\" (and "@"), with a known
// type, at most 255 characters.
bool isUnitName(std::string_view name);
// The name an instance's file has: "agent@x.service" is written as "agent@.service";
// absent for a name without an instance part.
std::optional<std::string> templateOf(const std::string& unit);
// The names of a unit's drop-in folders in each unit folder, most specific first: the
// unit's own ("a-b@x.service.d"), an instance's template's ("a-b@.service.d"), then one
// for each "-" prefix of the name ("a-.service.d"), as systemd walks them. The type's
// own ("service.d") is not among them.
std::vector<std::string> dropInFolderNames(const std::string& unit);
// The file systemd loads for a unit: the first of the search path's folders holding one
// of the unit's name, else the first holding its template's.
std::optional<std::string> findUnitFile(const std::string& unit, const std::vector<std::string>& searchPath);
// True for a unit name that may be handed to systemctl to switch: valid, no template
// without its instance, and not starting with "-".
bool isSwitchableUnitName(std::string_view name);

// What the "%" specifiers of a unit stand for.
struct UnitSpecifiers {
    std::string unit;  // the unit's full name, "agent@x.service"
    std::string home;
    std::string userName;
    std::string userId;
    std::string runtimeFolder;  // %t
    std::string stateFolder;    // %S
    std::string cacheFolder;    // %C
    std::string configFolder;   // %E
    std::string logsFolder;     // %L
    std::string unitFile;       // %y
};
// As the user's service manager sets them for one of the user's units.
UnitSpecifiers userUnitSpecifiers(const std::string& unit, const std::string& home);
// As the system's service manager sets them.
UnitSpecifiers systemUnitSpecifiers(const std::string& unit);
// The text with its specifiers filled in; absent for an unknown specifier (systemd then
// refuses the whole unit).
std::optional<std::string> expandSpecifiers(std::string_view text, const UnitSpecifiers& specifiers);

// The program of the first command ExecStart= leaves after reading the unit file and
// then its drop-ins in order: quotes and C escapes undone, "-", "@", "+", "!", "!!" and
// ":" prefixes dropped, specifiers filled in, the path tidied. Absent when there is none
// or the unit would not load.
std::optional<std::string> unitProgram(const std::vector<std::string>& texts, const UnitSpecifiers& specifiers);
std::optional<std::string> unitProgram(std::string_view unitText);

// The drop-in files of a unit over the search path ("<unit>.d/*.conf", the template's
// for an instance, those of each "-" prefix of its name, "a-.service.d" for
// "a-b.service", and "service.d" for every service), in the order systemd applies them:
// by file name, a file of a more important folder, or of a more specific one in the same
// folder, hiding one of the same name further down. Hidden files don't count.
std::vector<std::string> dropIns(const std::string& unit, const std::vector<std::string>& searchPath,
                                 const std::vector<std::string>& aliases = {});
// The "*.conf" files of drop-in folders, most important folder first, by file name: a
// file hides one of the same name in a later folder. Hidden files don't count; a folder
// holding more than `limit` entries counts as empty.
std::vector<std::string> dropInFiles(const std::vector<std::string>& folders,
                                     std::size_t limit = std::numeric_limits<std::size_t>::max());
// The unit's other names: links in the folders of the search path, of the same type,
// that lead to its file (what Alias= leaves once the unit is enabled). Its drop-ins under
// each of these names count too, as systemd weighs them.
std::vector<std::string> aliases(const std::string& unit, const std::string& unitFile,
                                 const std::vector<std::string>& searchPath);

}  // namespace korvane::StartupItems
