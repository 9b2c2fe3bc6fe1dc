/*
 * Turns a folder's items into the treemap's tiles. The first maxTiles items are laid out over the
 * bounds, and tiles too small to see are dropped. Each folder tile large enough gets its children
 * fetched through the lookup and laid out inside childArea, with those child tiles appended right
 * after it. hit searches from the end, so a child wins over its folder. The remaining functions
 * size labels and corners from a tile's drawing area.
 */
#include "spacemap/treemap_tiles.h"

#include <algorithm>

#include "spacemap/treemap_layout.h"

namespace korvane::TreemapTiles {

namespace {

// count must not exceed items.size(); both callers pass at most that.
std::vector<double> valuesOf(const std::vector<FolderSize>& items, std::size_t count) {
    std::vector<double> values;
    values.reserve(count);
    for (std::size_t i = 0; i < count; ++i) values.push_back(static_cast<double>(items[i].bytes));
    return values;
}

}  // namespace

ChartRect childArea(ChartRect tile) {
    // Height loses 48, the 42 at the top plus 6 at the bottom; a 151 × 111 folder tile leaves a
    // 139 × 63 child area.
    return {tile.minX() + 6, tile.minY() + 42, tile.width - 12, tile.height - 48};
}

std::vector<TreemapTile> layout(const std::vector<FolderSize>& items, ChartRect bounds,
                                const ChildrenLookup& childrenOf) {
    // Items past the cap are not laid out at all, so the kept ones share the whole bounds.
    const std::size_t count = std::min(items.size(), maxTiles);
    const auto rects = Treemap::layout(valuesOf(items, count), bounds);
    std::vector<TreemapTile> tiles;
    tiles.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const ChartRect& r = rects[i];
        // Values of 0, negative or NaN get the empty rectangle from the layout and are dropped
        // here, since the negated test also fails on NaN.
        if (!(r.width >= minTileSide && r.height >= minTileSide)) continue;
        tiles.push_back({items[i], r, i, false, 1});
        // Nesting needs a lookup, a folder, and a tile strictly larger than 150 × 110.
        if (!childrenOf || !items[i].isFolder || !(r.width > nestingMinWidth && r.height > nestingMinHeight)) {
            continue;
        }
        std::vector<FolderSize> children = childrenOf(items[i].url);
        // Only the first 40 children, in the lookup's order, are laid out.
        if (children.size() > maxChildren) children.resize(maxChildren);
        const auto childRects = Treemap::layout(valuesOf(children, children.size()), childArea(r));
        for (std::size_t j = 0; j < children.size(); ++j) {
            const ChartRect& c = childRects[j];
            if (!(c.width >= minChildSide && c.height >= minChildSide)) continue;
            // Shade depth alternates 3 and 4 by child position.
            tiles.push_back({children[j], c, j, true, static_cast<int>(j % 2) + 3});
        }
    }
    return tiles;
}

std::optional<std::size_t> hit(const std::vector<TreemapTile>& tiles, ChartPoint point) {
    // Searching from the end finds the last-drawn, topmost tile first.
    for (std::size_t i = tiles.size(); i-- > 0;) {
        if (tiles[i].rect.contains(point)) return i;
    }
    return std::nullopt;
}

TileLabel tileLabel(double width, double height) {
    // Example: 120 × 40 shows a symbol with 11 and 10 point fonts; above 160 wide the fonts become
    // 13 and 12.
    if (!(width > 64 && height > 34)) return {};
    const bool large = width > 160;
    return {true, width > 110, large ? 13.0 : 11.0, large ? 12.0 : 10.0};
}

ChildTileLabel childTileLabel(double width, double height) {
    if (!(width > 54 && height > 26)) return {};
    // The size line needs more than 38 points of height.
    return {true, height > 38};
}

double tileCornerRadius(double width, double height) {
    // One fifth of the shorter side, capped at 8: a 30-point side gives 6.
    return std::min(std::min(width, height) / 5, 8.0);
}

double childCornerRadius(double width, double height) {
    // A quarter of the shorter side, capped at 5.
    return std::min(std::min(width, height) * 0.25, 5.0);
}

}  // namespace korvane::TreemapTiles
