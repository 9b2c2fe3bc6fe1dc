/*
 * Draws a flat QPushButton as nothing but its text, in a tone colour looked up from the palette at
 * each paint, sized to the text plus 4 px across and 2 px down.
 */
#include "popover/text_button.h"

#include <QPainter>

namespace korvane {

TextButton::TextButton(const QString& text, TextStyle style, Tone tone, QWidget* parent)
    : QPushButton(text, parent), tone_(tone) {
    setFont(TypeScale::font(style));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TextButton::setTone(Tone tone) {
    tone_ = tone;
    update();
}

void TextButton::setWeight(QFont::Weight weight) {
    QFont bold = font();
    bold.setWeight(weight);
    setFont(bold);
    updateGeometry();
}

QSize TextButton::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 4, metrics.height() + 2};
}

void TextButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor ink = Colors::of(tone_, palette());
    if (!isEnabled()) ink.setAlphaF(0.4f);
    // Disabled text keeps 40% opacity, and a held-down button blends its ink with the window
    // colour at weight 0.3, so both states show without a background.
    if (isDown()) ink = Colors::mix(ink, palette().color(QPalette::Window), 0.3);
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace korvane
