#pragma once

// What the treemap view draws for the map folder's items: one tile per item that is
// large enough to see and, inside a large folder tile, that folder's own children as
// smaller tiles. The work is bounded, not cached: at most 150 tiles, at most 40
// children per folder, nesting only in tiles over 150 × 110 points. The tiles come in
// drawing order (a folder tile, then its children), so the last tile holding a point
// is the one on top.

#include <cstddef>
#include <optional>
#include <vector>

#include "index/folder_size.h"
#include "spacemap/chart_geometry.h"
#include "spacemap/children_lookup.h"

namespace korvane {

struct TreemapTile {
    FolderSize item;
    ChartRect rect;
    std::size_t position = 0;  // in the item list, or in the folder's child list
    bool isChild = false;      // drawn inside its folder's tile
    // For a child: how far its folder's hue is deepened, so neighbours alternate shades.
    int shadeDepth = 1;
};

struct TileLabel {
    bool shown = false;
    bool showsSymbol = false;
    double nameFontSize = 0;
    double sizeFontSize = 0;
};

struct ChildTileLabel {
    bool shown = false;
    bool showsSize = false;
};

namespace TreemapTiles {

constexpr std::size_t maxTiles = 150;
constexpr std::size_t maxChildren = 40;
constexpr double minTileSide = 2;
constexpr double minChildSide = 3;
constexpr double nestingMinWidth = 150;   // a folder tile must be wider than this
constexpr double nestingMinHeight = 110;  // and higher than this to show its children
constexpr double tileInset = 1.5;         // a tile's drawing area inside its frame
constexpr double childInset = 1;

// `childrenOf` is empty when nothing may be nested: no index, the age map, or colouring
// by kind.
std::vector<TreemapTile> layout(const std::vector<FolderSize>& items, ChartRect bounds,
                                const ChildrenLookup& childrenOf);
// Where a folder tile's children go: 42 points below its top, 6 in from the other edges.
ChartRect childArea(ChartRect tile);
// Index of the topmost tile holding the point.
std::optional<std::size_t> hit(const std::vector<TreemapTile>& tiles, ChartPoint point);

// Label and corners for the drawing area (the frame less the inset) of a tile.
TileLabel tileLabel(double width, double height);
ChildTileLabel childTileLabel(double width, double height);
double tileCornerRadius(double width, double height);
double childCornerRadius(double width, double height);

}  // namespace TreemapTiles

}  // namespace korvane
