#pragma once

// Where Korvane keeps what it remembers, and how it writes there: the three history
// files and the saved disk indexes live in one data folder, decided here and nowhere
// else, and every file in it is replaced whole so a crash never leaves half a file.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// $KORVANE_DATA_DIR when set and not empty (taken unchanged, no "~" expansion), else
// "Korvane" in the XDG data folder of the current home. Computed on every call; does
// not create the folder.
std::string defaultDataFolder();

// Writes `bytes` to a new temporary file in the target's folder (".<name>.XXXXXX", held
// under an exclusive flock while it is written), flushes it to disk and renames it over
// `path` (a link at `path` is replaced, never followed); the new file is readable and
// writable by its owner only. Absent on success, else a sentence naming the file and the
// reason; the target is then unchanged.
std::optional<std::string> writeFileAtomically(const std::string& path, std::string_view bytes);

// For a process about to end: from now on every writeFileAtomically call that starts
// waits for good, and this waits until none is under way on any thread, or `limit` has
// passed; true when none is. A quitting app calls it so that it leaves no half-written
// temporary file behind, without waiting for the background work that would write next:
// the temporary files of writes still under way when the time is up are removed.
bool finishFileWrites(std::chrono::milliseconds limit);

// Removes what a write of one of Korvane's own data files (the saved indexes and the
// history files) left in `folder` when its process ended half-way (killed, out of power):
// only regular files of this user named as writeFileAtomically names its temporaries,
// and only when no writer holds them. Gives how many were removed.
std::size_t removeStaleTemporaries(const std::string& folder);

}  // namespace korvane
