// Live figures keep their width as they change: the font they are drawn in has ten digits
// of one width, at the size and weight asked for.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cmath>

#include "ui/type_scale.h"

namespace korvane::test {
namespace {

// How far apart the widths of the same figure written with each digit lie, measured as
// a whole string the way a label lays it out ("0.00 GB" ... "9.99 GB").
double digitSpread(const QFont& font) {
    const QFontMetricsF metrics(font);
    double narrowest = 1e9;
    double widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit) {
        const QString figure = QStringLiteral("%1.%1%1 GB").arg(QLatin1Char(digit));
        const double width = metrics.horizontalAdvance(figure);
        narrowest = std::min(narrowest, width);
        widest = std::max(widest, width);
    }
    return widest - narrowest;
}

bool figuresHoldStill(const QFont& font) {
    return digitSpread(font) < 0.01;
}

std::vector<QFont> fontsToTry() {
    std::vector<QFont> fonts = {TypeScale::font(TextStyle::callout, QFont::DemiBold),
                                TypeScale::font(TextStyle::title2, QFont::DemiBold)};
    for (const QString& family : QFontDatabase::families()) {
        QFont font = TypeScale::font(TextStyle::body);
        font.setFamilies({family});
        fonts.push_back(font);
    }
    return fonts;
}

// Debian's desktops install DejaVu Sans, whose digits are one width: a font to turn to.
bool dejaVuInstalled() {
    QFont dejaVu = TypeScale::font(TextStyle::body);
    dejaVu.setFamilies({QStringLiteral("DejaVu Sans")});
    return QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")) && figuresHoldStill(dejaVu);
}

TEST(Figures, AFontWhoseFiguresShiftIsReplacedByOneWhoseFiguresHoldStill) {
    if (!dejaVuInstalled()) GTEST_SKIP() << "DejaVu Sans is not installed here";
    int shifting = 0;
    for (const QFont& font : fontsToTry()) {
        SCOPED_TRACE(font.family().toStdString());
        const QFont figures = TypeScale::figures(font);
        EXPECT_DOUBLE_EQ(figures.pointSizeF(), font.pointSizeF());
        EXPECT_EQ(figures.weight(), font.weight());
        EXPECT_EQ(figures.italic(), font.italic());
        EXPECT_TRUE(figuresHoldStill(figures))
            << "spread " << digitSpread(figures) << " in " << figures.family().toStdString();
        if (figuresHoldStill(font)) {
            EXPECT_EQ(figures.family(), font.family()) << "a font whose figures hold still is kept";
        } else {
            ++shifting;
        }
    }
    // The popover's own figure font holds still.
    EXPECT_TRUE(figuresHoldStill(TypeScale::figures(TypeScale::font(TextStyle::callout, QFont::DemiBold))));
    if (shifting == 0) GTEST_SKIP() << "no installed font has digits of different widths";
}

// The unit after a figure ends at the same pixel for "11.11" and "88.88", drawn.
int inkShift(const QFont& font) {
    const auto inkEnd = [&](const QString& figure) {
        QImage image(600, 80, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(10, 0, 580, 80), Qt::AlignLeft | Qt::AlignVCenter, figure + QStringLiteral(" GB"));
        painter.end();
        int right = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) < 160) right = std::max(right, x);
            }
        }
        return right;
    };
    return std::abs(inkEnd(QStringLiteral("11.11")) - inkEnd(QStringLiteral("88.88")));
}

// Drawn, not only measured: where a font's figures visibly shift, the figure font's do not.
TEST(Figures, DrawnFiguresStayInPlace) {
    if (!dejaVuInstalled()) GTEST_SKIP() << "DejaVu Sans is not installed here";
    int shifting = 0;
    for (const QFont& font : fontsToTry()) {
        if (inkShift(font) <= 1) continue;
        SCOPED_TRACE(font.family().toStdString());
        ++shifting;
        const QFont figures = TypeScale::figures(font);
        EXPECT_LE(inkShift(figures), 1) << figures.family().toStdString();
    }
    if (shifting == 0) GTEST_SKIP() << "no installed font draws figures of different widths";
}

}  // namespace
}  // namespace korvane::test
