/*
 * Draws the series held by setSeries, scaled by ChartLines against the ceiling from setCeiling.
 * Each setter asks for a repaint, and so does a palette change, so that tone colours follow the
 * appearance.
 */
#include "system/line_chart_view.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "system/chart_lines.h"
#include "ui/type_scale.h"

namespace korvane {

namespace {

// The spans view the series' own vectors and stay valid only while those vectors are unchanged, so
// they are built afresh for each use.
std::vector<std::span<const double>> valuesOf(const std::vector<LineChartView::Series>& series) {
    std::vector<std::span<const double>> spans;
    spans.reserve(series.size());
    for (const auto& one : series) spans.emplace_back(one.values);
    return spans;
}

}  // namespace

LineChartView::LineChartView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("lineChart"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString LineChartView::collectingText() {
    return QStringLiteral("Collecting…");
}

void LineChartView::setSeries(std::vector<Series> series) {
    series_ = std::move(series);
    update();
}

void LineChartView::setCeiling(std::optional<double> ceiling) {
    ceiling_ = ceiling;
    update();
}

bool LineChartView::isCollecting() const {
    return ChartLines::isCollecting(valuesOf(series_));
}

void LineChartView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto spans = valuesOf(series_);
    const double top = ChartLines::topValue(spans, ceiling_);
    const double w = width();
    const double h = height();
    for (const auto& one : series_) {
        const auto points = ChartLines::points(one.values, top, w, h);
        // A series with fewer than two values draws nothing.
        if (points.empty()) continue;
        // A valid fixed colour beats the tone, which is looked up in the current palette.
        const QColor colour = one.colour.isValid() ? one.colour : Colors::of(one.tone, palette());
        QPainterPath line;
        line.moveTo(points.front().x, points.front().y);
        for (std::size_t i = 1; i < points.size(); ++i) line.lineTo(points[i].x, points[i].y);
        QPainterPath area = line;
        // The area follows the line and then closes along the bottom edge, from the right corner
        // back to the left, because the points run from x 0 to the full width.
        area.lineTo(w, h);
        area.lineTo(0, h);
        area.closeSubpath();
        QLinearGradient fade(0, 0, 0, h);
        QColor strong = colour;
        // The fill fades from 35 % opacity at the top edge to 2 % at the bottom.
        strong.setAlphaF(0.35f);
        QColor faint = colour;
        faint.setAlphaF(0.02f);
        fade.setColorAt(0, strong);
        fade.setColorAt(1, faint);
        painter.fillPath(area, fade);
        painter.strokePath(line, QPen(colour, 1.5, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    }
    // The notice is drawn last, over any line already painted.
    if (isCollecting()) {
        painter.setFont(TypeScale::font(TextStyle::caption));
        painter.setPen(Colors::secondaryText(palette()));
        painter.drawText(rect(), Qt::AlignCenter, collectingText());
    }
}

void LineChartView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) update();
}

}  // namespace korvane
