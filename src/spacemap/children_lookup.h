#pragma once

// How a chart reads a folder's children: the disk index's children query (child
// folders and large files, zero-byte items left out, largest first). An empty function
// stands for "no index": folders then show nothing inside them.

#include <functional>
#include <string>
#include <vector>

#include "index/folder_size.h"

namespace korvane {

using ChildrenLookup = std::function<std::vector<FolderSize>(const std::string& folder)>;

}  // namespace korvane
