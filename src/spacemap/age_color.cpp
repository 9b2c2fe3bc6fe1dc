#include "spacemap/age_color.h"

namespace korvane {

namespace {

constexpr double secondsPerDay = 86400;

struct AgeBucket {
    double belowDays;
    AgeColor color;
};

constexpr std::array<AgeBucket, 4> buckets{{
    {30, {0.2, 0.7, 0.4}},
    {180, {0.55, 0.75, 0.3}},
    {365, {0.9, 0.7, 0.25}},
    {730, {0.9, 0.45, 0.25}},
}};
constexpr AgeColor oldest{0.7, 0.25, 0.25};
constexpr AgeColor undated{0.5, 0.5, 0.5};

}  // namespace

AgeColor ageColor(const std::optional<Date>& newestChange, Date now) {
    if (!newestChange) return undated;
    const double days = now.since(*newestChange) / secondsPerDay;
    for (const auto& bucket : buckets) {
        if (days < bucket.belowDays) return bucket.color;
    }
    return oldest;
}

const std::array<AgeLegendRow, 5>& ageLegendRows() {
    static constexpr std::array<AgeLegendRow, 5> rows{{
        {"< 1 month", 10},
        {"< 6 months", 100},
        {"< 1 year", 300},
        {"< 2 years", 500},
        {"older", 900},
    }};
    return rows;
}

AgeColor ageLegendColor(const AgeLegendRow& row, Date now) {
    return ageColor(now.adding(-row.days * secondsPerDay), now);
}

}  // namespace korvane
