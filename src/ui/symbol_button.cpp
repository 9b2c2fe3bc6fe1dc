/*
 * Draws one symbol as the icon of a borderless tool button in the palette's secondary text colour;
 * every change of symbol, size or palette ends in refresh, which rebuilds the icon at the current
 * icon size and device pixel ratio.
 */
#include "ui/symbol_button.h"

#include <QEvent>

#include "ui/colors.h"
#include "ui/icons.h"
#include "ui/type_scale.h"

namespace korvane {

SymbolButton::SymbolButton(const QString& symbol, int symbolSize, QWidget* parent)
    : QToolButton(parent), symbol_(symbol) {
    setAutoRaise(true);
    setSymbolPixels(TypeScale::atLeastPixels(symbolSize));
}

void SymbolButton::setSymbolPixels(int pixels) {
    setIconSize(QSize(pixels, pixels));
    // Four pixels of room on each side of the symbol: a 12-pixel symbol gives a 20 by 20 button.
    setFixedSize(pixels + 8, pixels + 8);
    refresh();
}

void SymbolButton::setSymbol(const QString& symbol) {
    symbol_ = symbol;
    refresh();
}

void SymbolButton::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) refresh();
}

void SymbolButton::refresh() {
    setIcon(QIcon(Icons::pixmap(symbol_, iconSize().width(), Colors::secondaryText(palette()), devicePixelRatioF())));
}

}  // namespace korvane
