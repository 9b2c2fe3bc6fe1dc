/*
 * Turns series of numbers into chart coordinates: topValue picks the one scale all series share,
 * points places a single series against it, and isCollecting tells whether any series is yet long
 * enough to be worth a line.
 */
#include "system/chart_lines.h"

#include <algorithm>

namespace korvane::ChartLines {

double topValue(std::span<const std::span<const double>> series, std::optional<double> ceiling) {
    if (ceiling) return *ceiling;
    bool any = false;
    double largest = 0;
    for (const auto values : series) {
        for (const double value : values) {
            largest = any ? std::max(largest, value) : value;
            any = true;
        }
    }
    if (!any) return 1;
    return std::max(largest, 1.0);
}

std::vector<ChartPoint> points(std::span<const double> values, double top, double width, double height) {
    std::vector<ChartPoint> placed;
    // With a single value the divisor last below would be 0, so fewer than two values give no
    // points.
    if (values.size() < 2) return placed;
    placed.reserve(values.size());
    const double last = static_cast<double>(values.size() - 1);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // A top of 0 or less (a ceiling of nothing) keeps every line on the bottom edge
        // rather than dividing by it.
        const double share = top > 0 ? std::clamp(values[i] / top, 0.0, 1.0) : 0.0;
        // Example: values 0, 5 and 10 with a top of 10 in a 100 × 48 frame give (0, 48), (50, 24)
        // and (100, 0).
        placed.push_back({width * static_cast<double>(i) / last, height - height * share});
    }
    return placed;
}

// An empty list of series counts as collecting too.
bool isCollecting(std::span<const std::span<const double>> series) {
    return std::none_of(series.begin(), series.end(), [](std::span<const double> values) { return values.size() > 2; });
}

}  // namespace korvane::ChartLines
