#pragma once

// The size a picture gets when scaled to fit a box with its proportions kept, never
// enlarged. The box turns with the picture: a portrait video fits a 1920 × 1080 box as
// 1080 × 1920. Video encoders need even sides, so those are rounded down to even.

#include <algorithm>
#include <cmath>

namespace korvane {

struct FrameSize {
    int width = 0;
    int height = 0;
    bool operator==(const FrameSize&) const = default;
};

// A box of 0 × 0 keeps the size.
inline FrameSize fitFrame(int width, int height, int boxLong, int boxShort, bool even) {
    double scale = 1.0;
    if (boxLong > 0 && boxShort > 0 && width > 0 && height > 0) {
        int longSide = std::max(width, height);
        int shortSide = std::min(width, height);
        scale = std::min({1.0, static_cast<double>(boxLong) / longSide, static_cast<double>(boxShort) / shortSide});
    }
    int minimum = even ? 2 : 1;
    FrameSize size{std::max(minimum, static_cast<int>(std::lround(width * scale))),
                   std::max(minimum, static_cast<int>(std::lround(height * scale)))};
    if (even) {
        size.width &= ~1;
        size.height &= ~1;
    }
    return size;
}

}  // namespace korvane
