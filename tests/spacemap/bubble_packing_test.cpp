#include "spacemap/bubble_packing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace korvane {
namespace {

double distance(ChartPoint a, ChartPoint b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

TEST(BubblePacking, EmptyGivesNothing) {
    const auto packing = Bubbles::pack({}, 3);
    EXPECT_TRUE(packing.circles.empty());
    EXPECT_EQ(packing.radius, 0);
    EXPECT_TRUE(Bubbles::fit(packing, {0, 0, 100, 100}).empty());
}

TEST(BubblePacking, OneValueFillsTheShorterSide) {
    const auto packing = Bubbles::pack({16}, 3);
    ASSERT_EQ(packing.circles.size(), 1u);
    EXPECT_EQ(packing.circles[0], (Bubbles::Circle{{0, 0}, 4}));
    EXPECT_EQ(packing.radius, 4);
    const auto fitted = Bubbles::fit(packing, {10, 20, 300, 200});
    ASSERT_EQ(fitted.size(), 1u);
    EXPECT_DOUBLE_EQ(fitted[0].center.x, 160);
    EXPECT_DOUBLE_EQ(fitted[0].center.y, 120);
    EXPECT_DOUBLE_EQ(fitted[0].radius, 96);  // 200 / 2 − 4
}

TEST(BubblePacking, TwoEqualValuesTouchAcrossTheOrigin) {
    const auto packing = Bubbles::pack({4, 4}, 0);
    ASSERT_EQ(packing.circles.size(), 2u);
    EXPECT_EQ(packing.circles[0].radius, 2);
    EXPECT_EQ(packing.circles[1].radius, 2);
    EXPECT_NEAR(distance(packing.circles[0].center, packing.circles[1].center), 4, 1e-9);
    EXPECT_NEAR(distance(packing.circles[0].center, {0, 0}), 2, 1e-9);
    EXPECT_NEAR(distance(packing.circles[1].center, {0, 0}), 2, 1e-9);
    EXPECT_NEAR(packing.radius, 4, 1e-9);
    // Equal values keep their input order: the first stays left of the second (k = 0 is +x).
    EXPECT_LT(packing.circles[0].center.x, packing.circles[1].center.x);
}

TEST(BubblePacking, NineOneOneKeepsTheGapAndIsCentred) {
    const auto packing = Bubbles::pack({9, 1, 1}, 1);
    ASSERT_EQ(packing.circles.size(), 3u);
    EXPECT_EQ(packing.circles[0].radius, 3);
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            const auto& a = packing.circles[i];
            const auto& b = packing.circles[j];
            EXPECT_GE(distance(a.center, b.center), a.radius + b.radius + 1 - 0.001) << i << "," << j;
        }
    }
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const auto& c : packing.circles) {
        minX = std::min(minX, c.center.x - c.radius);
        maxX = std::max(maxX, c.center.x + c.radius);
        minY = std::min(minY, c.center.y - c.radius);
        maxY = std::max(maxY, c.center.y + c.radius);
    }
    EXPECT_NEAR(minX + maxX, 0, 1e-9);
    EXPECT_NEAR(minY + maxY, 0, 1e-9);
}

TEST(BubblePacking, ZeroValueKeepsItsPlaceAtTheMiddle) {
    const auto packing = Bubbles::pack({4, 0, 1}, 2);
    ASSERT_EQ(packing.circles.size(), 3u);
    EXPECT_EQ(packing.circles[1], (Bubbles::Circle{{0, 0}, 0}));
    const auto fitted = Bubbles::fit(packing, {0, 0, 400, 300});
    EXPECT_EQ(fitted[1], (Bubbles::Circle{{200, 150}, 0}));
}

TEST(BubblePacking, NegativeAndNotANumberTakeNoRoom) {
    const auto packing = Bubbles::pack({-4, std::nan(""), 0}, 3);
    EXPECT_EQ(packing.radius, 0);
    for (const auto& c : packing.circles) EXPECT_EQ(c, (Bubbles::Circle{{0, 0}, 0}));
}

TEST(BubblePacking, TooSmallARectangleGivesNegativeRadii) {
    // Shorter side below twice the padding: the chart must drop every bubble.
    const auto fitted = Bubbles::fit(Bubbles::pack({5, 3}, 3), {0, 0, 7, 500});
    for (const auto& c : fitted) EXPECT_LE(c.radius, 0.5);
}

TEST(BubblePacking, RandomValuesNeverOverlapAndFitTheRectangle) {
    std::mt19937_64 random(108);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        std::vector<double> values;
        const int count = 1 + static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i) values.push_back(std::floor(std::pow(10.0, (random() % 8000) / 1000.0)));
        const double gap = 3;
        const auto packing = Bubbles::pack(values, gap);
        for (std::size_t i = 0; i < values.size(); ++i) {
            EXPECT_DOUBLE_EQ(packing.circles[i].radius, std::sqrt(values[i]));
            EXPECT_LE(distance(packing.circles[i].center, {0, 0}) + packing.circles[i].radius, packing.radius + 1e-9);
            for (std::size_t j = 0; j < i; ++j) {
                EXPECT_GE(distance(packing.circles[i].center, packing.circles[j].center),
                          packing.circles[i].radius + packing.circles[j].radius + gap - 0.001);
            }
        }
        const ChartRect bounds{0, 0, 900, 600};
        for (const auto& c : Bubbles::fit(packing, bounds)) {
            EXPECT_GE(c.center.x - c.radius, bounds.minX() - 1e-6);
            EXPECT_LE(c.center.x + c.radius, bounds.maxX() + 1e-6);
            EXPECT_GE(c.center.y - c.radius, bounds.minY() + 4 - 1e-6);
            EXPECT_LE(c.center.y + c.radius, bounds.maxY() - 4 + 1e-6);
        }
    }
}

}  // namespace
}  // namespace korvane
