/*
 * Places the mind map's nodes in three fixed columns. It stacks each branch's leaves one row
 * apart, then centres the branch on its leaves and the root on its branches.
 */
#include "spacemap/mind_map_layout.h"

#include <algorithm>

namespace korvane::MindMap {

Layout layout(const std::vector<Branch>& branches, double rowHeight, double width) {
    const double rootX = 0.04 * width;
    const double branchX = 0.36 * width;
    const double leafX = 0.68 * width;
    Layout result;
    // y is the centre of the first row of the current branch. Example with rows of 24 and two
    // branches holding 3 and 0 leaves: leaves sit at 12, 36 and 60 and the first branch at 36. y
    // becomes 12 + 9.6 + 72 = 93.6, the second branch sits there, y then ends at 127.2, and the
    // root sits at 64.8.
    double y = rowHeight / 2;
    for (const auto& branch : branches) {
        std::vector<ChartPoint> leaves;
        leaves.reserve(branch.leaves.size());
        for (std::size_t j = 0; j < branch.leaves.size(); ++j) {
            leaves.push_back({leafX, y + rowHeight * static_cast<double>(j)});
        }
        const double rows = branch.leaves.empty() ? 1.0 : static_cast<double>(branch.leaves.size());
        result.branches.push_back({branchX, y + rowHeight * (rows - 1) / 2});
        result.leaves.push_back(std::move(leaves));
        y = y + 0.4 * rowHeight + rowHeight * rows;
    }
    const double rootY =
        result.branches.empty() ? rowHeight / 2 : (result.branches.front().y + result.branches.back().y) / 2;
    result.root = {rootX, rootY};
    result.height = std::max(rowHeight, y);
    return result;
}

}  // namespace korvane::MindMap
