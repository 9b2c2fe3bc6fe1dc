/*
 * Converts between the RGB component struct and QColor, and picks from the light or dark tables by
 * checking whether the palette's window colour is dark. Every text tone is mixed from the
 * palette's own window and window-text colours, so it follows whatever palette the widget carries.
 */
#include "ui/colors.h"

#include <algorithm>

#include "ui/palette.h"

namespace korvane::Colors {

namespace {

const std::array<RGB, 3>& surfaces(const QPalette& palette) {
    return isDark(palette) ? Tones::darkSurfaces() : Tones::lightSurfaces();
}

}  // namespace

QColor fromRgb(const RGB& rgb) {
    return QColor::fromRgbF(static_cast<float>(rgb.r), static_cast<float>(rgb.g), static_cast<float>(rgb.b), 1.0f);
}

// An invalid colour reads as mid grey so the arithmetic always gets defined components; toRgb
// converts a colour held in another spec before its components are read.
RGB rgbOf(const QColor& colour) {
    if (!colour.isValid()) return {0.5, 0.5, 0.5};
    const QColor srgb = colour.toRgb();
    return {srgb.redF(), srgb.greenF(), srgb.blueF()};
}

QColor readableText(const QColor& colour) {
    return fromRgb(rgbOf(colour).readableText());
}

QColor mix(const QColor& colour, const QColor& other, double t) {
    return fromRgb(rgbOf(colour).mixed(rgbOf(other), t));
}

QList<QColor> hues() {
    QList<QColor> list;
    for (const RGB& hue : Tones::hues()) list.append(fromRgb(hue));
    return list;
}

QColor hue(int index) {
    const int count = static_cast<int>(Tones::hues().size());
    // The double modulo keeps negative indices in range: with 12 hues, -1 becomes 11 and 25
    // becomes 1.
    return fromRgb(Tones::hues()[static_cast<std::size_t>(((index % count) + count) % count)]);
}

QColor file() {
    return fromRgb(Tones::file());
}

QColor forName(const QString& name, int depth) {
    // Read as Unicode scalars, so a character outside the basic plane counts once rather than as
    // two UTF-16 halves.
    const QList<uint> scalars = name.toUcs4();
    std::u32string text;
    text.reserve(static_cast<std::size_t>(scalars.size()));
    for (const uint scalar : scalars) text.push_back(static_cast<char32_t>(scalar));
    return fromRgb(Palette::rgb(text, depth));
}

bool isDark(const QPalette& palette) {
    return rgbOf(palette.color(QPalette::Active, QPalette::Window)).luminance() < 0.18;
}

QColor status(Tones::Status which, const QPalette& palette) {
    return fromRgb(isDark(palette) ? Tones::dark(which) : Tones::light(which));
}

QColor success(const QPalette& palette) {
    return status(Tones::Status::success, palette);
}

QColor warning(const QPalette& palette) {
    return status(Tones::Status::warning, palette);
}

QColor danger(const QPalette& palette) {
    return status(Tones::Status::danger, palette);
}

QColor surface(int level, const QPalette& palette) {
    // Out-of-range levels clamp: -3 gives the window surface and 5 the control surface.
    return fromRgb(surfaces(palette)[static_cast<std::size_t>(std::clamp(level, 0, 2))]);
}

QColor secondaryText(const QPalette& palette) {
    return mix(palette.color(QPalette::Active, QPalette::WindowText), palette.color(QPalette::Active, QPalette::Window),
               0.3);
}

QColor tertiaryText(const QPalette& palette) {
    return mix(palette.color(QPalette::Active, QPalette::WindowText), palette.color(QPalette::Active, QPalette::Window),
               0.4);
}

// Mixes from the window toward the text, so opacity 1 gives the text colour itself and 0 gives the
// window colour.
QColor primaryText(const QPalette& palette, double opacity) {
    return mix(palette.color(QPalette::Active, QPalette::Window), palette.color(QPalette::Active, QPalette::WindowText),
               opacity);
}

QColor of(Tone tone, const QPalette& palette) {
    switch (tone) {
        case Tone::primary:
            return palette.color(QPalette::Active, QPalette::WindowText);
        case Tone::secondary:
            return secondaryText(palette);
        case Tone::tertiary:
            return tertiaryText(palette);
        case Tone::heading:
            return primaryText(palette, 0.75);
        case Tone::accent:
            return palette.color(QPalette::Active, QPalette::Link);
        case Tone::success:
            return success(palette);
        case Tone::warning:
            return warning(palette);
        case Tone::danger:
            return danger(palette);
    }
    // Reached only by a value outside the listed enumerators, which then reads as primary text.
    return palette.color(QPalette::Active, QPalette::WindowText);
}

QColor separator(const QPalette& palette) {
    QColor line = isDark(palette) ? QColor(255, 255, 255) : QColor(0, 0, 0);
    // A translucent black or white line, so it takes the tint of whatever surface lies beneath it.
    line.setAlphaF(isDark(palette) ? 0.16f : 0.14f);
    return line;
}

QColor controlEdge(const QPalette& palette) {
    return tertiaryText(palette);
}

QColor focusRing(const QPalette& palette) {
    return of(Tone::accent, palette);
}

}  // namespace korvane::Colors
