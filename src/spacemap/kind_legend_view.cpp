/*
 * Draws a single line of colour swatches with file-kind names, one entry per FileKind case in the
 * order allCases gives. sizeHint and paintEvent walk the same cases with the same swatch and gap
 * constants, so the painted row fits the width requested. Palette and font changes ask the layout
 * to measure again.
 */
#include "spacemap/kind_legend_view.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "explorer_window/file_kind_color.h"
#include "ui/colors.h"
#include "ui/type_scale.h"

namespace korvane {

namespace {

// These spacing constants are shared by sizeHint and paintEvent, so changing one changes both.
constexpr double swatch = 9;
constexpr double swatchGap = 3;
constexpr double entryGap = 10;

QString nameOf(FileKind kind) {
    const std::string_view raw = kind.rawValue();
    // The explicit length is needed because a string_view need not end in a terminator.
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

}  // namespace

KindLegendView::KindLegendView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("kindLegend"));
    // Pointer events pass through to whatever lies beneath the legend.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QStringList names;
    for (const FileKind kind : FileKind::allCases()) names << nameOf(kind);
    // The accessible name reads out every kind, since the swatches alone carry no text.
    setAccessibleName(names.join(QStringLiteral(", ")));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize KindLegendView::sizeHint() const {
    const QFontMetricsF metrics(TypeScale::font(TextStyle::caption2));
    double width = 0;
    for (const FileKind kind : FileKind::allCases())
        width += swatch + swatchGap + metrics.horizontalAdvance(nameOf(kind));
    // One gap separates each pair of entries. For example, 5 kinds leave 4 gaps.
    width += entryGap * static_cast<double>(FileKind::allCases().size() - 1);
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(std::max(swatch, metrics.height())))};
}

void KindLegendView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = TypeScale::font(TextStyle::caption2);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(Colors::primaryText(palette()));
    const double middle = height() / 2.0;
    double x = 0;
    for (const FileKind kind : FileKind::allCases()) {
        QPainterPath box;
        box.addRoundedRect(QRectF(x, middle - swatch / 2, swatch, swatch), 2, 2);
        painter.fillPath(box, fileKindColor(kind));
        x += swatch + swatchGap;
        const QString name = nameOf(kind);
        const double advance = metrics.horizontalAdvance(name);
        // The extra point matches no width in sizeHint but keeps the last glyph from being
        // clipped.
        painter.drawText(QRectF(x, 0, advance + 1, height()), Qt::AlignVCenter, name);
        x += advance + entryGap;
    }
}

void KindLegendView::changeEvent(QEvent* event) {
    // Font and palette changes can alter the text widths, so the layout is asked to call sizeHint
    // again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) updateGeometry();
    QWidget::changeEvent(event);
}

}  // namespace korvane
