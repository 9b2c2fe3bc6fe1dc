#pragma once

// The rows of the clean list and the tickable items of its pick lists. Both are plain
// values: the main model changes a row by replacing it inside its own published list, so
// every change is announced, and a row is always found again by its category id.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cleanup/clean_category.h"
#include "cleanup/trash.h"
#include "explorer/pick_row.h"
#include "platform/date.h"

namespace korvane {

struct CategoryRow {
    CleanCategory category;
    std::optional<std::int64_t> bytes;  // absent until measured
    std::optional<std::string> message;
    bool isError = false;
    bool isCleaning = false;
    bool trashed = false;                // the last clean moved the items to the Trash
    std::vector<TrashedItem> undoItems;  // what undo puts back
    std::optional<Date> undoRecordDate;  // the history record undo removes
    std::int64_t lastFreed = 0;
    std::vector<PickRow> removedPicks;  // picks the last clean took out of the list

    const std::string& id() const { return category.id; }
    bool canClean() const { return bytes && *bytes >= 1 && !isCleaning; }

    bool operator==(const CategoryRow&) const = default;
};

}  // namespace korvane
