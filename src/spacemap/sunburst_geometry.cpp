/*
 * Places the sunburst's rings for a given chart size and turns a screen point back into a segment.
 * make fixes centre, outer radius, hole and ring width. innerRadius and angle map depth and
 * fraction to the screen, and hit inverts both: distance gives the ring, and the angle gives the
 * fraction.
 */
#include "spacemap/sunburst_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace korvane {

int partitionDivisor(const std::vector<PartitionSegment>& segments) {
    int deepest = 0;
    for (const auto& segment : segments) deepest = std::max(deepest, segment.depth);
    // Depths of 1 or less give 1, so a chart with no ring deeper than 1 still has one ring
    // spanning the whole band.
    return deepest >= 2 ? deepest : 1;
}

SunburstGeometry SunburstGeometry::make(const std::vector<PartitionSegment>& segments, double width, double height) {
    SunburstGeometry geometry;
    geometry.center = {width / 2, height / 2};
    // Example: a 400 × 300 chart with depth 3 gives radius 144 (a 6-point margin), hole 31.68 and
    // ring width 37.44.
    geometry.radius = std::min(width, height) / 2 - 6;
    geometry.hole = 0.22 * geometry.radius;
    geometry.ring = (geometry.radius - geometry.hole) / partitionDivisor(segments);
    return geometry;
}

double SunburstGeometry::angle(double fraction) {
    return fraction * 2 * std::numbers::pi - std::numbers::pi / 2;
}

std::optional<std::size_t> SunburstGeometry::hit(const std::vector<PartitionSegment>& segments,
                                                 ChartPoint point) const {
    const double dx = point.x - center.x;
    const double dy = point.y - center.y;
    const double distance = std::sqrt(dx * dx + dy * dy);
    // The negated test also rejects NaN; a point exactly on the hole's edge hits nothing.
    if (!(distance > hole)) return std::nullopt;
    // A zero ring width makes this infinite or NaN, which the check below rejects; the upper bound
    // keeps depth = index + 1 within int.
    const double ringIndex = std::trunc((distance - hole) / ring);
    if (!std::isfinite(ringIndex) || ringIndex < 0 || ringIndex > std::numeric_limits<int>::max() - 1) {
        return std::nullopt;
    }
    const int depth = static_cast<int>(ringIndex) + 1;
    // atan2 measures from three o'clock; adding π/2 moves zero to twelve o'clock. Straight up
    // gives 0, straight left gives 0.75, and negative results just left of twelve wrap into [0,
    // 1).
    double fraction = (std::atan2(dy, dx) + std::numbers::pi / 2) / (2 * std::numbers::pi);
    if (fraction < 0) fraction += 1;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const auto& s = segments[i];
        // Beyond the deepest ring no segment has the depth, so the loop ends with nothing found.
        if (s.depth == depth && s.start <= fraction && fraction < s.end) return i;
    }
    return std::nullopt;
}

}  // namespace korvane
