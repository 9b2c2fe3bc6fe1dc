#pragma once

// Name search through the system's file-name database: plocate, matching the query
// against base names without regard to letter case. Without plocate installed there
// are simply no results. Nothing in the app calls it at present.

#include <cstddef>
#include <string>
#include <vector>

namespace korvane::NameSearch {

// Paths below `folder` whose name contains the trimmed query, in the tool's order, at
// most `limit`. A trimmed query shorter than 2 characters runs nothing.
std::vector<std::string> search(const std::string& query, const std::string& folder, std::size_t limit = 200);

}  // namespace korvane::NameSearch
