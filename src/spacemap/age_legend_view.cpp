#include "spacemap/age_legend_view.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "spacemap/age_color.h"
#include "spacemap/chart_colors_qt.h"
#include "ui/colors.h"
#include "ui/type_scale.h"

namespace korvane {

namespace {

constexpr double swatch = 10;
constexpr double swatchGap = 4;
constexpr double entryGap = 8;
constexpr double padding = 6;
constexpr double cornerRadius = 6;

QString labelOf(const AgeLegendRow& row) {
    return QString::fromUtf8(row.label.data(), static_cast<qsizetype>(row.label.size()));
}

}  // namespace

AgeLegendView::AgeLegendView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ageLegend"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QStringList labels;
    for (const AgeLegendRow& row : ageLegendRows()) labels << labelOf(row);
    setAccessibleName(labels.join(QStringLiteral(", ")));
    resize(sizeHint());
}

QSize AgeLegendView::sizeHint() const {
    const QFontMetricsF metrics(TypeScale::font(TextStyle::caption2));
    double width = 2 * padding;
    for (const AgeLegendRow& row : ageLegendRows())
        width += swatch + swatchGap + metrics.horizontalAdvance(labelOf(row));
    width += entryGap * static_cast<double>(ageLegendRows().size() - 1);
    const double height = std::max(swatch, metrics.height()) + 2 * padding;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

void AgeLegendView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ChartColors::paintLegendPanel(painter, QRectF(rect()), cornerRadius, palette());

    const QFont font = TypeScale::font(TextStyle::caption2);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    const Date now = Date::now();
    double x = padding;
    const double middle = height() / 2.0;
    for (const AgeLegendRow& row : ageLegendRows()) {
        QPainterPath box;
        box.addRoundedRect(QRectF(x, middle - swatch / 2, swatch, swatch), 2, 2);
        const AgeColor colour = ageLegendColor(row, now);
        painter.fillPath(box, Colors::fromRgb({colour.red, colour.green, colour.blue}));
        x += swatch + swatchGap;
        const QString label = labelOf(row);
        painter.setPen(Colors::primaryText(palette()));
        painter.drawText(QRectF(x, 0, metrics.horizontalAdvance(label) + 1, height()), Qt::AlignVCenter, label);
        x += metrics.horizontalAdvance(label) + entryGap;
    }
}

void AgeLegendView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) update();
    QWidget::changeEvent(event);
}

}  // namespace korvane
