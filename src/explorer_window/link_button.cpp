/*
 * Draws a flat push button as plain link text. The constructor sets the flat look and the hand
 * cursor, and a width policy that never grows past the hint. Both size hints fit the text exactly.
 * Painting picks the ink from the palette by the button's state.
 */
#include "explorer_window/link_button.h"

#include <QPainter>

#include "ui/colors.h"

namespace korvane {

LinkButton::LinkButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize LinkButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // A little room over the advance: rounding must never cut the last letter.
    return {metrics.horizontalAdvance(text()) + 4, metrics.height() + 2};
}

QSize LinkButton::minimumSizeHint() const {
    return sizeHint();
}

void LinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor ink = Colors::of(Tone::accent, palette());
    if (isDown()) ink = Colors::mix(ink, palette().color(QPalette::Window), 0.3);
    // This test runs last, so a disabled button takes the tertiary colour even while it is held
    // down.
    if (!isEnabled()) ink = Colors::tertiaryText(palette());
    painter.setPen(ink);
    painter.setFont(font());
    const QRect area = rect();
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

}  // namespace korvane
