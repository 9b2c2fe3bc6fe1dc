/*
 * Finds the segment under a point through the subclass's segmentAt and turns it into the clicked
 * item or the hover line. setSegments invalidates the picture only when the list actually changes.
 */
#include "spacemap/partition_chart.h"

#include "spacemap/space_text.h"

namespace korvane {

PartitionChart::PartitionChart(const std::string& home, QWidget* parent) : SpaceChart(parent), home_(home) {}

void PartitionChart::setSegments(const std::vector<PartitionSegment>& segments) {
    if (segments == segments_) return;
    segments_ = segments;
    invalidatePicture();
}

std::optional<FolderSize> PartitionChart::itemAt(const QPointF& point) {
    const auto hit = segmentAt(point);
    // A remainder yields no item, so clicks and double clicks on it do nothing.
    if (!hit || segments_[*hit].isRemainder) return std::nullopt;
    return segments_[*hit].item();
}

QString PartitionChart::hoverTextAt(const QPointF& point) {
    const auto hit = segmentAt(point);
    return hit ? QString::fromStdString(SpaceText::hover(segments_[*hit], home_)) : QString();
}

}  // namespace korvane
