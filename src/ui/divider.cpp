/*
 * Holds one dimension at one pixel and lets the other expand. Painting fills the whole rectangle
 * with the separator colour of its current palette, so the line follows the appearance.
 */
#include "ui/divider.h"

#include <QPainter>

#include "ui/colors.h"

namespace korvane {

Divider::Divider(Qt::Orientation orientation, QWidget* parent) : QWidget(parent), orientation_(orientation) {
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Colors::separator(palette()));
}

}  // namespace korvane
