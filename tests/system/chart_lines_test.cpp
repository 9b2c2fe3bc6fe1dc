// Where the Activity page's chart lines go, and when the chart says it is collecting.

#include <gtest/gtest.h>

#include "system/chart_lines.h"

namespace korvane {
namespace {

using Values = std::vector<double>;

// The vectors convert to spans that only borrow them, so `series` has to stay alive through the
// call, which it does here because `topValue` returns a plain double.
double top(const std::vector<Values>& series, std::optional<double> ceiling) {
    std::vector<std::span<const double>> spans(series.begin(), series.end());
    return ChartLines::topValue(spans, ceiling);
}

bool collecting(const std::vector<Values>& series) {
    std::vector<std::span<const double>> spans(series.begin(), series.end());
    return ChartLines::isCollecting(spans);
}

TEST(ChartLinesTest, TopValue) {
    struct Case {
        const char* what;
        std::vector<Values> series;
        std::optional<double> ceiling;
        double expected;
    };
    // A ceiling, when given, is returned exactly as given, whether it is above or below the data.
    // Without one, the top is the largest value across every series, never less than 1. An empty
    // list of series therefore also gives 1.
    const std::vector<Case> cases = {
        {"a ceiling is taken as it is, even below 1", {{0.2, 0.4}}, 0.5, 0.5},
        {"a ceiling below the data still wins", {{10, 20}}, 8, 8},
        {"no ceiling: the largest value of all series", {{3, 9}, {12, 1}}, std::nullopt, 12},
        {"small data is raised to 1", {{0.1, 0.3}}, std::nullopt, 1},
        {"all zeros draw against 1", {{0, 0, 0}}, std::nullopt, 1},
        {"no values at all", {}, std::nullopt, 1},
    };
    for (const Case& one : cases) EXPECT_DOUBLE_EQ(top(one.series, one.ceiling), one.expected) << one.what;
}

TEST(ChartLinesTest, PointsSpanTheWidthAndRiseFromTheBottom) {
    // With a top of 100, a width of 300 and a height of 48, four values are spaced 300 / 3 = 100
    // apart. The value 50 lands at 48 - 50/100 * 48 = 24, 100 lands at 0, and 250 is held at 0.
    const auto points = ChartLines::points(Values{0, 50, 100, 250}, 100, 300, 48);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[0], (ChartPoint{0, 48}));
    EXPECT_EQ(points[1], (ChartPoint{100, 24}));
    EXPECT_EQ(points[2], (ChartPoint{200, 0}));
    EXPECT_EQ(points[3], (ChartPoint{300, 0}));  // above the top: drawn at the top edge
}

TEST(ChartLinesTest, FewerThanTwoValuesDrawNothing) {
    EXPECT_TRUE(ChartLines::points(Values{}, 1, 100, 48).empty());
    EXPECT_TRUE(ChartLines::points(Values{0.5}, 1, 100, 48).empty());
}

// With a top of 0, every point stays at y equal to the full height of 48, whatever the values are.
TEST(ChartLinesTest, ATopOfNothingKeepsTheLineOnTheBottom) {
    for (const auto& point : ChartLines::points(Values{5, 7}, 0, 100, 48)) EXPECT_EQ(point.y, 48);
}

// The chart reports collecting until at least one series holds three values. No series at all, or
// series of one and two values, still count as collecting.
TEST(ChartLinesTest, CollectingUntilSomeSeriesHasThreeValues) {
    EXPECT_TRUE(collecting({}));
    EXPECT_TRUE(collecting({{1}, {1, 2}}));
    EXPECT_FALSE(collecting({{1, 2}, {1, 2, 3}}));
}

}  // namespace
}  // namespace korvane
