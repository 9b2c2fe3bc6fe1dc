#include "system/meter_view.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace korvane {

MeterView::MeterView(double fraction, Tone tone, QWidget* parent) : QWidget(parent), tone_(tone) {
    setObjectName(QStringLiteral("meter"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(thickness);
    setFraction(fraction);
}

void MeterView::setFraction(double fraction) {
    fraction_ = std::clamp(fraction, 0.0, 1.0);
    update();
}

void MeterView::setTone(Tone tone) {
    tone_ = tone;
    update();
}

QSize MeterView::sizeHint() const {
    return {120, thickness};
}

void MeterView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = height() / 2.0;
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(track, Colors::surface(2, palette()));
    if (fraction_ <= 0) return;
    painter.setClipPath(track);
    QPainterPath fill;
    fill.addRoundedRect(QRectF(0, 0, width() * fraction_, height()), radius, radius);
    painter.fillPath(fill, Colors::of(tone_, palette()));
}

void MeterView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) update();
}

}  // namespace korvane
