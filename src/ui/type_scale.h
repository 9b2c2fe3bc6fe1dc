#pragma once

// The interface's text styles as fonts of the desktop. Every size is a ratio to the
// desktop's base font (QApplication::font()), taken from the sizes the styles have next
// to a 13-point body text, so the whole interface grows and shrinks with the user's font
// setting and keeps its proportions:
//
//   style         size / body   weight
//   largeTitle    26 / 13       normal
//   title         22 / 13       normal
//   title2        17 / 13       normal
//   title3        15 / 13       normal
//   headline      13 / 13       semibold
//   body          13 / 13       normal   (the base font itself)
//   callout       12 / 13       normal
//   subheadline   11 / 13       normal
//   footnote      10 / 13       normal
//   caption       10 / 13       normal
//   caption2      10 / 13       normal
//
// A fixed "system font at N points" (a 40-point symbol, a badge's symbol) scales the
// same way: N / 13 of the base font. Digits of the bundled fonts (DejaVu, Noto, Cantarell)
// are already of equal width, so sizes in columns line up without a font feature.

#include <QFont>

namespace korvane {

enum class TextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    body,
    callout,
    subheadline,
    footnote,
    caption,
    caption2
};

namespace TypeScale {

// The size of a style next to a 13-point body text.
double referenceSize(TextStyle style);
// The base font, resized for the style and with its weight (unless `weight` is given).
QFont font(TextStyle style);
QFont font(TextStyle style, QFont::Weight weight);
// The base font at a size given next to a 13-point body text.
QFont systemFont(double referencePoints, QFont::Weight weight = QFont::Normal);
// Pixels per reference point of the base font at the current screen (1 at 13 px body).
double scale();
// A length given in points next to a 13-point body text, in pixels of the current base
// font: a width or a gap that must keep its room for the text as the desktop's font grows.
int pixels(double referencePoints);
// A symbol's or a box's side given in points: `pixels`, but never fewer pixels than
// points, since its drawing does not hold together any smaller; it grows with the
// desktop's font as the text beside it does.
int atLeastPixels(double referencePoints);

// For live figures (the stats strip, the tray's tool tip, the Activity tiles), whose
// width must not shift as they change: `font` itself when its ten digits are all as wide
// as each other, else the first installed sans family at the same size and weight whose
// digits are, else `font`.
QFont figures(const QFont& font);
// Whether the ten digits of a font all have the same advance.
bool hasEvenDigits(const QFont& font);

}  // namespace TypeScale

}  // namespace korvane
