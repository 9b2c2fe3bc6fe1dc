#include "ui/card.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/colors.h"

namespace korvane {

Card::Card(int padding, QWidget* parent) : QFrame(parent), body_(new QVBoxLayout(this)), padding_(padding) {
    body_->setContentsMargins(padding, padding, padding, padding);
    body_->setSpacing(0);
    body_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

Card::Card(QWidget* content, int padding, QWidget* parent) : Card(padding, parent) {
    body_->addWidget(content);
}

void Card::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 0.5-point border lies inside the shape: inset by half its width.
    const QRectF shape = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath path;
    path.addRoundedRect(shape, cornerRadius, cornerRadius);
    painter.fillPath(path, Colors::surface(1, palette()));
    QColor border = Colors::separator(palette());
    border.setAlphaF(border.alphaF() * 0.5f);
    // Half a point is thinner than a pixel at scale 1; twice the alpha on one pixel
    // looks the same without smearing the rounded corners.
    if (devicePixelRatioF() < 1.5) {
        border.setAlphaF(std::min(1.0f, border.alphaF() * 2));
        painter.setPen(QPen(border, 1.0));
        QPainterPath outline;
        outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
        painter.drawPath(outline);
    } else {
        painter.setPen(QPen(border, 0.5));
        painter.drawPath(path);
    }
}

}  // namespace korvane
