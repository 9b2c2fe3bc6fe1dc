#include "spacemap/bubble_picture.h"

#include <cmath>

namespace korvane::BubblePicture {

namespace {

std::vector<double> valuesOf(const std::vector<FolderSize>& items) {
    std::vector<double> values;
    values.reserve(items.size());
    for (const auto& item : items) values.push_back(static_cast<double>(item.bytes));
    return values;
}

}  // namespace

std::vector<ChartBubble> layout(const std::vector<FolderSize>& items, ChartRect bounds,
                                const ChildrenLookup& childrenOf) {
    const auto circles = Bubbles::fit(Bubbles::pack(valuesOf(items), itemGap), bounds);
    std::vector<ChartBubble> bubbles;
    for (std::size_t i = 0; i < items.size() && i < circles.size(); ++i) {
        const Bubbles::Circle& circle = circles[i];
        if (!(circle.radius > minRadius)) continue;
        bubbles.push_back({items[i], circle, 1});
        if (!items[i].isFolder || !(circle.radius > childrenMinRadius) || !childrenOf) continue;
        std::vector<FolderSize> children = childrenOf(items[i].url);
        if (children.size() > maxChildren) children.resize(maxChildren);
        const double r = circle.radius;
        const ChartRect square{circle.center.x - 0.62 * r, circle.center.y - 0.78 * r, 1.24 * r, 1.24 * r};
        const auto inner = Bubbles::fit(Bubbles::pack(valuesOf(children), childGap), square);
        for (std::size_t j = 0; j < children.size() && j < inner.size(); ++j) {
            if (inner[j].radius > minRadius) bubbles.push_back({children[j], inner[j], 2});
        }
    }
    return bubbles;
}

std::optional<std::size_t> hit(const std::vector<ChartBubble>& bubbles, ChartPoint point) {
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < bubbles.size(); ++i) {
        const auto& b = bubbles[i];
        const double distance = std::hypot(point.x - b.circle.center.x, point.y - b.circle.center.y);
        if (distance <= b.circle.radius && (!found || b.depth > bubbles[*found].depth)) found = i;
    }
    return found;
}

ChartPoint labelCenter(const Bubbles::Circle& circle) {
    return {circle.center.x, circle.center.y + 0.62 * circle.radius};
}

}  // namespace korvane::BubblePicture
