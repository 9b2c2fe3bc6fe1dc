#include "spacemap/bubble_packing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>

namespace korvane::Bubbles {

namespace {

constexpr int directions = 36;
// Exact tangency, and the circle a candidate was built against, must pass.
constexpr double tangencyTolerance = 0.001;

}  // namespace

Packing pack(const std::vector<double>& values, double gap) {
    Packing packing;
    packing.circles.resize(values.size());
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] > 0) {
            packing.circles[i].radius = std::sqrt(values[i]);
            order.push_back(i);
        }
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return values[a] > values[b]; });

    // The candidate directions are the same for every circle.
    std::array<ChartPoint, directions> unit{};
    for (int k = 0; k < directions; ++k) {
        const double theta = k * std::numbers::pi / 18;
        unit[static_cast<std::size_t>(k)] = {std::cos(theta), std::sin(theta)};
    }

    std::vector<std::size_t> placed;
    placed.reserve(order.size());
    for (const auto i : order) {
        Circle& circle = packing.circles[i];
        if (!placed.empty()) {
            double best = std::numeric_limits<double>::infinity();
            ChartPoint bestCenter{0, 0};
            for (const auto p : placed) {
                const Circle& against = packing.circles[p];
                const double distance = circle.radius + against.radius + gap;
                for (const auto& direction : unit) {
                    const ChartPoint candidate{against.center.x + distance * direction.x,
                                               against.center.y + distance * direction.y};
                    const double fromOrigin = std::sqrt(candidate.x * candidate.x + candidate.y * candidate.y);
                    if (!(fromOrigin < best)) continue;
                    const bool clear = std::all_of(placed.begin(), placed.end(), [&](std::size_t q) {
                        const Circle& other = packing.circles[q];
                        const double dx = candidate.x - other.center.x;
                        const double dy = candidate.y - other.center.y;
                        return std::sqrt(dx * dx + dy * dy) >= circle.radius + other.radius + gap - tangencyTolerance;
                    });
                    if (clear) {
                        best = fromOrigin;
                        bestCenter = candidate;
                    }
                }
            }
            circle.center = bestCenter;
        }
        placed.push_back(i);
    }
    if (placed.empty()) return packing;

    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    for (const auto i : placed) {
        const Circle& c = packing.circles[i];
        minX = std::min(minX, c.center.x - c.radius);
        maxX = std::max(maxX, c.center.x + c.radius);
        minY = std::min(minY, c.center.y - c.radius);
        maxY = std::max(maxY, c.center.y + c.radius);
    }
    const double shiftX = (minX + maxX) / 2;
    const double shiftY = (minY + maxY) / 2;
    for (const auto i : placed) {
        Circle& c = packing.circles[i];
        c.center.x -= shiftX;
        c.center.y -= shiftY;
        packing.radius =
            std::max(packing.radius, std::sqrt(c.center.x * c.center.x + c.center.y * c.center.y) + c.radius);
    }
    return packing;
}

std::vector<Circle> fit(const Packing& packing, ChartRect bounds, double padding) {
    if (!(packing.radius > 0)) return packing.circles;
    const double scale = (std::min(bounds.width, bounds.height) / 2 - padding) / packing.radius;
    const double midX = bounds.midX();
    const double midY = bounds.midY();
    std::vector<Circle> result;
    result.reserve(packing.circles.size());
    for (const auto& c : packing.circles) {
        result.push_back({{midX + scale * c.center.x, midY + scale * c.center.y}, scale * c.radius});
    }
    return result;
}

}  // namespace korvane::Bubbles
