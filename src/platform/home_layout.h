#pragma once

// Where a place of the catalog's home-relative names ("Library/Caches/pip",
// "Library/Application Support/Steam", "Movies") lives in this home. Each place
// means the literal folder first, then its XDG equivalent and, where a program
// spells its folder otherwise on Linux ("Library/Caches/Mozilla" is ~/.cache/mozilla),
// that folder too, so one list of places finds the data whichever way the home is
// laid out; callers keep those that exist.

#include <string>
#include <vector>

namespace korvane::HomeLayout {

// The absolute places `relative` (a path relative to `home`) stands for, literal first,
// each folder once:
//   "Library/Caches[/X]"             -> $XDG_CACHE_HOME[/X], then where program X writes
//                                       on Linux when it names its folder otherwise
//   "Library/Application Support[/X]" -> $XDG_CONFIG_HOME[/X], $XDG_DATA_HOME[/X]
//   "Library/Logs..."                -> nothing more (emptying the state folder would destroy app state)
//   any other "Library/X"            -> $XDG_DATA_HOME/X
//   "Downloads", "Movies", "Pictures", "Music", "Documents", "Desktop" (and places inside them)
//                                    -> the matching folder of user-dirs.dirs
//   ".cache/X", ".config/X", ".local/share/X", ".local/state/X"
//                                    -> the same inside the XDG base folder when its variable moves it
// A folder standing in for another that is the home itself (user-dirs.dirs names the
// home for a folder the user deleted) stands for nothing. Places are spelled without
// "//", "." or a trailing "/", and two spellings of one folder give it once, spelled
// as distinct() spells it.
std::vector<std::string> places(const std::string& home, const std::string& relative);

// Each folder of `paths` once, in the order first met. Of the spellings that reach one
// folder, the first that meets no symbolic link below the home (or below "/" for places
// outside it), the place itself included, is kept, as cleaning refuses a way through a
// link; when every spelling meets one, the first. Spellings lose "//", "." and a trailing "/".
std::vector<std::string> distinct(const std::string& home, const std::vector<std::string>& paths);

}  // namespace korvane::HomeLayout
