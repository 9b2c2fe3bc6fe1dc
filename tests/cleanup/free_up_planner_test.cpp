/*
 * Tests the free-up planner: tier titles and their raw-value round trip, how plan picks candidates
 * for a byte goal and a highest tier, the overflow-checked conversion of gigabyte goals to bytes,
 * and the reason text for project build output. Candidates come from a small helper, and plans are
 * compared as lists of ids.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cleanup/free_up_planner.h"

namespace korvane {
namespace {

// Only the id, size and tier vary: the title follows from the id and the reason is fixed.
PlanCandidate candidate(const std::string& id, std::int64_t bytes, PlanTier tier = PlanTier::safe) {
    return PlanCandidate{id, "Title " + id, bytes, tier, "why"};
}

std::vector<std::string> ids(const std::vector<PlanCandidate>& plan) {
    std::vector<std::string> result;
    for (const auto& entry : plan) result.push_back(entry.id);
    return result;
}

TEST(FreeUpPlanner, TiersTitlesAndRawValues) {
    EXPECT_EQ(title(PlanTier::safe), "Safe to remove");
    EXPECT_EQ(title(PlanTier::rebuildable), "Rebuilt when needed");
    EXPECT_EQ(title(PlanTier::review), "Worth a look");
    for (PlanTier tier : allPlanTiers) EXPECT_EQ(planTierFromRawValue(rawValue(tier)), tier);
    // Raw values outside the three tiers give an empty optional.
    EXPECT_FALSE(planTierFromRawValue(-1));
    EXPECT_FALSE(planTierFromRawValue(3));
    EXPECT_LT(PlanTier::safe, PlanTier::rebuildable);
    EXPECT_LT(PlanTier::rebuildable, PlanTier::review);
}

// Candidates under 50'000'000 bytes are never planned, so tiny is dropped and edge is kept. The
// rest sort by tier, then largest first, with equal sizes in input order. They are taken until the
// running total reaches the goal: 6e9 plus 3e9 meets a 9e9 goal exactly, while a goal one byte
// higher also takes edge. With no goal, everything up to maxTier is taken; a goal of zero or less
// takes nothing.
TEST(FreeUpPlanner, PlansByTierThenSizeUpToTheGoal) {
    const std::vector<PlanCandidate> mixed = {
        candidate("rebuild", 8'000'000'000, PlanTier::rebuildable),
        candidate("safe3", 3'000'000'000),
        candidate("tiny", 49'999'999),
        candidate("edge", 50'000'000),
        candidate("safe6", 6'000'000'000),
        candidate("huge-review", 90'000'000'000, PlanTier::review),
        candidate("twin-a", 60'000'000, PlanTier::review),
        candidate("twin-b", 60'000'000, PlanTier::review),
    };
    struct Case {
        std::optional<std::int64_t> goal;
        PlanTier maxTier;
        std::vector<std::string> plan;
    };
    const std::vector<Case> cases = {
        {std::nullopt, PlanTier::review, {"safe6", "safe3", "edge", "rebuild", "huge-review", "twin-a", "twin-b"}},
        {std::nullopt, PlanTier::safe, {"safe6", "safe3", "edge"}},
        {10'000'000'000, PlanTier::review, {"safe6", "safe3", "edge", "rebuild"}},  // 9.05e9 still below
        {9'000'000'000, PlanTier::review, {"safe6", "safe3"}},                      // reached exactly
        {9'000'000'001, PlanTier::review, {"safe6", "safe3", "edge"}},              // crossed by the last
        {1, PlanTier::review, {"safe6"}},
        {0, PlanTier::review, {}},
        {-5'000'000'000, PlanTier::review, {}},
        {INT64_MAX, PlanTier::review, {"safe6", "safe3", "edge", "rebuild", "huge-review", "twin-a", "twin-b"}},
    };
    for (const auto& [goal, maxTier, expected] : cases)
        EXPECT_EQ(ids(FreeUpPlanner::plan(mixed, goal, maxTier)), expected) << goal.value_or(-1);

    EXPECT_TRUE(FreeUpPlanner::plan({}, std::nullopt).empty());
    // Both candidates fall under the size floor, so even a goal of 10 bytes plans nothing.
    EXPECT_TRUE(FreeUpPlanner::plan({candidate("a", 1), candidate("b", 49'999'999)}, 10).empty());
    // Sizes near the 64-bit limit: the running sum stops at the limit instead of wrapping
    // below the goal and taking everything after it.
    const std::vector<PlanCandidate> giants = {candidate("g1", INT64_MAX - 1), candidate("g2", INT64_MAX - 1),
                                               candidate("g3", 60'000'000, PlanTier::review)};
    // g1 alone is one byte short of the goal. Adding g2 saturates the total at INT64_MAX, which
    // meets the goal, so g3 stays out.
    EXPECT_EQ(ids(FreeUpPlanner::plan(giants, INT64_MAX)), (std::vector<std::string>{"g1", "g2"}));
}

// goalBytes multiplies by 1e9 and returns empty when the product leaves int64. 9'223'372'036
// gigabytes fits below INT64_MAX (about 9.2233720368e18 bytes), one more gigabyte does not, and
// negative goals mirror this.
TEST(FreeUpPlanner, GoalsInGigabytesNeverWrap) {
    EXPECT_EQ(FreeUpPlanner::goalBytes(0), 0);
    EXPECT_EQ(FreeUpPlanner::goalBytes(5), 5'000'000'000);
    EXPECT_EQ(FreeUpPlanner::goalBytes(-3), -3'000'000'000);
    EXPECT_EQ(FreeUpPlanner::goalBytes(9'223'372'036), 9'223'372'036'000'000'000);
    EXPECT_FALSE(FreeUpPlanner::goalBytes(9'223'372'037));
    EXPECT_EQ(FreeUpPlanner::goalBytes(-9'223'372'036), -9'223'372'036'000'000'000);
    EXPECT_FALSE(FreeUpPlanner::goalBytes(-9'223'372'037));
    EXPECT_FALSE(FreeUpPlanner::goalBytes(INT64_MAX));
    EXPECT_FALSE(FreeUpPlanner::goalBytes(INT64_MIN));
}

// The reason counts whole days between the date and now, truncated toward zero: 45.9 days is 45,
// ten hours is 0, and a date 2.5 days ahead is -2.
TEST(FreeUpPlanner, ProjectReasons) {
    const Date now = Date::fromReference(800'000'000);
    EXPECT_EQ(FreeUpPlanner::projectReason(std::nullopt, now), "Build output; rebuilt by the project's tools");
    EXPECT_EQ(FreeUpPlanner::projectReason(now.adding(-45.9 * 86400), now),
              "Project unchanged for 45 days; rebuilt next time you build it");
    EXPECT_EQ(FreeUpPlanner::projectReason(now.adding(-10 * 3600), now),
              "Project unchanged for 0 days; rebuilt next time you build it");
    EXPECT_EQ(FreeUpPlanner::projectReason(now.adding(2.5 * 86400), now),
              "Project unchanged for -2 days; rebuilt next time you build it");
}

}  // namespace
}  // namespace korvane
