/*
 * Checks where the mind map puts its root, branches and leaves for given branch sizes, a row
 * height of 24 and a width, and how tall the picture gets. For widths 1000, 500 and 800 the root,
 * branch and leaf columns sit at 0.04, 0.36 and 0.68 of the width.
 */
#include "spacemap/mind_map_layout.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

void expectPoint(ChartPoint actual, ChartPoint expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

TEST(MindMapLayout, BranchesSitInTheMiddleOfTheirLeaves) {
    const auto layout = MindMap::layout({{300, {100, 100, 100}}, {50, {}}}, 24, 1000);
    ASSERT_EQ(layout.leaves.size(), 2u);
    ASSERT_EQ(layout.leaves[0].size(), 3u);
    expectPoint(layout.leaves[0][0], {680, 12});
    expectPoint(layout.leaves[0][1], {680, 36});
    expectPoint(layout.leaves[0][2], {680, 60});
    EXPECT_TRUE(layout.leaves[1].empty());
    // The three leaves sit on rows centred at 12, 36 and 60, so their branch takes the middle one,
    // 36. The root at 64.8 lies midway between the branches at 36 and 93.6.
    expectPoint(layout.branches[0], {360, 36});
    expectPoint(layout.branches[1], {360, 93.6});
    expectPoint(layout.root, {40, 64.8});
    EXPECT_NEAR(layout.height, 127.2, 1e-9);
}

TEST(MindMapLayout, WithoutBranchesTheRootTakesOneRow) {
    const auto layout = MindMap::layout({}, 24, 500);
    expectPoint(layout.root, {20, 12});
    EXPECT_TRUE(layout.branches.empty());
    EXPECT_TRUE(layout.leaves.empty());
    EXPECT_EQ(layout.height, 24);
}

TEST(MindMapLayout, OneChildlessBranchStillTakesARow) {
    const auto layout = MindMap::layout({{10, {}}}, 24, 800);
    expectPoint(layout.branches[0], {288, 12});
    expectPoint(layout.root, {32, 12});
    EXPECT_NEAR(layout.height, 45.6, 1e-9);  // 1.9 rows
}

}  // namespace
}  // namespace korvane
