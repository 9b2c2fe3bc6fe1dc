#pragma once

// Where the sunburst's rings lie in a chart of a given size, and which segment a point
// falls on. Ring d holds the segments of depth d; a fraction f of the folder sits at
// the angle f × 2π − π/2, so 0 is twelve o'clock and fractions grow clockwise (y down).

#include <cstddef>
#include <optional>
#include <vector>

#include "spacemap/chart_geometry.h"
#include "spacemap/partition_segment.h"

namespace korvane {

struct SunburstGeometry {
    ChartPoint center;
    double radius = 0;  // outer edge of the last ring
    double hole = 0;    // inner edge of ring 1
    double ring = 0;    // width of every ring

    static SunburstGeometry make(const std::vector<PartitionSegment>& segments, double width, double height);

    double innerRadius(int depth) const { return hole + ring * (depth - 1); }
    double outerRadius(int depth) const { return innerRadius(depth) + ring; }
    static double angle(double fraction);  // radians, screen coordinates
    // Width of the centre label, so long titles stay inside the hole.
    double labelWidth() const { return 1.7 * hole; }

    // The first segment, in list order, of the ring under the point whose [start, end)
    // holds the point's angle; none in the hole, beyond the last ring, or when the rings
    // have no width.
    std::optional<std::size_t> hit(const std::vector<PartitionSegment>& segments, ChartPoint point) const;
};

// The deepest ring in use, and 1 when there is none or only one.
int partitionDivisor(const std::vector<PartitionSegment>& segments);

}  // namespace korvane
