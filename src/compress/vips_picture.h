#pragma once

// Small owners for libvips objects and the one way pictures are opened here: through a
// descriptor that is checked to be a regular file (a fifo named .jpg must not hang a
// worker), never through a file name (libvips reads "[...]" in a name as load options),
// failing on any decoding error (a truncated file is unreadable, not half grey) and with
// the pixel limit checked from the header, before any pixel is decoded.

#include <vips/vips.h>

#include <cstdint>
#include <memory>
#include <string>

namespace korvane::VipsPicture {

struct Unref {
    void operator()(void* object) const {
        if (object) g_object_unref(object);
    }
};
using Image = std::unique_ptr<::VipsImage, Unref>;

// The first picture of the file, decoded lazily and in order; null when the file is no
// picture libvips reads or would be refused by `refusal`, whose sentence then goes to
// `why` when given.
Image open(const std::string& path, long long maxPixels, std::string* why = nullptr);

// Why a picture whose header says this much may not be decoded, or empty: a frame above
// `maxPixels`, a frame that would take more memory than the largest 8-bit picture with
// alpha of that many pixels (deep colour, many bands; with the loader's own canvas of
// `canvasBytesPerPixel` counted in), or a large picture declared in far fewer bytes than
// any real encoder writes (a header lying about its size, which would have the decoder
// fill a huge canvas from nothing). Frames are decoded one after another, on one canvas,
// so their number does not add to the memory.
std::string refusal(long long width, long long frameHeight, long long bytesPerPixel, long long canvasBytesPerPixel,
                    long long fileBytes, long long maxPixels);

// The first picture made upright and scaled to fit a `longSide` square (never enlarged),
// decoded lazily; null when the file cannot be read.
Image thumbnail(const std::string& path, int longSide);

// True when every pixel of the file's first picture (all frames of an animation) decodes.
// An animation is held to the limits frame by frame and streamed, never as one picture.
bool decodes(const std::string& path, long long maxPixels);

}  // namespace korvane::VipsPicture
