#include "ui/prominent_button.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/colors.h"

namespace korvane {

ProminentButton::ProminentButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
}

QSize ProminentButton::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 24, std::max(metrics.height() + 10, 26)};
}

void ProminentButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Active, QPalette::Highlight);
    QColor fill = accent;
    QColor ink = Colors::readableText(accent);
    if (!isEnabled()) {
        const QColor window = palette().color(QPalette::Active, QPalette::Window);
        fill = Colors::surface(2, palette());
        ink = Colors::mix(palette().color(QPalette::Active, QPalette::WindowText), window, 0.55);
    } else if (isDown()) {
        fill = fill.darker(115);
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(shape, fill);
    if (hasFocus()) {
        painter.setPen(QPen(Colors::mix(accent, palette().color(QPalette::Window), 0.5), 2));
        painter.drawPath(shape);
    }
    painter.setPen(ink);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace korvane
