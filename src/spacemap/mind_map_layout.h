#pragma once

// The mind map's three columns: the map folder (root) on the left, its children
// (branches) in the middle, and each branch's own largest children (leaves) on the
// right, one row per leaf. A branch sits in the middle of its leaves, the root in the
// middle of its branches. A node's point is the middle of its box's left edge.

#include <cstdint>
#include <vector>

#include "spacemap/chart_geometry.h"

namespace korvane::MindMap {

struct Branch {
    std::int64_t bytes = 0;
    std::vector<std::int64_t> leaves;  // only their number matters to the layout
};

struct Layout {
    ChartPoint root;
    std::vector<ChartPoint> branches;
    std::vector<std::vector<ChartPoint>> leaves;  // per branch, in order
    double height = 0;                            // what the map needs, at least one row
};

// Columns at 4%, 36% and 68% of the width; a childless branch still takes one row, and
// 0.4 of a row separates neighbouring branches.
Layout layout(const std::vector<Branch>& branches, double rowHeight, double width);

}  // namespace korvane::MindMap
