#pragma once

// The folder filter: the map folder's items whose name contains the typed text,
// ignoring letter case, in the order they came. An empty text keeps every item.

#include <string_view>
#include <vector>

#include "index/folder_size.h"

namespace korvane {

std::vector<FolderSize> filterItems(const std::vector<FolderSize>& items, std::string_view filter);

}  // namespace korvane
