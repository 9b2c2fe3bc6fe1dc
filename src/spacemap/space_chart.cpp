/*
 * Implements the caching and pointer handling that every space map chart shares. A paint first
 * makes sure the layout fits the current size. It then redraws the kept pixmap only if that pixmap
 * was dropped or its device-pixel size no longer matches, and draws the overlay straight onto the
 * widget. Pointer events pass through the subclass's itemAt and hoverTextAt and come out as
 * signals, and a hover line is sent only when it differs from the last one sent.
 */
#include "spacemap/space_chart.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace korvane {

SpaceChart::SpaceChart(QWidget* parent) : QWidget(parent) {
    // Tracking makes mouseMoveEvent arrive without a button held, which is what feeds the hover
    // line.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void SpaceChart::paintOverlay(QPainter&) {}

void SpaceChart::pointerMoved(const std::optional<QPointF>&) {}

void SpaceChart::layOut() {}

void SpaceChart::invalidateLayout() {
    layoutValid_ = false;
    invalidatePicture();
}

void SpaceChart::ensureLayout() {
    if (layoutValid_ && layoutSize_ == size()) return;
    layOut();
    layoutValid_ = true;
    layoutSize_ = size();
    ++layoutCount_;
    // Passing false schedules no extra paint: when this runs inside paintEvent, the picture is
    // redrawn in the same paint right after.
    invalidatePicture(false);
}

void SpaceChart::invalidatePicture(bool repaint) {
    pictureValid_ = false;
    if (repaint) update();
}

void SpaceChart::paintEvent(QPaintEvent*) {
    ensureLayout();
    const qreal ratio = devicePixelRatioF();
    // The size is compared in device pixels, so moving to a screen with another pixel ratio
    // redraws the picture even when the logical size stayed the same.
    if (!pictureValid_ || picture_.size() != size() * ratio) {
        picture_ = QPixmap(size() * ratio);
        picture_.setDevicePixelRatio(ratio);
        picture_.fill(Qt::transparent);
        QPainter painter(&picture_);
        painter.setRenderHint(QPainter::Antialiasing);
        paintPicture(painter);
        pictureValid_ = true;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture_);
    painter.setRenderHint(QPainter::Antialiasing);
    paintOverlay(painter);
}

void SpaceChart::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) invalidatePicture();
    QWidget::changeEvent(event);
}

void SpaceChart::forgetHover() {
    // Clearing without emitting lets the next report of the same text pass the equality check in
    // setHoverText and be emitted again.
    hoverText_.clear();
}

void SpaceChart::setHoverText(const QString& text) {
    if (text == hoverText_) return;
    hoverText_ = text;
    emit hoverChanged(text);
}

void SpaceChart::mouseMoveEvent(QMouseEvent* event) {
    pointerMoved(event->position());
    setHoverText(hoverTextAt(event->position()));
}

void SpaceChart::leaveEvent(QEvent* event) {
    pointerMoved(std::nullopt);
    setHoverText(QString());
    QWidget::leaveEvent(event);
}

void SpaceChart::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (const auto item = itemAt(event->position())) emit selectRequested(*item);
}

void SpaceChart::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (const auto item = itemAt(event->position())) emit openRequested(*item);
}

void SpaceChart::contextMenuEvent(QContextMenuEvent* event) {
    if (const auto item = itemAt(event->pos())) emit menuRequested(*item, event->globalPos());
}

}  // namespace korvane
