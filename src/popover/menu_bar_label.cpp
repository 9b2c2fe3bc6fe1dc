/*
 * Draws the tray icon's picture: a rounded square filled with a colour chosen by the disk level,
 * with the free-space figure inside. `lines` splits the short free-space text into a number line
 * and a unit line. `badgeColour` picks the fill from the light palette. `image` fits each line
 * with `fitting`, which shrinks a bold application font until the text fits, and paints it in a
 * text colour readable on the fill. `icon` collects images at several fixed sizes, plus the
 * requested size and scale, into one QIcon.
 */
#include "popover/menu_bar_label.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "cleanup/byte_format.h"
#include "ui/appearance.h"
#include "ui/colors.h"

namespace korvane::MenuBarLabel {

QStringList lines(const MenuBarFigures& figures) {
    // With no disk status yet, the badge shows a single dash.
    if (!figures.status) return {QStringLiteral("–")};
    const QString free = QString::fromStdString(ByteFormat::shortText(figures.status->free));
    // Only the first space splits the text, so "120 GB" becomes "120" over "GB". Text without a
    // space stays on one line.
    const qsizetype space = free.indexOf(QLatin1Char(' '));
    if (space < 0) return {free};
    return {free.left(space), free.mid(space + 1)};
}

QColor badgeColour(DiskLevel level) {
    // The light appearance's status colours are the deeper ones, so white text stays
    // readable on them and the badge stands out from a pale or a dark panel.
    const QPalette light = Appearance::palette(false);
    switch (level) {
        case DiskLevel::ok:
            return Colors::of(Tone::accent, light);
        case DiskLevel::warning:
            return Colors::warning(light);
        case DiskLevel::critical:
            return Colors::danger(light);
    }
    // Reached only for a value outside the three listed levels; it falls back to the accent
    // colour.
    return Colors::of(Tone::accent, light);
}

namespace {

// The largest bold font whose `text` fits `width` × `height` pixels.
QFont fitting(const QString& text, double width, double height) {
    QFont font = QGuiApplication::font();
    font.setBold(true);
    font.setStyleStrategy(QFont::PreferAntialias);
    // The search starts with the pixel size equal to the whole height and steps down by half a
    // pixel. setPixelSize truncates, so 11.5 and 11 both try 11. The smallest size tried is 4, and
    // it is kept even if the text still does not fit. When `height` is 4 or less, the loop never
    // runs and the application font's size stays.
    double size = height;
    while (size > 4) {
        font.setPixelSize(static_cast<int>(size));
        const QFontMetricsF metrics(font);
        // Only the cap height is tested against the height, so descenders may reach below the box.
        if (metrics.horizontalAdvance(text) <= width && metrics.capHeight() <= height) break;
        size -= 0.5;
    }
    return font;
}

}  // namespace

QImage image(const MenuBarFigures& figures, int side, qreal devicePixelRatio) {
    // Rounds to the nearest device pixel and never goes below 1. For example, side 22 at ratio 1.5
    // gives 33.5, which truncates to 33.
    const int pixels = std::max(1, static_cast<int>(side * devicePixelRatio + 0.5));
    QImage picture(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double s = pixels;
    const QColor badge = badgeColour(figures.level);
    QPainterPath shape;
    // The half-pixel inset keeps the antialiased edge inside the image. The corner radius is 22%
    // of the side.
    shape.addRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s * 0.22, s * 0.22);
    painter.fillPath(shape, badge);
    painter.setPen(Colors::readableText(badge));

    const QStringList text = lines(figures);
    const double inset = s * 0.08;
    const double width = s - 2 * inset;
    if (text.size() == 1) {
        // A single line may use a cap height up to half the side and is centred in the whole
        // square.
        painter.setFont(fitting(text.front(), width, s * 0.5));
        painter.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, text.front());
    } else {
        // Both lines at the size the number fits, the unit a little smaller below it.
        const QFont number = fitting(text[0], width, s * 0.42);
        QFont unit = fitting(text[1], width, s * 0.30);
        // Caps the unit at the number's pixel size, so the unit is never the larger of the two.
        unit.setPixelSize(std::min(unit.pixelSize(), number.pixelSize()));
        const QFontMetricsF top(number);
        const QFontMetricsF bottom(unit);
        const double gap = s * 0.08;
        // The two lines form one block (number cap height, gap, unit cap height), and the block is
        // centred vertically. Each baseline sits one cap height below the top of its line.
        const double total = top.capHeight() + gap + bottom.capHeight();
        const double firstBaseline = (s - total) / 2 + top.capHeight();
        const double secondBaseline = firstBaseline + gap + bottom.capHeight();
        painter.setFont(number);
        // Each line is centred horizontally using its own measured advance.
        painter.drawText(QPointF((s - top.horizontalAdvance(text[0])) / 2, firstBaseline), text[0]);
        painter.setFont(unit);
        painter.drawText(QPointF((s - bottom.horizontalAdvance(text[1])) / 2, secondBaseline), text[1]);
    }
    painter.end();
    // The scale is set after painting, so the image reports `side` logical pixels to Qt.
    picture.setDevicePixelRatio(devicePixelRatio);
    return picture;
}

QIcon icon(const MenuBarFigures& figures, int side, qreal devicePixelRatio) {
    QIcon icon;
    // Fixed tray sizes at scale 1, so a tray can pick the closest one.
    for (const int size : {16, 22, 24, 32, 48}) icon.addPixmap(QPixmap::fromImage(image(figures, size)));
    // 22 at scale 1 is already in the list above; any other side or scale gets one more pixmap.
    if (devicePixelRatio != 1.0 || side != 22) {
        icon.addPixmap(QPixmap::fromImage(image(figures, side, devicePixelRatio)));
    }
    return icon;
}

}  // namespace korvane::MenuBarLabel
