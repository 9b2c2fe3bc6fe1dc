// Geometry and hit tests of the charts: what each widget paints and what a pointer
// position picks, checked without a display.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

#include "spacemap/bubble_picture.h"
#include "spacemap/flame_geometry.h"
#include "spacemap/mind_map_nodes.h"
#include "spacemap/sunburst_geometry.h"
#include "spacemap/treemap_tiles.h"

namespace korvane {
namespace {

PartitionSegment segment(const std::string& url, int depth, double start, double end, bool remainder = false) {
    return {url, remainder ? "smaller items" : url.substr(url.rfind('/') + 1), 100, !remainder, remainder, depth, start,
            end};
}

// --- Sunburst -----------------------------------------------------------------------

TEST(SunburstGeometry, RingsFollowTheDeepestSegment) {
    const std::vector<PartitionSegment> segments{segment("/r/a", 1, 0, 0.5), segment("/r/a/b", 3, 0, 0.25)};
    const auto g = SunburstGeometry::make(segments, 412, 812);
    EXPECT_EQ(g.center, (ChartPoint{206, 406}));
    EXPECT_DOUBLE_EQ(g.radius, 200);
    EXPECT_DOUBLE_EQ(g.hole, 44);
    EXPECT_DOUBLE_EQ(g.ring, 52);
    EXPECT_DOUBLE_EQ(g.innerRadius(2), 96);
    EXPECT_DOUBLE_EQ(g.outerRadius(3), 200);
    EXPECT_DOUBLE_EQ(SunburstGeometry::angle(0), -std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(SunburstGeometry::angle(0.25), 0);
    // One level, or none, fills everything from the hole to the edge.
    EXPECT_DOUBLE_EQ(SunburstGeometry::make({segment("/r/a", 1, 0, 1)}, 412, 412).ring, 156);
    EXPECT_DOUBLE_EQ(SunburstGeometry::make({}, 412, 412).ring, 156);
}

TEST(SunburstGeometry, HitTestsByRingAndAngle) {
    const std::vector<PartitionSegment> segments{
        segment("/r/a", 1, 0, 0.5),      segment("/r/a/x", 2, 0, 0.25),    segment("/r/b", 1, 0.5, 0.75),
        segment("/r", 1, 0.75, 1, true), segment("/r/empty", 2, 0.6, 0.6), segment("/r/shadow", 2, 0, 0.25),
    };
    const auto g = SunburstGeometry::make(segments, 412, 412);  // centre 206, hole 44, ring 78
    const auto at = [&](double radius, double fraction) {
        const double theta = SunburstGeometry::angle(fraction);
        return g.hit(segments, {206 + radius * std::cos(theta), 206 + radius * std::sin(theta)});
    };
    EXPECT_EQ(g.hit(segments, {206, 206 - 50}), 0u) << "twelve o'clock, ring 1, start 0";
    EXPECT_EQ(at(60, 0.3), 0u);
    EXPECT_EQ(at(130, 0.1), 1u) << "the earliest of overlapping segments wins";
    EXPECT_EQ(at(60, 0.6), 2u);
    EXPECT_EQ(at(60, 0.9), 3u) << "remainders are hit (the view then ignores clicks)";
    EXPECT_EQ(at(130, 0.6), std::nullopt) << "an empty segment is never hit";
    EXPECT_EQ(at(40, 0.1), std::nullopt) << "the hole";
    EXPECT_EQ(at(44, 0.1), std::nullopt) << "the hole's edge";
    EXPECT_EQ(at(205, 0.1), std::nullopt) << "beyond the last ring";
    // Exactly on the edge between rings 1 and 2 belongs to ring 2.
    EXPECT_EQ(g.hit(segments, {206, 206 - 122}), 1u);
}

TEST(SunburstGeometry, RingsWithoutWidthHitNothing) {
    const std::vector<PartitionSegment> segments{segment("/r/a", 1, 0, 1)};
    const auto g = SunburstGeometry::make(segments, 12, 300);
    EXPECT_EQ(g.ring, 0);
    EXPECT_EQ(g.hit(segments, {0, 0}), std::nullopt);
    EXPECT_EQ(SunburstGeometry::make({}, 400, 400).hit({}, {300, 300}), std::nullopt);
}

// --- Flame --------------------------------------------------------------------------

TEST(FlameGeometry, RowsAreCappedAt48Points) {
    std::vector<PartitionSegment> segments{segment("/r/a", 1, 0, 0.5), segment("/r/a/b/c/d", 4, 0, 0.1)};
    EXPECT_EQ(FlameGeometry::make(segments, 800, 400).rowHeight, 48);
    EXPECT_EQ(FlameGeometry::make(segments, 800, 100).rowHeight, 25);
    EXPECT_EQ(FlameGeometry::make({segment("/r/a", 1, 0, 1)}, 800, 400).rowHeight, 48);
    EXPECT_EQ(FlameGeometry::make({}, 800, 30).rowHeight, 30);
    const auto g = FlameGeometry::make(segments, 800, 400);
    EXPECT_EQ(g.bar(segments[1]), (ChartRect{0, 144, 80, 47}));
}

TEST(FlameGeometry, DrawsAndLabelsByWidth) {
    struct Case {
        double width;
        bool drawn;
        bool labelled;
    };
    for (const auto& c :
         {Case{0.4, false, false}, Case{0.5, true, false}, Case{60, true, false}, Case{60.5, true, true}}) {
        EXPECT_EQ(FlameGeometry::isDrawn({0, 0, c.width, 47}), c.drawn) << c.width;
        EXPECT_EQ(FlameGeometry::hasLabel({0, 0, c.width, 47}), c.labelled) << c.width;
    }
    EXPECT_EQ((FlameGeometry{800, 48}.labelInset()), 17);
}

TEST(FlameGeometry, HitTestsByRowAndFraction) {
    const std::vector<PartitionSegment> segments{segment("/r/a", 1, 0, 0.5), segment("/r/tiny", 1, 0.5, 0.5005),
                                                 segment("/r/a/b", 2, 0, 0.25)};
    const auto g = FlameGeometry::make(segments, 1000, 400);  // rows of 48
    EXPECT_EQ(g.hit(segments, {100, 10}), 0u);
    EXPECT_EQ(g.hit(segments, {100, 47.5}), 0u) << "the gap under a bar is its row";
    EXPECT_EQ(g.hit(segments, {500.2, 10}), 1u) << "a bar too narrow to paint still answers";
    EXPECT_EQ(g.hit(segments, {100, 60}), 2u);
    EXPECT_EQ(g.hit(segments, {300, 60}), std::nullopt);
    EXPECT_EQ(g.hit(segments, {100, 100}), std::nullopt) << "below the last row";
    EXPECT_EQ(FlameGeometry::make(segments, 1000, 0).hit(segments, {10, 0}), std::nullopt);
}

// --- Treemap tiles ------------------------------------------------------------------

std::vector<FolderSize> sizedItems(int count, bool folders = true) {
    std::vector<FolderSize> items;
    for (int i = 0; i < count; ++i) items.push_back({"/r/i" + std::to_string(i), 1000 - i, folders});
    return items;
}

TEST(TreemapTiles, DrawsAtMost150Tiles) {
    const auto tiles = TreemapTiles::layout(sizedItems(151), {0, 0, 1200, 800}, {});
    ASSERT_EQ(tiles.size(), 150u);
    double area = 0;
    for (const auto& t : tiles) area += t.rect.width * t.rect.height;
    EXPECT_NEAR(area, 1200.0 * 800.0, 1e-6) << "the other 150 fill the whole area";
    EXPECT_EQ(tiles.back().item.url, "/r/i149");
}

TEST(TreemapTiles, LeavesOutRectanglesUnderTwoPoints) {
    // 1.9 points wide: the second tile of [big, small] in a 1000 × 10 strip.
    const std::vector<FolderSize> items{{"/r/big", 9981, false}, {"/r/small", 19, false}};
    const auto tiles = TreemapTiles::layout(items, {0, 0, 1000, 10}, {});
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0].item.url, "/r/big");
    EXPECT_EQ(TreemapTiles::hit(tiles, {999.5, 5}), std::nullopt);
}

TEST(TreemapTiles, NestsChildrenOnlyInLargeFolderTiles) {
    int lookups = 0;
    const ChildrenLookup children = [&](const std::string& folder) {
        ++lookups;
        std::vector<FolderSize> result;
        for (int i = 0; i < 41; ++i) result.push_back({folder + "/c" + std::to_string(i), 100, false});
        return result;
    };
    struct Case {
        ChartRect bounds;
        bool nested;
    };
    for (const auto& c : {Case{{0, 0, 151, 111}, true}, Case{{0, 0, 150, 200}, false}, Case{{0, 0, 400, 110}, false}}) {
        const auto tiles = TreemapTiles::layout({{"/r/f", 10, true}}, c.bounds, children);
        EXPECT_EQ(tiles.size() > 1, c.nested) << c.bounds.width << "x" << c.bounds.height;
    }
    const auto tiles = TreemapTiles::layout({{"/r/f", 10, true}}, {0, 0, 1000, 800}, children);
    EXPECT_EQ(tiles.size(), 1u + 40u) << "at most 40 child tiles";
    const ChartRect area = TreemapTiles::childArea(tiles[0].rect);
    EXPECT_EQ(area, (ChartRect{6, 42, 988, 752}));
    for (std::size_t i = 1; i < tiles.size(); ++i) {
        EXPECT_TRUE(tiles[i].isChild);
        EXPECT_EQ(tiles[i].shadeDepth, tiles[i].position % 2 == 0 ? 3 : 4);
        EXPECT_GE(tiles[i].rect.minX(), area.minX() - 1e-9);
        EXPECT_LE(tiles[i].rect.maxY(), area.maxY() + 1e-9);
    }
    // A child lies over its folder: the pointer picks the child.
    EXPECT_EQ(tiles[*TreemapTiles::hit(tiles, {10, 50})].item.url, "/r/f/c0");
    EXPECT_EQ(TreemapTiles::hit(tiles, {500, 20}), 0u) << "the folder's heading band";
    // Files and folders without children lookups never nest.
    lookups = 0;
    EXPECT_EQ(TreemapTiles::layout({{"/r/file", 10, false}}, {0, 0, 1000, 800}, children).size(), 1u);
    EXPECT_EQ(TreemapTiles::layout({{"/r/f", 10, true}}, {0, 0, 1000, 800}, {}).size(), 1u);
    EXPECT_EQ(lookups, 0);
}

TEST(TreemapTiles, LabelsFollowTheTileSize) {
    struct Case {
        double width, height;
        TileLabel expected;
    };
    for (const auto& c : {Case{60, 200, {}}, Case{100, 50, {true, false, 11, 10}}, Case{200, 50, {true, true, 13, 12}},
                          Case{65, 35, {true, false, 11, 10}}}) {
        const auto label = TreemapTiles::tileLabel(c.width, c.height);
        EXPECT_EQ(label.shown, c.expected.shown) << c.width << "x" << c.height;
        EXPECT_EQ(label.showsSymbol, c.expected.showsSymbol) << c.width << "x" << c.height;
        EXPECT_EQ(label.nameFontSize, c.expected.nameFontSize) << c.width << "x" << c.height;
        EXPECT_EQ(label.sizeFontSize, c.expected.sizeFontSize) << c.width << "x" << c.height;
    }
    EXPECT_FALSE(TreemapTiles::childTileLabel(54, 100).shown);
    EXPECT_TRUE(TreemapTiles::childTileLabel(60, 30).shown);
    EXPECT_FALSE(TreemapTiles::childTileLabel(60, 30).showsSize);
    EXPECT_TRUE(TreemapTiles::childTileLabel(60, 40).showsSize);
    EXPECT_EQ(TreemapTiles::tileCornerRadius(20, 100), 4);
    EXPECT_EQ(TreemapTiles::tileCornerRadius(200, 100), 8);
    EXPECT_EQ(TreemapTiles::childCornerRadius(8, 100), 2);
    EXPECT_EQ(TreemapTiles::childCornerRadius(80, 100), 5);
}

// --- Bubbles ------------------------------------------------------------------------

TEST(BubblePicture, FolderBubblesShowUpTo14ChildrenAbove40Points) {
    std::map<std::string, int> lookups;
    const ChildrenLookup children = [&](const std::string& folder) {
        ++lookups[folder];
        std::vector<FolderSize> result;
        for (int i = 0; i < 20; ++i) result.push_back({folder + "/c" + std::to_string(i), 50 - i, false});
        return result;
    };
    // One folder alone fills the chart: radius min(w, h) / 2 − 4.
    const auto big = BubblePicture::layout({{"/r/f", 100, true}}, {0, 0, 600, 400}, children);
    ASSERT_EQ(big.size(), 1u + 14u);
    EXPECT_DOUBLE_EQ(big[0].circle.radius, 196);
    for (std::size_t i = 1; i < big.size(); ++i) {
        EXPECT_EQ(big[i].depth, 2);
        // Inside the square in the bubble's upper part.
        EXPECT_LE(big[i].circle.center.y + big[i].circle.radius, 200 - 0.78 * 196 + 1.24 * 196 + 1e-9);
    }
    // Exactly 40 points: no children; 40.5: children.
    EXPECT_EQ(BubblePicture::layout({{"/r/f", 100, true}}, {0, 0, 88, 88}, children).size(), 1u);
    EXPECT_EQ(BubblePicture::layout({{"/r/f", 100, true}}, {0, 0, 89, 89}, children).size(), 15u);
    EXPECT_EQ(BubblePicture::layout({{"/r/f", 100, true}}, {0, 0, 600, 400}, {}).size(), 1u);
}

TEST(BubblePicture, HitPrefersTheChildAndSkipsEmptyItems) {
    const ChildrenLookup children = [](const std::string& folder) {
        return std::vector<FolderSize>{{folder + "/only", 10, false}};
    };
    const auto bubbles =
        BubblePicture::layout({{"/r/f", 100, true}, {"/r/none", 0, false}}, {0, 0, 400, 400}, children);
    ASSERT_EQ(bubbles.size(), 2u) << "a zero-byte item gets no bubble";
    const ChartPoint childCenter = bubbles[1].circle.center;
    EXPECT_EQ(BubblePicture::hit(bubbles, childCenter), 1u);
    EXPECT_EQ(BubblePicture::hit(bubbles, {200, 390}), 0u);
    EXPECT_EQ(BubblePicture::hit(bubbles, {1, 1}), std::nullopt);
    EXPECT_TRUE(BubblePicture::layout({{"/r/f", 100, true}}, {0, 0, 7, 400}, children).empty())
        << "a chart narrower than twice the padding stays empty";
}

// --- Mind map -----------------------------------------------------------------------

TEST(MindMapPicture, BuildsNodesSharesAndConnectors) {
    const ChildrenLookup children = [](const std::string& folder) {
        std::vector<FolderSize> result;
        for (int i = 0; i < 7; ++i) result.push_back({folder + "/c" + std::to_string(i), 10, false});
        return result;
    };
    const std::vector<FolderSize> items{{"/r/f", 250, true}, {"/r/file", 100, false}};
    const auto picture = MindMapPicture::make({"/r"}, 1000, items, children, 1000);
    ASSERT_EQ(picture.nodes.size(), 1u + 1u + 5u + 1u) << "a folder shows 5 leaves, a file none";
    EXPECT_EQ(picture.nodes[0].item, (FolderSize{"/r", 1000, true}));
    EXPECT_EQ(MindMapPicture::dotDiameter(picture.nodes[0]), 24);
    EXPECT_DOUBLE_EQ(MindMapPicture::dotDiameter(picture.nodes[1]), 15) << "a quarter of the folder";
    EXPECT_EQ(picture.nodes[7].item.url, "/r/file");
    EXPECT_EQ(picture.connectors.size(), 2u + 5u);
    const auto& first = picture.connectors[0];
    EXPECT_EQ(first.from, (ChartPoint{40 + 300, picture.nodes[0].point.y}));
    EXPECT_EQ(first.control1(), (ChartPoint{(340 + 360) / 2.0, first.from.y}));
    EXPECT_EQ(first.control2(), (ChartPoint{(340 + 360) / 2.0, first.to.y}));
    // Boxes span 0.3 of the width from their point; the leaf box holds its leaf.
    EXPECT_EQ(picture.hit({700, 12}, 20), 2u);
    EXPECT_EQ(picture.hit({35, 12}, 20), std::nullopt);
}

TEST(MindMapPicture, WithoutIndexOrPath) {
    const auto picture = MindMapPicture::make({}, 0, {{"/r/f", 5, true}}, {}, 500);
    ASSERT_EQ(picture.nodes.size(), 2u);
    EXPECT_EQ(picture.nodes[0].item.url, "/");
    EXPECT_DOUBLE_EQ(picture.nodes[1].share, 5.0) << "shares over a size raised to 1";
    EXPECT_NEAR(picture.height, 45.6, 1e-9);
}

}  // namespace
}  // namespace korvane
