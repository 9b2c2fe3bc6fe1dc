#pragma once

// The lines of the weekly summary: folders that grew or appeared during the last week,
// and how the free space moved, measured back from the newest snapshot.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cleanup/snapshot.h"
#include "platform/date.h"

namespace korvane {

struct Insight {
    std::string text;
    std::optional<std::string> path;  // the folder the line is about; absent for free space
    std::int64_t bytes = 0;           // the amount the line reports, always positive

    const std::string& id() const { return text; }

    bool operator==(const Insight&) const = default;
};

namespace Insights {

// Folder lines (largest first) whose change reaches `minimum`, then the free-space line
// when it does. `now` takes no part: the week ends at the newest snapshot. Paths are
// shown with `home` written as "~"; the first form uses the current user's home.
std::vector<Insight> weekly(const std::vector<Snapshot>& snapshots, Date now = Date::now(),
                            std::int64_t minimum = 1'000'000'000);
std::vector<Insight> weekly(const std::vector<Snapshot>& snapshots, Date now, std::int64_t minimum,
                            const std::string& home);

}  // namespace Insights

}  // namespace korvane
