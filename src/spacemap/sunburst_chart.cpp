/*
 * Draws a sunburst chart on a PartitionChart base. paintPicture fills one ring wedge per segment,
 * paintOverlay writes the folder title and byte size in the hole, and segmentAt maps a pointer
 * position to a segment index. Each of these builds a fresh SunburstGeometry from the current
 * segments and widget size, so drawing and hit testing agree on where the rings lie. setCenter
 * stores the hole's text and asks for a repaint only when the text or size changes.
 */
#include "spacemap/sunburst_chart.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <numbers>

#include "cleanup/byte_format.h"
#include "spacemap/chart_colors_qt.h"
#include "ui/colors.h"
#include "ui/type_scale.h"

namespace korvane {

namespace {

// Qt's arc functions take degrees, while SunburstGeometry::angle returns radians.
constexpr double degreesPerRadian = 180.0 / std::numbers::pi;

// The bounding square of a circle, which is the form QPainterPath arcs take.
QRectF circle(const QPointF& center, double radius) {
    return {center.x() - radius, center.y() - radius, 2 * radius, 2 * radius};
}

}  // namespace

SunburstChart::SunburstChart(const std::string& home, QWidget* parent) : PartitionChart(home, parent) {
    setObjectName(QStringLiteral("sunburst"));
    setAccessibleName(tr("Sunburst"));
}

void SunburstChart::setCenter(const QString& title, std::int64_t bytes) {
    // Unchanged values return early, so repeated calls with the same title and size do not
    // repaint.
    if (title == centerTitle_ && bytes == centerBytes_) return;
    centerTitle_ = title;
    centerBytes_ = bytes;
    update();
}

SunburstGeometry SunburstChart::geometry() const {
    return SunburstGeometry::make(segments(), width(), height());
}

void SunburstChart::paintPicture(QPainter& painter) {
    const SunburstGeometry shape = geometry();
    const QPointF center(shape.center.x, shape.center.y);
    // A white seam at 70% opacity and 0.7 wide is stroked around every wedge to split neighbours.
    const QPen seam(QColor(255, 255, 255, static_cast<int>(0.7 * 255)), 0.7);
    for (const PartitionSegment& segment : segments()) {
        // Empty or reversed spans have nothing to draw.
        if (segment.end <= segment.start) continue;
        const double inner = shape.innerRadius(segment.depth);
        const double outer = shape.outerRadius(segment.depth);
        // With the shorter side at 12 or less, radius is not positive, so every ring's outer edge
        // is at or below 0 and nothing is drawn.
        if (outer <= 0) continue;
        // Qt counts angles counter-clockwise from three o'clock; the chart's run clockwise.
        const double startDegrees = -SunburstGeometry::angle(segment.start) * degreesPerRadian;
        // Example: a segment from 0.25 to 0.5 starts at angle(0.25) = 0 rad, which is three
        // o'clock, and sweeps -90°, clockwise to six o'clock.
        const double sweepDegrees = -(segment.end - segment.start) * 360.0;
        QPainterPath path;
        // The path runs along the outer arc clockwise, then back along the inner arc; arcTo's
        // joining line and closeSubpath form the two radial edges.
        path.arcMoveTo(circle(center, outer), startDegrees);
        path.arcTo(circle(center, outer), startDegrees, sweepDegrees);
        path.arcTo(circle(center, inner), startDegrees + sweepDegrees, -sweepDegrees);
        path.closeSubpath();
        // Every remainder segment gets the same colour; other segments take their colour from
        // name, folder flag and depth.
        QColor fill = segment.isRemainder ? ChartColors::remainder()
                                          : ChartColors::item(segment.name, segment.isFolder, segment.depth);
        fill.setAlphaF(0.9F);
        painter.fillPath(path, fill);
        painter.strokePath(path, seam);
    }
}

void SunburstChart::paintOverlay(QPainter& painter) {
    // The folder's name and size in the hole, cut to fit inside it.
    const SunburstGeometry shape = geometry();
    // labelWidth is 1.7 × hole, which is 0 or less when the chart is too small to have a hole.
    const double labelWidth = shape.labelWidth();
    if (labelWidth <= 0) return;
    const QFont titleFont = TypeScale::font(TextStyle::callout, QFont::Bold);
    const QFont sizeFont = TypeScale::font(TextStyle::caption);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF sizeMetrics(sizeFont);
    // The title line, a 2-point gap and the size line are centred together on the chart's centre.
    const double top = shape.center.y - (titleMetrics.height() + 2 + sizeMetrics.height()) / 2;
    const QRectF titleRect(shape.center.x - labelWidth / 2, top, labelWidth, titleMetrics.height());
    painter.setFont(titleFont);
    painter.setPen(Colors::primaryText(palette()));
    painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignTop,
                     titleMetrics.elidedText(centerTitle_, Qt::ElideRight, labelWidth));
    painter.setFont(sizeFont);
    painter.setPen(Colors::secondaryText(palette()));
    painter.drawText(
        QRectF(titleRect.left(), titleRect.bottom() + 2, labelWidth, sizeMetrics.height()),
        Qt::AlignHCenter | Qt::AlignTop,
        sizeMetrics.elidedText(QString::fromStdString(ByteFormat::longText(centerBytes_)), Qt::ElideRight, labelWidth));
}

// The same geometry as painting, so a click lands on the wedge drawn under it.
std::optional<std::size_t> SunburstChart::segmentAt(const QPointF& point) const {
    return geometry().hit(segments(), {point.x(), point.y()});
}

}  // namespace korvane
