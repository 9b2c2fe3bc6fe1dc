#pragma once

// What the sunburst and the flame chart share: both draw the partition of the map folder
// (its segments) and find the segment under a point their own way; hovering reports the
// segment's line ("Smaller items in …" for a remainder), and a click or a double click
// acts on an item, never on a "smaller items" remainder.

#include <optional>
#include <string>
#include <vector>

#include "spacemap/partition_segment.h"
#include "spacemap/space_chart.h"

namespace korvane {

class PartitionChart : public SpaceChart {
    Q_OBJECT
public:
    void setSegments(const std::vector<PartitionSegment>& segments);
    const std::vector<PartitionSegment>& segments() const { return segments_; }

protected:
    PartitionChart(const std::string& home, QWidget* parent);

    virtual std::optional<std::size_t> segmentAt(const QPointF& point) const = 0;

    std::optional<FolderSize> itemAt(const QPointF& point) override;
    QString hoverTextAt(const QPointF& point) override;

private:
    std::string home_;
    std::vector<PartitionSegment> segments_;
};

}  // namespace korvane
