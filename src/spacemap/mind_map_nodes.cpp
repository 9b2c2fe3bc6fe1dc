/*
 * Builds the mind map picture. It fetches each folder branch's children through the lookup, gives
 * their counts to MindMap::layout, and turns the resulting points into nodes and connectors in
 * root, branch, leaves order. It also sizes dots and hit-tests node boxes.
 */
#include "spacemap/mind_map_nodes.h"

#include <algorithm>
#include <cmath>

namespace korvane {

MindMapPicture MindMapPicture::make(const std::vector<std::string>& mapPath, std::int64_t mapSize,
                                    const std::vector<FolderSize>& items, const ChildrenLookup& childrenOf,
                                    double width) {
    const std::size_t count = std::min(items.size(), maxBranches);
    std::vector<std::vector<FolderSize>> leafItems(count);
    std::vector<MindMap::Branch> branches;
    for (std::size_t i = 0; i < count; ++i) {
        if (items[i].isFolder && childrenOf) {
            leafItems[i] = childrenOf(items[i].url);
            // The first maxLeaves children in the lookup's order are kept.
            if (leafItems[i].size() > maxLeaves) leafItems[i].resize(maxLeaves);
        }
        MindMap::Branch branch{items[i].bytes, {}};
        for (const auto& leaf : leafItems[i]) branch.leaves.push_back(leaf.bytes);
        branches.push_back(std::move(branch));
    }
    const MindMap::Layout layout = MindMap::layout(branches, rowHeight, width);
    // Every share, leaves included, is a fraction of the map folder's size. A floor of 1 keeps a
    // zero or negative mapSize from dividing by zero.
    const double total = static_cast<double>(std::max<std::int64_t>(mapSize, 1));

    MindMapPicture picture;
    picture.height = layout.height;
    picture.width = width;
    const FolderSize root{mapPath.empty() ? std::string("/") : mapPath.back(), mapSize, true};
    picture.nodes.push_back({root, layout.root, 1.0, MindMapNode::Level::root});
    // Connectors start at the right end of a node's box, which spans 0.3 of the width from the
    // node's point.
    const ChartPoint rootExit{layout.root.x + 0.3 * width, layout.root.y};
    for (std::size_t i = 0; i < count; ++i) {
        const ChartPoint branchPoint = layout.branches[i];
        picture.connectors.push_back({rootExit, branchPoint, false});
        picture.nodes.push_back(
            {items[i], branchPoint, static_cast<double>(items[i].bytes) / total, MindMapNode::Level::branch});
        const ChartPoint branchExit{branchPoint.x + 0.3 * width, branchPoint.y};
        for (std::size_t j = 0; j < leafItems[i].size(); ++j) {
            picture.connectors.push_back({branchExit, layout.leaves[i][j], true});
            picture.nodes.push_back({leafItems[i][j], layout.leaves[i][j],
                                     static_cast<double>(leafItems[i][j].bytes) / total, MindMapNode::Level::leaf});
        }
    }
    return picture;
}

double MindMapPicture::dotDiameter(const MindMapNode& node) {
    if (node.level == MindMapNode::Level::root) return 24;
    // The area grows with the share: share 0 gives 6, share 0.25 gives sqrt(0.25)·18 + 6 = 15, and
    // share 1 gives 24. A negative share counts as 0.
    return std::sqrt(std::max(node.share, 0.0)) * 18 + 6;
}

ChartRect MindMapPicture::nodeBox(const MindMapNode& node, double boxHeight) const {
    return {node.point.x, node.point.y - boxHeight / 2, 0.3 * width, boxHeight};
}

std::optional<std::size_t> MindMapPicture::hit(ChartPoint point, double boxHeight) const {
    // Walks backwards so that, where boxes overlap, the node added later wins.
    for (std::size_t i = nodes.size(); i-- > 0;) {
        if (nodeBox(nodes[i], boxHeight).contains(point)) return i;
    }
    return std::nullopt;
}

}  // namespace korvane
