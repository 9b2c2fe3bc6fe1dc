/*
 * Turns candidates into a removal plan and supplies the texts shown around it. plan drops
 * candidates under minimumItem or above maxTier, orders the rest by tier and then by size, and
 * with a goal keeps the prefix whose running sum first reaches it. goalBytes turns whole gigabytes
 * into that goal, and projectReason words a build folder's age.
 */
#include "cleanup/free_up_planner.h"

#include <algorithm>
#include <cmath>

#include "cleanup/byte_sum.h"
#include "cleanup/enum_text.h"

namespace korvane {

std::string_view title(PlanTier tier) {
    static constexpr EnumTexts<PlanTier, 3> titles = {{{PlanTier::safe, "Safe to remove"},
                                                       {PlanTier::rebuildable, "Rebuilt when needed"},
                                                       {PlanTier::review, "Worth a look"}}};
    return textOf(titles, tier);
}

std::optional<PlanTier> planTierFromRawValue(int value) {
    // Raw values outside 0 to 2 give no tier; the others are cast directly.
    if (value < 0 || value > 2) return std::nullopt;
    return static_cast<PlanTier>(value);
}

namespace FreeUpPlanner {

std::vector<PlanCandidate> plan(const std::vector<PlanCandidate>& candidates, std::optional<std::int64_t> goal,
                                PlanTier maxTier) {
    std::vector<PlanCandidate> kept;
    for (const auto& candidate : candidates)
        if (candidate.bytes >= minimumItem && candidate.tier <= maxTier) kept.push_back(candidate);
    std::stable_sort(kept.begin(), kept.end(), [](const PlanCandidate& left, const PlanCandidate& right) {
        if (left.tier != right.tier) return left.tier < right.tier;
        return left.bytes > right.bytes;
    });
    if (!goal) return kept;

    std::int64_t sum = 0;
    std::size_t taken = 0;
    while (taken < kept.size() && sum < *goal) sum = addBytes(sum, kept[taken++].bytes);
    kept.resize(taken);
    return kept;
}

std::optional<std::int64_t> goalBytes(std::int64_t gigabytes) {
    std::int64_t bytes = 0;
    if (__builtin_mul_overflow(gigabytes, std::int64_t{1'000'000'000}, &bytes)) return std::nullopt;
    return bytes;
}

std::string projectReason(std::optional<Date> lastTouched, Date now) {
    if (!lastTouched) return "Build output; rebuilt by the project's tools";
    // Whole days, truncated, so 3.9 days reads "3 days". A lastTouched after now gives a negative
    // count, and a non-finite value reads as 0.
    const double days = std::trunc(now.since(*lastTouched) / 86400);
    const auto whole = std::isfinite(days) ? static_cast<long long>(std::clamp(days, -9e18, 9e18)) : 0LL;
    return "Project unchanged for " + std::to_string(whole) + " days; rebuilt next time you build it";
}

}  // namespace FreeUpPlanner

}  // namespace korvane
