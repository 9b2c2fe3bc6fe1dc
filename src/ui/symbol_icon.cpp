/*
 * Paints one symbol centred in a fixed square whose side is the reference size times the type
 * scale; the colour is the fixed colour when one is set, else the tone's colour from the palette,
 * and each setter only asks for a repaint, the pixmap being fetched anew in every paintEvent.
 */
#include "ui/symbol_icon.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

#include "ui/icons.h"
#include "ui/type_scale.h"

namespace korvane {

SymbolIcon::SymbolIcon(const QString& symbol, double referenceSize, Tone tone, QWidget* parent)
    : QWidget(parent), symbol_(symbol), referenceSize_(referenceSize), tone_(tone) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
}

void SymbolIcon::setSymbol(const QString& symbol) {
    symbol_ = symbol;
    update();
}

void SymbolIcon::setTone(Tone tone) {
    tone_ = tone;
    // An invalid colour clears the override, so the tone applies again.
    fixedColour_ = QColor();
    update();
}

void SymbolIcon::setFixedColor(const QColor& colour) {
    fixedColour_ = colour;
    update();
}

QColor SymbolIcon::colour() const {
    return fixedColour_.isValid() ? fixedColour_ : Colors::of(tone_, palette());
}

QSize SymbolIcon::sizeHint() const {
    return {pixels(), pixels()};
}

int SymbolIcon::pixels() const {
    // Rounded half away from zero and never below one pixel: 13 reference points at a scale of 1.5
    // give 19.5, drawn as 20 pixels.
    return std::max(1, static_cast<int>(std::lround(referenceSize_ * TypeScale::scale())));
}

void SymbolIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap image = Icons::pixmap(symbol_, pixels(), colour(), devicePixelRatioF());
    const QSizeF shown = image.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), image);
}

void SymbolIcon::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) setFixedSize(sizeHint());
    if (event->type() == QEvent::PaletteChange) update();
}

}  // namespace korvane
