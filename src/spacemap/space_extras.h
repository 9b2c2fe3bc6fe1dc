#pragma once

// What some space-map modes need besides the children, computed off the main thread
// over an index snapshot: the kind of each of the first 150 children (colour by type),
// the newest change of each (age map), and the key that says when these must be loaded
// again (mode, map folder, index, colouring). Results carry their key, so a result of a
// load the user has moved on from is recognised and dropped rather than applied.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "index/file_kind.h"
#include "index/folder_size.h"
#include "platform/date.h"
#include "spacemap/space_mode.h"

namespace korvane {

class DiskIndex;

namespace SpaceExtras {

constexpr std::size_t maxItems = 150;

// "Treemap|/home/me/Music|12|false": the mode's title, the map folder ("" without one),
// the model's index generation and the colour-by-type switch.
std::string loadKey(SpaceMode mode, const std::vector<std::string>& mapPath, std::uint64_t indexGeneration,
                    bool colorByType);

// Kinds are wanted only when colouring by type in the treemap or the bubbles.
bool wantsKinds(SpaceMode mode, bool colorByType);

// A folder takes the kind with the largest total below it (the first in the kinds'
// order on a tie); empty totals give no entry. A file takes its folder context's kind,
// else its extension's.
std::unordered_map<std::string, FileKind> kinds(const DiskIndex& index, const std::vector<FolderSize>& items);
// The newest change the index knows under each item; items without one are absent.
std::unordered_map<std::string, Date> ages(const DiskIndex& index, const std::vector<FolderSize>& items);

}  // namespace SpaceExtras

}  // namespace korvane
