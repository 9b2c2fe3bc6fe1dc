#include "index/folder_size.h"

#include <algorithm>

namespace korvane {

void sortLargestFirst(std::vector<FolderSize>& items) {
    std::stable_sort(items.begin(), items.end(),
                     [](const FolderSize& a, const FolderSize& b) { return a.bytes > b.bytes; });
}

}  // namespace korvane
