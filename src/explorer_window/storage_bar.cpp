#include "explorer_window/storage_bar.h"

#include <QHelpEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>

#include "ui/colors.h"

namespace korvane {

namespace {

constexpr double spacing = 2;

}  // namespace

StorageBar::StorageBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("storageBar"));
    setFixedHeight(height);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StorageBar::setSegments(std::vector<Segment> segments, std::int64_t total) {
    segments_ = std::move(segments);
    total_ = std::max<std::int64_t>(total, 1);
    update();
}

std::vector<QRectF> StorageBar::segmentRects() const {
    std::vector<QRectF> rects;
    const double width = this->width();
    double x = 0;
    for (const Segment& segment : segments_) {
        const double w = width * static_cast<double>(segment.bytes) / static_cast<double>(total_);
        rects.emplace_back(x, 0, w, height);
        x += w + spacing;
    }
    rects.emplace_back(x, 0, std::max(0.0, width - x), height);
    return rects;
}

void StorageBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 7, 7);
    painter.setClipPath(clip);
    const QColor secondary = Colors::secondaryText(palette());
    const std::vector<QRectF> rects = segmentRects();
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        const Segment& segment = segments_[i];
        QColor colour = segment.colour.isValid() ? segment.colour : secondary;
        colour.setAlphaF(segment.opacity);
        if (segment.gradient && segment.colour.isValid()) {
            // One colour, lighter at the top: the desktop's plain gradient of a fill.
            QLinearGradient gradient(rects[i].topLeft(), rects[i].bottomLeft());
            gradient.setColorAt(0, Colors::mix(colour, Qt::white, 0.18));
            gradient.setColorAt(1, colour);
            painter.fillRect(rects[i], gradient);
        } else {
            painter.fillRect(rects[i], colour);
        }
    }
    QColor free = secondary;
    free.setAlphaF(0.12);
    painter.fillRect(rects.back(), free);
}

bool StorageBar::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const std::vector<QRectF> rects = segmentRects();
        for (std::size_t i = 0; i < segments_.size(); ++i) {
            if (rects[i].contains(help->pos()) && !segments_[i].tooltip.isEmpty()) {
                QToolTip::showText(help->globalPos(), segments_[i].tooltip, this);
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

}  // namespace korvane
