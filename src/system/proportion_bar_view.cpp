/*
 * Draws the System Data strip and its hover tips. setParts stores the parts and schedules a
 * repaint. Painting and toolTipAt both compute the segments again from the current parts and the
 * widget's current width, so a tip always names the segment drawn under the pointer.
 */
#include "system/proportion_bar_view.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>

#include "cleanup/byte_format.h"
#include "ui/colors.h"
#include "ui/plain_tool_tip.h"

namespace korvane {

ProportionBarView::ProportionBarView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("proportionBar"));
    // The widget is the strip plus padding above and below: 18 + 2 × 4 = 26 points tall.
    setFixedHeight(stripHeight + 2 * verticalPadding);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProportionBarView::setParts(std::vector<Part> parts) {
    parts_ = std::move(parts);
    update();
}

std::vector<ProportionBarView::Segment> ProportionBarView::segments(const std::vector<Part>& parts, double width) {
    std::int64_t total = 0;
    for (const Part& part : parts) total += part.bytes;
    // A total of 0 (no parts, or only empty ones) is divided as 1, so every width comes out as 0
    // rather than NaN.
    const double divisor = static_cast<double>(std::max<std::int64_t>(total, 1));
    std::vector<Segment> placed;
    placed.reserve(parts.size());
    double x = 0;
    for (const Part& part : parts) {
        // Width first multiplied, then divided, so tiny parts keep their sliver.
        const double share = width * static_cast<double>(part.bytes) / divisor;
        placed.push_back({x, share});
        // For a 100-point strip with parts of 3 and 1 bytes, the first segment is 75 wide at 0 and
        // the second 25 wide at 76. The strip ends at 101, and the clip hides the last point.
        x += share + 1;  // one point between segments; the strip clips what runs over
    }
    return placed;
}

QString ProportionBarView::toolTipAt(double x) const {
    const auto placed = segments(parts_, width());
    for (std::size_t i = 0; i < placed.size(); ++i) {
        // Each segment is half-open, so an x on a gap, or on a segment's right edge, matches no
        // part.
        if (x >= placed[i].x && x < placed[i].x + placed[i].width) {
            return parts_[i].name + QStringLiteral(": ") +
                   QString::fromStdString(ByteFormat::longText(parts_[i].bytes));
        }
    }
    return QString();
}

bool ProportionBarView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = toolTipAt(help->pos().x());
        if (tip.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), plainToolTip(tip), this);
        }
        // The tool-tip event is taken either way, so the base class never shows a tip of its own
        // over the strip.
        return true;
    }
    return QWidget::event(event);
}

void ProportionBarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF strip(0, verticalPadding, width(), stripHeight);
    QPainterPath clip;
    clip.addRoundedRect(strip, cornerRadius, cornerRadius);
    // Every fill below is clipped to the rounded strip. This rounds the outer ends and hides
    // whatever the gaps push past the right edge.
    painter.setClipPath(clip);
    const auto placed = segments(parts_, width());
    for (std::size_t i = 0; i < placed.size(); ++i) {
        // Segment i takes hue i, the same hue the page gives row i's dot.
        painter.fillRect(QRectF(placed[i].x, strip.top(), placed[i].width, strip.height()),
                         Colors::hue(static_cast<int>(i)));
    }
}

}  // namespace korvane
