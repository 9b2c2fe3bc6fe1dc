/*
 * These tests check Treemap::layout, which turns a list of values and a bounding ChartRect into
 * one rectangle per value, in input order. A parameterised suite compares known layouts to within
 * two decimals. Further tests check that unsorted input is not reordered, that a huge value
 * followed by thousands of tiny ones never yields negative or non-finite rectangles, and that 300
 * seeded random inputs tile the bounds in proportion without overlap. Zero, negative and NaN
 * values get an empty rectangle.
 */
#include "spacemap/treemap_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace korvane {
namespace {

// Half a hundredth, so expected figures written with two decimals, such as 233.33, still match.
constexpr double twoDecimals = 0.005;

void expectRect(const ChartRect& actual, const ChartRect& expected, double tolerance = twoDecimals) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.width, expected.width, tolerance);
    EXPECT_NEAR(actual.height, expected.height, tolerance);
}

struct LayoutCase {
    const char* name;
    std::vector<double> values;
    ChartRect bounds;
    std::vector<ChartRect> expected;
};

// Without this printer, a failing case would show as raw bytes rather than its name.
void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.name;
}

class TreemapCases : public testing::TestWithParam<LayoutCase> {};

TEST_P(TreemapCases, GivesTheKnownRectangles) {
    const auto& c = GetParam();
    const auto rects = Treemap::layout(c.values, c.bounds);
    ASSERT_EQ(rects.size(), c.expected.size());
    for (std::size_t i = 0; i < rects.size(); ++i) {
        SCOPED_TRACE(i);
        expectRect(rects[i], c.expected[i]);
    }
}

// NaN is included to check that it is treated like a value that is not positive.
const double nan = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Layout, TreemapCases,
    testing::Values(
        LayoutCase{"empty", {}, {0, 0, 100, 100}, {}},
        LayoutCase{"nothing positive", {0, -5, nan}, {0, 0, 100, 100}, {{}, {}, {}}},
        LayoutCase{"zeros around one", {0, 3, 0}, {0, 0, 300, 200}, {{}, {0, 0, 300, 200}, {}}},
        LayoutCase{"one value at the origin", {7}, {10, 20, 30, 40}, {{10, 20, 30, 40}}},
        LayoutCase{"zero width", {1, 2}, {0, 0, 0, 100}, {{}, {}}},
        LayoutCase{"zero height", {1, 2}, {5, 5, 100, 0}, {{}, {}}},
        LayoutCase{"two in a wide rectangle", {1, 1}, {0, 0, 200, 100}, {{0, 0, 100, 100}, {100, 0, 100, 100}}},
        LayoutCase{"two in a tall rectangle", {1, 1}, {0, 0, 100, 200}, {{0, 0, 100, 100}, {0, 100, 100, 100}}},
        LayoutCase{"seven values",
                   {6, 6, 4, 3, 2, 2, 1},
                   {0, 0, 600, 400},
                   {{0, 0, 300, 200},
                    {0, 200, 300, 200},
                    {300, 0, 171.43, 233.33},
                    {471.43, 0, 128.57, 233.33},
                    {300, 233.33, 120, 166.67},
                    {420, 233.33, 120, 166.67},
                    {540, 233.33, 60, 166.67}}},
        LayoutCase{"seven values, shifted origin",
                   {6, 6, 4, 3, 2, 2, 1},
                   {10, 20, 600, 400},
                   {{10, 20, 300, 200},
                    {10, 220, 300, 200},
                    {310, 20, 171.43, 233.33},
                    {481.43, 20, 128.57, 233.33},
                    {310, 253.33, 120, 166.67},
                    {430, 253.33, 120, 166.67},
                    {550, 253.33, 60, 166.67}}},
        // A rectangle given with a negative size is read as its standardized form.
        LayoutCase{"negative width", {1, 1}, {200, 0, -200, 100}, {{0, 0, 100, 100}, {100, 0, 100, 100}}}),
    [](const testing::TestParamInfo<LayoutCase>& param) {
        // Test names may hold only letters, digits and underscores, so "zero width" becomes
        // "zero_width". The cast keeps isalnum defined for bytes above 127.
        std::string name = param.param.name;
        for (auto& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

TEST(TreemapLayout, KeepsTheInputOrderForUnsortedValues) {
    const std::vector<double> sorted{6, 6, 4, 3, 2, 2, 1};
    const std::vector<double> unsorted{1, 6, 2, 4, 6, 3, 2};
    const ChartRect bounds{0, 0, 600, 400};
    const auto rects = Treemap::layout(unsorted, bounds);
    ASSERT_EQ(rects.size(), unsorted.size());
    for (std::size_t i = 0; i < unsorted.size(); ++i) {
        // Each tile must still get its own share: value 1 of the total 24 gets 10,000 of the
        // 240,000 square units.
        EXPECT_NEAR(rects[i].width * rects[i].height, unsorted[i] / 24 * 240000, 1e-6) << i;
    }
    // Not sorted internally: the first tile is the small value's, laid first at the corner.
    EXPECT_EQ(rects[0].x, 0);
    EXPECT_EQ(rects[0].y, 0);
    // The same values in a different order must give a different layout, which shows the input is
    // not sorted first.
    EXPECT_NE(rects, Treemap::layout(sorted, bounds));
}

// After 1e12, the 2000 values from 1 to 7 share a sliver that carries the rounding error of the
// large subtraction.
TEST(TreemapLayout, FreeSpaceNeverGoesNegativeWhenRoundingOvershoots) {
    // Thousands of tiny values after a huge one: the last strips meet rounding error.
    std::vector<double> values{1e12};
    for (int i = 0; i < 2000; ++i) values.push_back(1 + i % 7);
    const auto rects = Treemap::layout(values, {0, 0, 333, 77});
    for (const auto& r : rects) {
        EXPECT_GE(r.width, 0);
        EXPECT_GE(r.height, 0);
        EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y));
    }
}

// Disjoint rectangles give a negative extent and rectangles that only touch give a zero extent,
// and both count as no overlap.
double overlapArea(const ChartRect& a, const ChartRect& b) {
    const double w = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const double h = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    return w > 0 && h > 0 ? w * h : 0;
}

TEST(TreemapLayout, RandomInputsTileTheRectangleInProportion) {
    // A fixed seed makes every round repeat exactly, so a failure can be reproduced by its round
    // number.
    std::mt19937_64 random(18);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const int count = 1 + static_cast<int>(random() % 160);
        std::vector<double> values;
        double total = 0;
        for (int i = 0; i < count; ++i) {
            // Byte-like sizes over nine orders of magnitude, a few zeros among them.
            const double v = random() % 10 == 0 ? 0 : std::floor(std::pow(10.0, (random() % 9000) / 1000.0));
            values.push_back(v);
            total += v;
        }
        // Half the rounds sort the values in descending order, so both sorted and unsorted input
        // are covered.
        if (random() % 2 == 0) std::sort(values.rbegin(), values.rend());
        const ChartRect bounds{static_cast<double>(random() % 50), static_cast<double>(random() % 50),
                               1 + static_cast<double>(random() % 1600), 1 + static_cast<double>(random() % 1000)};
        const auto rects = Treemap::layout(values, bounds);
        ASSERT_EQ(rects.size(), values.size());
        const double area = bounds.width * bounds.height;
        // When a huge value leaves a sliver to thousands of tiny ones, the sliver's size
        // carries the rounding of the big subtraction; it stays far below a pixel.
        const double slack = 1e-3;
        double covered = 0;
        for (std::size_t i = 0; i < rects.size(); ++i) {
            const auto& r = rects[i];
            // Written as !(v > 0) so that zero and any non-positive value both take the
            // empty-rectangle check.
            if (!(values[i] > 0)) {
                EXPECT_EQ(r, ChartRect{}) << i;
                continue;
            }
            EXPECT_GE(r.minX(), bounds.minX() - slack) << i;
            EXPECT_GE(r.minY(), bounds.minY() - slack) << i;
            EXPECT_LE(r.maxX(), bounds.maxX() + slack) << i;
            EXPECT_LE(r.maxY(), bounds.maxY() + slack) << i;
            EXPECT_NEAR(r.width * r.height, values[i] / total * area, 1e-9 * area) << i;
            covered += r.width * r.height;
            // Each positive tile is checked against every earlier positive tile, so each pair is
            // compared once.
            for (std::size_t j = 0; j < i; ++j) {
                if (values[j] > 0) {
                    EXPECT_LE(overlapArea(r, rects[j]), 1e-9 * area) << i << " over " << j;
                }
            }
        }
        // Total coverage equal to the area, together with no overlap, means the tiles fill the
        // bounds with no gaps.
        EXPECT_NEAR(covered, area, 1e-9 * area);
    }
}

}  // namespace
}  // namespace korvane
