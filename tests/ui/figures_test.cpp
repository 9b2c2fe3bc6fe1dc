// Live figures keep their width as they change: the font they are drawn in has ten digits
// of one width, at the size and weight asked for.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>

#include "ui/type_scale.h"

namespace korvane::test {
namespace {

TEST(Figures, TheFontForFiguresHasEvenDigitsAndKeepsSizeAndWeight) {
    std::vector<QFont> fonts = {TypeScale::font(TextStyle::callout, QFont::DemiBold),
                                TypeScale::font(TextStyle::title2, QFont::DemiBold)};
    for (const QString& family : QFontDatabase::families()) {
        QFont font = TypeScale::font(TextStyle::body);
        font.setFamilies({family});
        fonts.push_back(font);
    }
    bool anyEven = false;
    for (const QFont& font : fonts) anyEven = anyEven || TypeScale::hasEvenDigits(font);
    if (!anyEven) GTEST_SKIP() << "no installed font has digits of one width";
    for (const QFont& font : fonts) {
        SCOPED_TRACE(font.family().toStdString());
        const QFont figures = TypeScale::figures(font);
        EXPECT_DOUBLE_EQ(figures.pointSizeF(), font.pointSizeF());
        EXPECT_EQ(figures.weight(), font.weight());
        if (TypeScale::hasEvenDigits(font)) {
            EXPECT_EQ(figures, font) << "an even font is kept as it is";
        }
    }
    // The popover's own figure font has even digits.
    EXPECT_TRUE(TypeScale::hasEvenDigits(TypeScale::figures(TypeScale::font(TextStyle::callout, QFont::DemiBold))));
}

}  // namespace
}  // namespace korvane::test
