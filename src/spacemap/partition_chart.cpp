#include "spacemap/partition_chart.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include "spacemap/space_text.h"

namespace korvane {

PartitionChart::PartitionChart(const std::string& home, QWidget* parent) : QWidget(parent), home_(home) {
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PartitionChart::setSegments(const std::vector<PartitionSegment>& segments) {
    if (segments == segments_) return;
    segments_ = segments;
    pictureValid_ = false;
    update();
}

void PartitionChart::paintOverlay(QPainter&) const {}

void PartitionChart::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    if (!pictureValid_ || picture_.size() != size() * ratio) {
        picture_ = QPixmap(size() * ratio);
        picture_.setDevicePixelRatio(ratio);
        picture_.fill(Qt::transparent);
        QPainter painter(&picture_);
        painter.setRenderHint(QPainter::Antialiasing);
        paintSegments(painter);
        pictureValid_ = true;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture_);
    painter.setRenderHint(QPainter::Antialiasing);
    paintOverlay(painter);
}

void PartitionChart::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) {
        pictureValid_ = false;
        update();
    }
    QWidget::changeEvent(event);
}

void PartitionChart::setHoverText(const QString& text) {
    if (text == hoverText_) return;
    hoverText_ = text;
    emit hoverChanged(text);
}

std::optional<FolderSize> PartitionChart::itemAt(const QPointF& point) const {
    const auto hit = segmentAt(point);
    if (!hit || segments_[*hit].isRemainder) return std::nullopt;
    return segments_[*hit].item();
}

void PartitionChart::mouseMoveEvent(QMouseEvent* event) {
    const auto hit = segmentAt(event->position());
    setHoverText(hit ? QString::fromStdString(SpaceText::hover(segments_[*hit], home_)) : QString());
}

void PartitionChart::leaveEvent(QEvent* event) {
    setHoverText(QString());
    QWidget::leaveEvent(event);
}

void PartitionChart::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (const auto item = itemAt(event->position())) emit selectRequested(*item);
}

void PartitionChart::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (const auto item = itemAt(event->position())) emit openRequested(*item);
}

}  // namespace korvane
