/*
 * Draws twelve spokes around the centre of a fixed square whose side is TypeScale::atLeastPixels()
 * of the requested size. Each spoke fades by how many steps it trails the leading one. A timer
 * advances the leading spoke every 80 ms, and it runs only while the widget is shown.
 */
#include "ui/spinner.h"

#include <QPainter>

#include "ui/colors.h"
#include "ui/type_scale.h"

namespace korvane {

namespace {

constexpr int spokes = 12;

}  // namespace

Spinner::Spinner(int side, QWidget* parent) : QWidget(parent) {
    const int pixels = TypeScale::atLeastPixels(side);
    setFixedSize(pixels, pixels);
    setAccessibleName(tr("Busy"));
    timer_.setInterval(80);
    connect(&timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % spokes;
        update();
    });
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const double radius = std::min(width(), height()) / 2.0;
    QColor ink = Colors::secondaryText(palette());
    for (int spoke = 0; spoke < spokes; ++spoke) {
        // The spoke at step_ has age 0 and full opacity; at step 3, spoke 4 has age (3 - 4 + 12) %
        // 12 = 11 and alpha 0.25.
        const int age = (step_ - spoke + spokes) % spokes;
        ink.setAlphaF(static_cast<float>(1.0 - 0.75 * age / (spokes - 1)));
        // The pen is a fifth of the radius but never thinner than 1.5, and each spoke runs from
        // 45% to 90% of the radius.
        painter.setPen(QPen(ink, std::max(1.5, radius / 5), Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.9));
        painter.rotate(360.0 / spokes);
    }
}

void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Starting on show and stopping on hide means a hidden spinner does not keep repainting.
    timer_.start();
}

void Spinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_.stop();
}

}  // namespace korvane
