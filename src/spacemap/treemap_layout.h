#pragma once

// Squarified treemap: one rectangle per value, its area proportional to the value.
// Values are laid in strips along the shorter side of the space still free; a strip
// takes the next value only while that does not worsen its worst aspect ratio. The
// layout never sorts: callers pass sizes largest first (the index's order of a folder's
// children), which is the order that gives the squarest tiles. Nothing is rounded;
// pixel alignment belongs to the drawing.

#include <vector>

#include "spacemap/chart_geometry.h"

namespace korvane::Treemap {

// Exactly one rectangle per value, in the values' order, in the coordinates of `bounds`
// (its origin included). Values that are 0, negative or not a number get the empty
// rectangle (0, 0, 0, 0), and so does every value when `bounds` has no area.
std::vector<ChartRect> layout(const std::vector<double>& values, ChartRect bounds);

}  // namespace korvane::Treemap
