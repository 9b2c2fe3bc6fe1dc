#pragma once

// Catching an index up with the disk: the current event id to store in an index, and
// the replay of what changed after a stored id. The replay reads the history that live
// watchers keep in this process (index/change_history.h); what it cannot vouch for
// (an id from an earlier run, a tree nobody watched, a gap after lost events) comes back
// as `needsFullRescan`. Folders past the system's watch limit have no history at all:
// the replay leaves them out, and `outOfView` names them so they can be walked instead.

#include <cstdint>
#include <string>
#include <vector>

#include "index/file_change_set.h"

namespace korvane::FileChanges {

// A new event id: everything that happens after this call is replayed from it.
std::uint64_t currentEventID();

// What changed after `eventID` at or below each of `under` (absolute paths), gathered
// after waiting `settle` seconds; `needsFullRescan` when the history cannot cover it or
// the watchers could not be asked within `timeout` seconds. Blocks the caller.
FileChangeSet since(std::uint64_t eventID, const std::vector<std::string>& under, double settle = 0.3,
                    double timeout = 60);

// The folders at or below each of `under` (absolute paths) that no watch reaches, so no
// replay can tell what changed in them: normalised, each once.
std::vector<std::string> outOfView(const std::vector<std::string>& under);

}  // namespace korvane::FileChanges
