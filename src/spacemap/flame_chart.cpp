#include "spacemap/flame_chart.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "cleanup/byte_format.h"
#include "spacemap/chart_colors_qt.h"
#include "ui/colors.h"
#include "ui/type_scale.h"

namespace korvane {

FlameChart::FlameChart(const std::string& home, QWidget* parent) : PartitionChart(home, parent) {
    setObjectName(QStringLiteral("flame"));
    setAccessibleName(tr("Flame chart"));
}

FlameGeometry FlameChart::geometry() const {
    return FlameGeometry::make(segments(), width(), height());
}

void FlameChart::paintPicture(QPainter& painter) {
    const FlameGeometry shape = geometry();
    const QFont font = TypeScale::font(TextStyle::caption2);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    for (const PartitionSegment& segment : segments()) {
        const ChartRect bar = shape.bar(segment);
        if (!FlameGeometry::isDrawn(bar)) continue;
        const QColor colour = segment.isRemainder ? ChartColors::remainder()
                                                  : ChartColors::item(segment.name, segment.isFolder, segment.depth);
        QColor fill = colour;
        fill.setAlphaF(0.9F);
        // Half a point off each side leaves a seam between neighbours.
        QPainterPath path;
        path.addRoundedRect(QRectF(bar.x + 0.5, bar.y, bar.width - 1, bar.height), 2, 2);
        painter.fillPath(path, fill);
        if (!FlameGeometry::hasLabel(bar)) continue;
        const double inset = shape.labelInset();
        const QRectF area(bar.x + 4, bar.y + inset, bar.width - 8, std::max(bar.height - 2 * inset, 0.0));
        const QString label = QString::fromStdString(segment.name) + QStringLiteral("  ") +
                              QString::fromStdString(ByteFormat::longText(segment.bytes));
        painter.setPen(Colors::readableText(colour));
        // The text is centred on the inset area; its own line height may exceed it.
        painter.drawText(QRectF(area.left(), area.center().y() - metrics.height() / 2, area.width(), metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(label, Qt::ElideRight, area.width()));
    }
}

std::optional<std::size_t> FlameChart::segmentAt(const QPointF& point) const {
    return geometry().hit(segments(), {point.x(), point.y()});
}

}  // namespace korvane
