/*
 * A Card that paints a one-pixel rounded outline in its tone's colour, at a fixed opacity, over
 * the card's own painting. `setTone` stores the new tone and repaints.
 */
#include "popover/outlined_card.h"

#include <QPainter>
#include <QPainterPath>

namespace korvane {

OutlinedCard::OutlinedCard(QWidget* content, Tone tone, double opacity, int padding, QWidget* parent)
    : Card(padding, parent), tone_(tone), opacity_(opacity) {
    // Clears the body's alignment so the content fills the card's width.
    body()->setAlignment(Qt::Alignment());
    body()->addWidget(content);
}

void OutlinedCard::setTone(Tone tone) {
    tone_ = tone;
    update();
}

void OutlinedCard::paintEvent(QPaintEvent* event) {
    Card::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor outline = Colors::of(tone_, palette());
    outline.setAlphaF(static_cast<float>(opacity_));
    painter.setPen(QPen(outline, 1));
    QPainterPath shape;
    // The half-pixel inset centres the one-pixel pen on the edge pixels, so the line stays crisp
    // and inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.drawPath(shape);
}

}  // namespace korvane
