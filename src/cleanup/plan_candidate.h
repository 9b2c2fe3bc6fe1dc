#pragma once

// One thing the free-up plan could remove, with how safe removing it is. Callers form
// the id ("category:npm", "trash:/home/me/Downloads/x.iso") and act on it; the planner
// treats id, title and reason as opaque text.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// Ordered by risk: safe < rebuildable < review; stored as 0, 1, 2.
enum class PlanTier : int { safe = 0, rebuildable = 1, review = 2 };

inline constexpr std::array<PlanTier, 3> allPlanTiers = {PlanTier::safe, PlanTier::rebuildable, PlanTier::review};

// "Safe to remove", "Rebuilt when needed", "Worth a look".
std::string_view title(PlanTier tier);
constexpr int rawValue(PlanTier tier) {
    return static_cast<int>(tier);
}
// Absent outside 0 to 2.
std::optional<PlanTier> planTierFromRawValue(int value);

struct PlanCandidate {
    std::string id;
    std::string title;       // what the user sees
    std::int64_t bytes = 0;  // the space removing it would free
    PlanTier tier = PlanTier::safe;
    std::string reason;  // one line shown beside the title

    bool operator==(const PlanCandidate&) const = default;
};

}  // namespace korvane
