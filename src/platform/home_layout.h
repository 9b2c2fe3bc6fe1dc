#pragma once

// Where a place of the catalog's home-relative names ("Library/Caches/pip",
// "Library/Application Support/Steam", "Movies") lives in this home. Each place
// means the literal folder first, then its XDG equivalent, so one list of places
// finds the data whichever way the home is laid out; callers keep those that exist.

#include <string>
#include <vector>

namespace korvane::HomeLayout {

// The absolute places `relative` (a path relative to `home`) stands for, literal first,
// without duplicates:
//   "Library/Caches[/X]"             -> $XDG_CACHE_HOME[/X]
//   "Library/Application Support[/X]" -> $XDG_CONFIG_HOME[/X], $XDG_DATA_HOME[/X]
//   "Library/Logs..."                -> nothing more (emptying the state folder would destroy app state)
//   any other "Library/X"            -> $XDG_DATA_HOME/X
//   "Downloads", "Movies", "Pictures", "Music", "Documents", "Desktop" (and places inside them)
//                                    -> the matching folder of user-dirs.dirs
//   ".cache/X", ".config/X", ".local/share/X", ".local/state/X"
//                                    -> the same inside the XDG base folder when its variable moves it
std::vector<std::string> places(const std::string& home, const std::string& relative);

}  // namespace korvane::HomeLayout
