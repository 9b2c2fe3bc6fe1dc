#pragma once

// The sunburst of the space map: the partition of the map folder as rings around a hole,
// ring 1 the folder's children, each item an arc as wide as its share; the hole names the
// folder and its size.

#include <QString>

#include <cstdint>
#include <string>

#include "spacemap/partition_chart.h"
#include "spacemap/sunburst_geometry.h"

namespace korvane {

class SunburstChart : public PartitionChart {
    Q_OBJECT
public:
    explicit SunburstChart(const std::string& home, QWidget* parent = nullptr);

    void setCenter(const QString& title, std::int64_t bytes);
    const QString& centerTitle() const { return centerTitle_; }
    SunburstGeometry geometry() const;

protected:
    void paintPicture(QPainter& painter) override;
    void paintOverlay(QPainter& painter) override;
    std::optional<std::size_t> segmentAt(const QPointF& point) const override;

private:
    QString centerTitle_;
    std::int64_t centerBytes_ = 0;
};

}  // namespace korvane
