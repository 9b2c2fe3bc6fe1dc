#pragma once

// One item the user can tick: an item of a pick-list category (projects, downloads,
// worktrees, ...), an old file of the Explorer, a device backup of the System Data page.
// Copied by value; a model changes a row by replacing it inside its own published list.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/date.h"

namespace korvane {

struct PickRow {
    std::string url;  // the file or folder the item stands for; also its identity
    std::string title;
    std::string detail;
    std::int64_t bytes = 0;
    bool isSelected = true;      // a new item starts ticked
    std::optional<Date> date{};  // where its list has one (an old download: when it was added)

    const std::string& id() const { return url; }
    bool operator==(const PickRow&) const = default;
};

}  // namespace korvane
