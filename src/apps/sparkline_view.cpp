/*
 * Draws the series as one antialiased line in the accent colour, recomputing its points from the
 * current size at each paint; setValues replaces the series and schedules a repaint.
 */
#include "apps/sparkline_view.h"

#include <QPainter>
#include <QPainterPath>

#include "apps/apps_text.h"
#include "ui/colors.h"

namespace korvane {

Sparkline::Sparkline(std::vector<double> values, QWidget* parent) : QWidget(parent), values_(std::move(values)) {
    setFixedSize(70, 18);
}

void Sparkline::setValues(std::vector<double> values) {
    values_ = std::move(values);
    update();
}

void Sparkline::paintEvent(QPaintEvent*) {
    const auto points = AppsText::sparklinePoints(values_, width(), height());
    // No points leaves the widget blank, since the path needs a first point.
    if (points.empty()) return;
    QPainterPath path(QPointF(points.front().first, points.front().second));
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i].first, points[i].second);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Colors::of(Tone::accent, palette()), 1.2));
    painter.drawPath(path);
}

}  // namespace korvane
