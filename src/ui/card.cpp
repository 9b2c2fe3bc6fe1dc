#include "ui/card.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>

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

QSize Card::sizeHint() const {
    QSize hint = QFrame::sizeHint();
    // The height is at most the hint (a card never stretches), so the hint follows the
    // width the card has been given.
    if (testAttribute(Qt::WA_WState_Visible) && hasHeightForWidth()) {
        hint.setHeight(std::max(hint.height(), heightForWidth(width())));
    }
    return hint;
}

void Card::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    if (event->oldSize().width() != event->size().width() && hasHeightForWidth()) updateGeometry();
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
