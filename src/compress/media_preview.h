#pragma once

// What the job list needs to see of a file: a small upright picture of it (libvips'
// thumbnail for pictures, the first frame through FFmpeg for videos), and whether a
// finished copy decodes from its first pixel to its last before the original may go.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::MediaPreview {

// 8-bit RGBA rows, `width` × 4 bytes each, top to bottom.
struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// Fits a `maxSide` square; none when the file cannot be read.
std::optional<RgbaPicture> thumbnail(const std::string& path, bool isVideo, int maxSide);

// Pictures (GIFs too) decode in full with libvips; videos are demuxed to the end and must
// give at least one frame.
bool decodes(const std::string& path, bool isVideo);

}  // namespace korvane::MediaPreview
