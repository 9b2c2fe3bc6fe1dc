#include "spacemap/chart_colors_qt.h"

#include <QPainterPath>

#include "explorer_window/file_kind_color.h"
#include "spacemap/age_color.h"
#include "ui/colors.h"
#include "ui/palette.h"

namespace korvane::ChartColors {

QColor item(const std::string& name, bool isFolder, int depth) {
    if (!isFolder) return Colors::file();
    return Colors::fromRgb(Palette::rgb(name, depth));
}

QColor kindOrUnknown(const std::optional<FileKind>& found) {
    if (!found) return QColor::fromRgbF(0.5F, 0.5F, 0.5F);
    return fileKindColor(*found);
}

QColor age(const std::optional<Date>& newestChange, Date now) {
    const AgeColor colour = ageColor(newestChange, now);
    return Colors::fromRgb({colour.red, colour.green, colour.blue});
}

QColor remainder() {
    return QColor::fromRgbF(0.75F, 0.75F, 0.75F);
}

void paintLegendPanel(QPainter& painter, const QRectF& area, double cornerRadius, const QPalette& palette) {
    QColor panel = Colors::surface(1, palette);
    panel.setAlphaF(0.92F);
    QPainterPath shape;
    shape.addRoundedRect(area.adjusted(0.25, 0.25, -0.25, -0.25), cornerRadius, cornerRadius);
    painter.fillPath(shape, panel);
    painter.setPen(QPen(Colors::separator(palette), 0.5));
    painter.drawPath(shape);
}

}  // namespace korvane::ChartColors
