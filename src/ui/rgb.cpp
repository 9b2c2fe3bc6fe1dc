/*
 * Implements RGB's WCAG arithmetic. Each component is linearised by the sRGB transfer curve and
 * weighted into a luminance. Two luminances give a contrast ratio, and the ratio decides between
 * white and ink for text.
 */
#include "ui/rgb.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

double linear(double component) {
    // Below the threshold the sRGB curve is a straight line; above it, a 2.4 power.
    return component <= 0.04045 ? component / 12.92 : std::pow((component + 0.055) / 1.055, 2.4);
}

double ratio(double first, double second) {
    // The ratio puts the larger luminance on top, so the order of the arguments does not matter.
    // White on black gives 1.05 / 0.05 = 21.
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

}  // namespace

const RGB RGB::white{1, 1, 1};
const RGB RGB::ink{28.0 / 255, 28.0 / 255, 30.0 / 255};

RGB RGB::fromHex(std::uint32_t hex) {
    return {static_cast<double>((hex >> 16) & 0xFF) / 255, static_cast<double>((hex >> 8) & 0xFF) / 255,
            static_cast<double>(hex & 0xFF) / 255};
}

double RGB::luminance() const {
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

double RGB::contrast(const RGB& other) const {
    return ratio(luminance(), other.luminance());
}

RGB RGB::mixed(const RGB& other, double t) const {
    const double f = std::clamp(t, 0.0, 1.0);
    return {r + (other.r - r) * f, g + (other.g - g) * f, b + (other.b - b) * f};
}

RGB RGB::deeper(int depth) const {
    // Depth 3 mixes 0.2 toward black, leaving 80 %. Depth 6 would ask for 0.5 and is capped at
    // 0.3.
    const double f = std::min(0.1 * std::max(depth - 1, 0), 0.3);
    return mixed(RGB{0, 0, 0}, f);
}

RGB RGB::readableText() const {
    // White's luminance is exactly 1, so its contrast needs no linearising.
    const double own = luminance();
    const double withWhite = ratio(own, 1.0);
    const double withInk = contrast(ink);
    return withInk <= withWhite ? white : ink;
}

}  // namespace korvane
