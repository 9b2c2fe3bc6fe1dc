#pragma once

// The flame chart of the space map: the partition of the map folder unrolled into rows,
// the folder's children side by side at the top, their children below, each a bar as
// wide as its share; bars wider than 60 points carry their name and size.

#include <string>

#include "spacemap/flame_geometry.h"
#include "spacemap/partition_chart.h"

namespace korvane {

class FlameChart : public PartitionChart {
    Q_OBJECT
public:
    explicit FlameChart(const std::string& home, QWidget* parent = nullptr);

    FlameGeometry geometry() const;

protected:
    void paintPicture(QPainter& painter) override;
    std::optional<std::size_t> segmentAt(const QPointF& point) const override;
};

}  // namespace korvane
