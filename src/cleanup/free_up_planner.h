#pragma once

// What to remove to free a given amount of space: the safest tier first, the biggest
// first within a tier, cut off as soon as the goal is reached. No state, no files.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cleanup/plan_candidate.h"
#include "platform/date.h"

namespace korvane::FreeUpPlanner {

// The smallest candidate worth planning, and the app's common "small item" line.
inline constexpr std::int64_t minimumItem = 50'000'000;

// Candidates of at least minimumItem bytes up to `maxTier`, by tier then size (ties in
// input order); with a goal, the shortest prefix whose sum reaches it (empty for a goal
// of 0 or less).
std::vector<PlanCandidate> plan(const std::vector<PlanCandidate>& candidates, std::optional<std::int64_t> goal,
                                PlanTier maxTier = PlanTier::review);

// A goal of whole decimal gigabytes in bytes; absent when it does not fit 64 bits, which
// callers refuse rather than wrap.
std::optional<std::int64_t> goalBytes(std::int64_t gigabytes);

// The reason shown for a project's build folder.
std::string projectReason(std::optional<Date> lastTouched, Date now = Date::now());

}  // namespace korvane::FreeUpPlanner
