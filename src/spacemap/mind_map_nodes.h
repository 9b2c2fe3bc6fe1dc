#pragma once

// The mind map's nodes and connectors for the chart: the map folder as the root, up to
// 14 of its children as branches, and each folder branch's five largest children as
// leaves, placed by MindMap::layout. A node's box starts at its point, spans 0.3 of the
// width and is centred on the point's height.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "index/folder_size.h"
#include "spacemap/children_lookup.h"
#include "spacemap/mind_map_layout.h"

namespace korvane {

struct MindMapNode {
    enum class Level { root, branch, leaf };
    FolderSize item;
    ChartPoint point;
    double share = 0;  // of the map folder
    Level level = Level::branch;
};

struct MindMapConnector {
    ChartPoint from;
    ChartPoint to;
    bool toLeaf = false;  // leaf connectors are fainter and thinner
    // A horizontal S-curve: both control points at the middle of the run.
    ChartPoint control1() const { return {(from.x + to.x) / 2, from.y}; }
    ChartPoint control2() const { return {(from.x + to.x) / 2, to.y}; }
};

struct MindMapPicture {
    std::vector<MindMapNode> nodes;  // root, then each branch followed by its leaves
    std::vector<MindMapConnector> connectors;
    double height = 0;  // what the map needs; the view fills at least its visible height
    double width = 0;

    static constexpr double rowHeight = 24;
    static constexpr std::size_t maxBranches = 14;
    static constexpr std::size_t maxLeaves = 5;

    // `mapPath` empty gives a root named "/"; `childrenOf` empty (no index) gives no leaves.
    static MindMapPicture make(const std::vector<std::string>& mapPath, std::int64_t mapSize,
                               const std::vector<FolderSize>& branches, const ChildrenLookup& childrenOf, double width);

    // The dot of a node: 6 points for nothing, 24 for the whole folder (always for the root).
    static double dotDiameter(const MindMapNode& node);
    ChartRect nodeBox(const MindMapNode& node, double boxHeight) const;
    // The topmost node whose box (of the given height) holds the point.
    std::optional<std::size_t> hit(ChartPoint point, double boxHeight) const;
};

}  // namespace korvane
