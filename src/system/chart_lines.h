#pragma once

// Where the lines of the Activity page's small charts go, as plain numbers so a test can
// check them without a display. A chart maps each series across the full width (oldest
// value at the left edge, newest at the right) and its values up from the bottom edge
// against one top value shared by every series; values above the top stay at the top.

#include <optional>
#include <span>
#include <vector>

namespace korvane {

struct ChartPoint {
    double x = 0;
    double y = 0;  // from the top edge down, as the screen counts
    bool operator==(const ChartPoint&) const = default;
};

namespace ChartLines {

// The value drawn at the top edge: the ceiling when given (as it is), else the largest
// value of all series raised to at least 1; 1 without any value.
double topValue(std::span<const std::span<const double>> series, std::optional<double> ceiling);

// The points of one series in a width × height frame; none for fewer than two values.
std::vector<ChartPoint> points(std::span<const double> values, double top, double width, double height);

// True while no series has more than two values: the chart then says it is still
// collecting.
bool isCollecting(std::span<const std::span<const double>> series);

}  // namespace ChartLines
}  // namespace korvane
