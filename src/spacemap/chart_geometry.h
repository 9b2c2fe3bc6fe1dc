#pragma once

// Points and rectangles of the space map's chart maths, in the coordinates of the
// widget that draws them (y grows downward, one unit is one device-independent pixel).
// Plain values, so the layouts and hit tests run and are tested without a display.

#include <algorithm>

namespace korvane {

struct ChartPoint {
    double x = 0;
    double y = 0;

    bool operator==(const ChartPoint&) const = default;
};

struct ChartRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return std::min(x, x + width); }
    double minY() const { return std::min(y, y + height); }
    double maxX() const { return std::max(x, x + width); }
    double maxY() const { return std::max(y, y + height); }
    double midX() const { return (minX() + maxX()) / 2; }
    double midY() const { return (minY() + maxY()) / 2; }
    // The same rectangle with a width and height that are not negative.
    ChartRect standardized() const { return {minX(), minY(), maxX() - minX(), maxY() - minY()}; }
    bool isEmpty() const { return !(width != 0 && height != 0); }
    // Moved in by dx on the left and right and dy on the top and bottom.
    ChartRect insetBy(double dx, double dy) const {
        const ChartRect r = standardized();
        return {r.x + dx, r.y + dy, r.width - 2 * dx, r.height - 2 * dy};
    }
    // Half-open on the far edges, so neighbouring tiles never both hold a point.
    bool contains(ChartPoint p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }

    bool operator==(const ChartRect&) const = default;
};

}  // namespace korvane
