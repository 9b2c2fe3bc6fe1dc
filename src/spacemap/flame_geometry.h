#pragma once

// The flame chart's rows: the partition unrolled, row d holding the segments of depth
// d from the top, each bar as wide as its share of the chart. Rows never grow past
// 48 points; below the last row the chart stays empty.

#include <cstddef>
#include <optional>
#include <vector>

#include "spacemap/chart_geometry.h"
#include "spacemap/partition_segment.h"

namespace korvane {

struct FlameGeometry {
    static constexpr double maxRowHeight = 48;
    static constexpr double minDrawnWidth = 0.5;  // narrower bars are not painted, yet answer the pointer
    static constexpr double minLabelWidth = 60;   // a bar carries its label only when wider

    double width = 0;
    double rowHeight = 0;

    static FlameGeometry make(const std::vector<PartitionSegment>& segments, double width, double height);

    // The bar, with one point of its row left as a gap below it.
    ChartRect bar(const PartitionSegment& segment) const;
    static bool isDrawn(const ChartRect& bar) { return bar.width >= minDrawnWidth; }
    static bool hasLabel(const ChartRect& bar) { return bar.width > minLabelWidth; }
    // Inset of the label inside its bar, top and bottom.
    double labelInset() const { return (rowHeight - 14) / 2; }

    // The first segment, in list order, of the row under the point whose [start, end)
    // holds the point's fraction of the width; none when the rows have no height.
    std::optional<std::size_t> hit(const std::vector<PartitionSegment>& segments, ChartPoint point) const;
};

}  // namespace korvane
