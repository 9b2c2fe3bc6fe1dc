/*
 * Maps partition segments onto the flame chart's rows. make fixes the row height once from the
 * chart's size, bar turns a segment's fractional span and depth into a rectangle, and hit reverses
 * that mapping for a pointer position.
 */
#include "spacemap/flame_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "spacemap/sunburst_geometry.h"

namespace korvane {

FlameGeometry FlameGeometry::make(const std::vector<PartitionSegment>& segments, double width, double height) {
    // The height is split by partitionDivisor and capped at maxRowHeight. A tall chart therefore
    // leaves empty space below its last row rather than stretching the bars.
    return FlameGeometry{width, std::min(height / partitionDivisor(segments), maxRowHeight)};
}

ChartRect FlameGeometry::bar(const PartitionSegment& segment) const {
    // Depth 1 is the top row. For example, width 400 and row height 20 place a depth-2 segment
    // spanning 0.25 to 0.5 at x 100, y 20, with width 100 and height 19.
    return {width * segment.start, rowHeight * (segment.depth - 1), width * (segment.end - segment.start),
            rowHeight - 1};
}

std::optional<std::size_t> FlameGeometry::hit(const std::vector<PartitionSegment>& segments, ChartPoint point) const {
    const double row = std::trunc(point.y / rowHeight);
    // A row height of 0 makes the quotient infinite or NaN, which isfinite rejects. The upper
    // bound keeps the int cast and the +1 below from overflowing.
    if (!std::isfinite(row) || row < 0 || row > std::numeric_limits<int>::max() - 1) return std::nullopt;
    const int depth = static_cast<int>(row) + 1;
    const double fraction = point.x / width;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const auto& s = segments[i];
        if (s.depth == depth && s.start <= fraction && fraction < s.end) return i;
    }
    return std::nullopt;
}

}  // namespace korvane
