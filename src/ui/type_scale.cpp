/*
 * Maps text styles and reference sizes to the desktop's base font. Every size is reference points
 * over 13 times the base size, so the interface scales with the desktop font. scale() and pixels()
 * turn reference lengths into pixels from the base font's pixel size, and figures() searches for a
 * font whose digits have equal widths.
 */
#include "ui/type_scale.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace korvane::TypeScale {

namespace {

constexpr double bodySize = 13;

}  // namespace

double referenceSize(TextStyle style) {
    switch (style) {
        case TextStyle::largeTitle:
            return 26;
        case TextStyle::title:
            return 22;
        case TextStyle::title2:
            return 17;
        case TextStyle::title3:
            return 15;
        case TextStyle::headline:
        case TextStyle::body:
            return 13;
        case TextStyle::callout:
            return 12;
        case TextStyle::subheadline:
            return 11;
        case TextStyle::footnote:
        case TextStyle::caption:
        case TextStyle::caption2:
            return 10;
    }
    // Reached only by a value outside the enum; it falls back to body size.
    return bodySize;
}

QFont font(TextStyle style) {
    return font(style, style == TextStyle::headline ? QFont::DemiBold : QFont::Normal);
}

QFont font(TextStyle style, QFont::Weight weight) {
    return systemFont(referenceSize(style), weight);
}

QFont systemFont(double referencePoints, QFont::Weight weight) {
    QFont base = QGuiApplication::font();
    // A font set in pixels reports pointSizeF() as -1, so 10 points stands in as the base.
    const double baseSize = base.pointSizeF() > 0 ? base.pointSizeF() : 10.0;
    // A 10 pt base gives title (22) 10 × 22 / 13 ≈ 16.9 pt.
    base.setPointSizeF(baseSize * referencePoints / bodySize);
    base.setWeight(weight);
    return base;
}

double scale() {
    const QFontInfo info(QGuiApplication::font());
    // A 16 px base font gives 16 / 13 ≈ 1.23; an unknown pixel size gives 1.
    return info.pixelSize() > 0 ? info.pixelSize() / bodySize : 1.0;
}

int pixels(double referencePoints) {
    // At scale 1.23, 620 reference points round to 763 px.
    return static_cast<int>(std::lround(referencePoints * scale()));
}

int atLeastPixels(double referencePoints) {
    // At a 12 px base font (scale ≈ 0.92), pixels(10) is 9, so this returns 10; at larger scales
    // it is the same as pixels().
    return std::max(static_cast<int>(std::lround(referencePoints)), pixels(referencePoints));
}

bool hasEvenDigits(const QFont& font) {
    const QFontMetricsF metrics(font);
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char digit = '1'; digit <= '9'; ++digit) {
        // Each digit is compared with '0' within 0.01 px, so subpixel rounding does not count as
        // uneven.
        if (std::abs(metrics.horizontalAdvance(QLatin1Char(digit)) - zero) > 0.01) return false;
    }
    return true;
}

QFont figures(const QFont& font) {
    if (hasEvenDigits(font)) return font;
    // Common desktop sans families whose plain digits are tabular.
    static const char* const families[] = {"Noto Sans", "DejaVu Sans", "Liberation Sans", "Cantarell", "Ubuntu"};
    // Only installed families are tried, in the listed order; the first with even digits wins, at
    // the caller's size and weight.
    const QStringList installed = QFontDatabase::families();
    for (const char* family : families) {
        if (!installed.contains(QLatin1String(family))) continue;
        QFont candidate = font;
        candidate.setFamilies({QString::fromLatin1(family)});
        if (hasEvenDigits(candidate)) return candidate;
    }
    return font;
}

}  // namespace korvane::TypeScale
