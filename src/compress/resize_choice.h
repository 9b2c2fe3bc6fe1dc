#pragma once

// The resize choices the Compress page offers for pictures; the same choice also sets how
// large the frames of a GIF may be.

#include <array>
#include <optional>
#include <string_view>

#include "compress/image_compressor.h"

namespace korvane {

enum class ResizeChoice { original, p4K, p1080, p720, half, quarter, custom };

inline constexpr std::array<ResizeChoice, 7> allResizeChoices = {
    ResizeChoice::original, ResizeChoice::p4K,     ResizeChoice::p1080, ResizeChoice::p720,
    ResizeChoice::half,     ResizeChoice::quarter, ResizeChoice::custom};

// "Original size", "4K", "1080p", "720p", "50%", "25%", "Longest side…".
std::string_view rawValue(ResizeChoice choice);
std::optional<ResizeChoice> resizeChoiceFromRawValue(std::string_view text);

// The picture resize; `edge` is used by `custom` only.
ImageCompressor::Resize resize(ResizeChoice choice, int edge);

// The largest GIF frame side for the choice: 480 for the original size, 1280 for the
// fixed sizes, 640 and 320 for the halves and quarters, the custom edge up to 1280.
int gifMaxWidth(ResizeChoice choice, int customEdge);

}  // namespace korvane
