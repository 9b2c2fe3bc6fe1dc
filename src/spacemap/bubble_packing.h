#pragma once

// Packs one circle per value (area proportional to the value) tightly around the
// largest one: each circle in turn, largest first, goes to the spot nearest the origin
// where it touches an already placed circle (36 directions around each) and overlaps
// none. `pack` works in value units (a radius is the square root of its value);
// `fit` scales a packing into a rectangle in points.

#include <vector>

#include "spacemap/chart_geometry.h"

namespace korvane::Bubbles {

struct Circle {
    ChartPoint center;
    double radius = 0;

    bool operator==(const Circle&) const = default;
};

struct Packing {
    std::vector<Circle> circles;  // one per value, in the values' order
    double radius = 0;            // of the smallest origin-centred circle holding them all
};

// Values of 0 or below (and NaN) are not placed: radius 0 at the origin.
Packing pack(const std::vector<double>& values, double gap);
// The packing scaled so its enclosing circle fits the shorter side, `padding` inside
// the edge, centred in `bounds`. A packing of radius 0 comes back unchanged.
std::vector<Circle> fit(const Packing& packing, ChartRect bounds, double padding = 4);

}  // namespace korvane::Bubbles
