#include "spacemap/treemap_layout.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace korvane::Treemap {

namespace {

// A strip of consecutive positions with the running figures its worst ratio needs.
// Adding in strip order keeps the sum exactly the sum of the areas taken in order, so
// the ratios are the ones a recount of the whole strip would give, at constant cost.
struct Strip {
    double sum = 0;
    double largest = 0;
    double smallest = std::numeric_limits<double>::infinity();
    std::size_t count = 0;

    Strip adding(double area) const {
        return {sum + area, std::max(largest, area), std::min(smallest, area), count + 1};
    }

    // The strip's worst aspect ratio against a side of the given length: at least 1,
    // or +infinity when there is nothing to measure.
    double worst(double side) const {
        if (count == 0 || !(sum > 0) || !(side > 0)) return std::numeric_limits<double>::infinity();
        const double sideSquared = side * side;
        const double sumSquared = sum * sum;
        return std::max(sideSquared * largest / sumSquared, sumSquared / (sideSquared * smallest));
    }
};

}  // namespace

std::vector<ChartRect> layout(const std::vector<double>& values, ChartRect bounds) {
    std::vector<ChartRect> result(values.size());
    std::vector<std::size_t> positions;
    double total = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] > 0) {  // false for NaN too
            positions.push_back(i);
            total += values[i];
        }
    }
    if (positions.empty() || !(total > 0)) return result;
    const ChartRect rect = bounds.standardized();
    if (!(rect.width > 0) || !(rect.height > 0)) return result;

    const double factor = rect.width * rect.height / total;
    std::vector<double> area(values.size(), 0);
    for (const auto i : positions) area[i] = factor * values[i];

    ChartRect free = rect;
    std::size_t first = 0;
    while (first < positions.size()) {
        const double side = std::min(free.width, free.height);
        Strip strip = Strip{}.adding(area[positions[first]]);
        std::size_t next = first + 1;
        while (next < positions.size()) {
            const Strip candidate = strip.adding(area[positions[next]]);
            if (candidate.worst(side) > strip.worst(side)) break;  // a tie joins the strip
            strip = candidate;
            ++next;
        }

        if (free.width >= free.height) {
            // A column at the left edge, items stacked downward.
            const double thickness = strip.sum / free.height;
            double y = free.y;
            for (std::size_t k = first; k < next; ++k) {
                const double length = area[positions[k]] / thickness;
                result[positions[k]] = {free.x, y, thickness, length};
                y += length;
            }
            free = {free.x + thickness, free.y, std::max(free.width - thickness, 0.0), free.height};
        } else {
            // A row along the top edge, items running rightward.
            const double thickness = strip.sum / free.width;
            double x = free.x;
            for (std::size_t k = first; k < next; ++k) {
                const double length = area[positions[k]] / thickness;
                result[positions[k]] = {x, free.y, length, thickness};
                x += length;
            }
            free = {free.x, free.y + thickness, free.width, std::max(free.height - thickness, 0.0)};
        }
        first = next;
    }
    return result;
}

}  // namespace korvane::Treemap
