#pragma once

// The bubbles the bubble chart draws: the items packed and fitted into the chart, and
// inside each folder bubble of more than 40 points its 14 largest children as small
// discs in the bubble's upper part (the lower part keeps the label). Drawing order is
// each item's bubble followed by its children's.

#include <cstddef>
#include <optional>
#include <vector>

#include "index/folder_size.h"
#include "spacemap/bubble_packing.h"
#include "spacemap/children_lookup.h"

namespace korvane {

struct ChartBubble {
    FolderSize item;
    Bubbles::Circle circle;  // in chart points
    int depth = 1;           // 1 for an item, 2 for a child inside its folder
};

namespace BubblePicture {

constexpr std::size_t maxItems = 60;  // the page hands over no more
constexpr std::size_t maxChildren = 14;
constexpr double minRadius = 0.5;         // smaller bubbles are left out
constexpr double childrenMinRadius = 40;  // a folder bubble shows children above this
constexpr double labelMinRadius = 34;     // an item bubble is labelled above this
constexpr double itemGap = 3;
constexpr double childGap = 2;

// `childrenOf` empty: no index, so folders show no children.
std::vector<ChartBubble> layout(const std::vector<FolderSize>& items, ChartRect bounds,
                                const ChildrenLookup& childrenOf);
// The deepest bubble holding the point (distance ≤ radius), the first of equally deep.
std::optional<std::size_t> hit(const std::vector<ChartBubble>& bubbles, ChartPoint point);
// Where an item bubble's two-line label is centred.
ChartPoint labelCenter(const Bubbles::Circle& circle);

}  // namespace BubblePicture

}  // namespace korvane
