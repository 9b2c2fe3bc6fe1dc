/*
 * Narrows a list of folder items to those whose name contains the filter text, ignoring letter
 * case, while keeping the input order.
 */
#include "spacemap/folder_filter.h"

#include "platform/path_parts.h"
#include "platform/utf8_text.h"

namespace korvane {

std::vector<FolderSize> filterItems(const std::vector<FolderSize>& items, std::string_view filter) {
    if (filter.empty()) return items;
    const std::string wanted = lowercased(filter);
    std::vector<FolderSize> kept;
    for (const auto& item : items) {
        // Only the last path component is searched, so text that appears only in a parent folder's
        // name never matches.
        if (lowercased(lastPathComponent(item.url)).find(wanted) != std::string::npos) kept.push_back(item);
    }
    return kept;
}

}  // namespace korvane
