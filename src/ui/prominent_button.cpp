/*
 * Paints a rounded button filled with the palette's highlight colour, in an ink chosen to read on
 * it. It sizes itself from its font and optional icon, and centres the icon and text as one group.
 * sizeHint and paintEvent share the symbol spacing, so the measured width matches what is drawn.
 */
#include "ui/prominent_button.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/colors.h"
#include "ui/icons.h"
#include "ui/kit_style.h"

namespace korvane {

ProminentButton::ProminentButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    KitStyle::setFocusRingRadius(this, 6);
}

namespace {

constexpr int symbolSpacing = 6;  // between the symbol and the text

}  // namespace

QSize ProminentButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // There are 12 pixels of padding on each side, and the height is never under 26. For example,
    // text 60 wide in a 14-high font gives 84 × 26.
    int width = metrics.horizontalAdvance(text()) + 24;
    int height = std::max(metrics.height() + 10, 26);
    if (!icon().isNull()) {
        // The icon adds its width plus the gap, the same sum paintEvent centres.
        width += iconSize().width() + symbolSpacing;
        height = std::max(height, iconSize().height() + 10);
    }
    return {width, height};
}

void ProminentButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Active, QPalette::Highlight);
    QColor fill = accent;
    QColor ink = Colors::readableText(accent);
    // The disabled case is checked first, so a disabled button never shows the pressed shade. Its
    // text is the window text mixed 55 % toward the window colour.
    if (!isEnabled()) {
        const QColor window = palette().color(QPalette::Active, QPalette::Window);
        fill = Colors::surface(2, palette());
        ink = Colors::mix(palette().color(QPalette::Active, QPalette::WindowText), window, 0.55);
    } else if (isDown()) {
        fill = fill.darker(115);
    }
    QPainterPath shape;
    // The half-pixel inset keeps the antialiased edge of the outline inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(shape, fill);
    painter.setPen(ink);
    if (icon().isNull()) {
        painter.drawText(rect(), Qt::AlignCenter, text());
        return;
    }
    // The symbol before the text, the pair centred, both in the ink that reads on the fill.
    const QSize symbolSize = iconSize();
    // The pixmap is taken at the screen's pixel ratio so it stays sharp, then tinted with the same
    // ink as the text.
    const QPixmap symbol = Icons::tinted(icon().pixmap(symbolSize, devicePixelRatioF()), ink);
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // Without text the gap is dropped too, so a lone symbol sits centred. For example, a 16-wide
    // symbol with text 50 wide gives 72; in a button 120 wide, left is 24.
    const int contentWidth = symbolSize.width() + (text().isEmpty() ? 0 : symbolSpacing + textWidth);
    const int left = (width() - contentWidth) / 2;
    // The icon may hand back a smaller pixmap than asked for, so it is centred within the symbol's
    // slot.
    const QSizeF shown = symbol.deviceIndependentSize();
    painter.drawPixmap(QPointF(left + (symbolSize.width() - shown.width()) / 2, (height() - shown.height()) / 2),
                       symbol);
    const QRect textArea(left + symbolSize.width() + symbolSpacing, 0, textWidth, height());
    painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace korvane
