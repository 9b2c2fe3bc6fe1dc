#pragma once

// Where Korvane keeps what it remembers, and how it writes there: the three history
// files and the saved disk indexes live in one data folder, decided here and nowhere
// else, and every file in it is replaced whole so a crash never leaves half a file.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// $KORVANE_DATA_DIR when set and not empty (taken unchanged, no "~" expansion), else
// "Korvane" in the XDG data folder of the current home. Computed on every call; does
// not create the folder.
std::string defaultDataFolder();

// Writes `bytes` to a new temporary file in the target's folder, flushes it to disk and
// renames it over `path` (a link at `path` is replaced, never followed); the new file is
// readable and writable by its owner only. Absent on success, else a sentence naming the
// file and the reason; the target is then unchanged.
std::optional<std::string> writeFileAtomically(const std::string& path, std::string_view bytes);

// For a process about to end: from now on every writeFileAtomically call that starts
// waits for good, and this waits until none is under way on any thread, or `limit` has
// passed; true when none is. A quitting app calls it so that it leaves no half-written
// temporary file behind, without waiting for the background work that would write next.
bool finishFileWrites(std::chrono::milliseconds limit);

}  // namespace korvane
