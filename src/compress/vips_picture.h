#pragma once

// Small owners for libvips objects and the one way pictures are opened here: through a
// descriptor that is checked to be a regular file (a fifo named .jpg must not hang a
// worker), never through a file name (libvips reads "[...]" in a name as load options),
// failing on any decoding error (a truncated file is unreadable, not half grey) and with
// the pixel limit checked from the header, before any pixel is decoded.

#include <vips/vips.h>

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
// picture libvips reads or is larger than `maxPixels`.
Image open(const std::string& path, long long maxPixels);

// The first picture made upright and scaled to fit a `longSide` square (never enlarged),
// decoded lazily; null when the file cannot be read.
Image thumbnail(const std::string& path, int longSide);

// True when every pixel of the file's first picture (all frames of an animation) decodes.
bool decodes(const std::string& path, long long maxPixels);

}  // namespace korvane::VipsPicture
