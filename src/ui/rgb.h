#pragma once

// A colour as three sRGB fractions, and the small arithmetic every page and chart shares:
// WCAG 2 relative luminance and contrast, the readable text colour on a fill, mixing, and
// the darker shade a nested item gets. Plain C++ so chart geometry and tests can use it
// without a display; colors.h turns it into QColor.

#include <cstdint>

namespace korvane {

struct RGB {
    double r = 0;  // 0 … 1, sRGB
    double g = 0;
    double b = 0;

    // 0xRRGGBB; bits 24 to 31 are ignored.
    static RGB fromHex(std::uint32_t hex);

    static const RGB white;
    static const RGB ink;  // #1C1C1E, the near-black text colour

    bool operator==(const RGB&) const = default;

    // WCAG 2 relative luminance, 0 … 1.
    double luminance() const;
    // WCAG 2 contrast ratio with another colour, 1 … 21, symmetric.
    double contrast(const RGB& other) const;
    // Moved toward `other` by `t`, clamped to 0 … 1 (0 keeps this colour, 1 gives `other`).
    RGB mixed(const RGB& other, double t) const;
    // The shade of a nested item: depth 2 is 90 % of each component, 3 is 80 %, 4 and
    // deeper 70 %; depth 1 and below leave the colour as it is.
    RGB deeper(int depth) const;
    // white or ink, whichever contrasts more with this colour; a tie goes to white.
    RGB readableText() const;
};

}  // namespace korvane
