/*
 * Makes small RGBA previews of pictures and videos, and checks that a file decodes. Both public
 * functions start the media libraries and then branch on `isVideo`. Pictures go through libvips:
 * the file must first open under the compressor's pixel limit, then its thumbnail is converted to
 * 8-bit sRGB with alpha. Videos are decoded through an upright, scale and RGBA filter chain until
 * one frame comes out. A std::runtime_error becomes an empty result or false instead of reaching
 * the caller.
 */
#include "compress/media_preview.h"

#include <cstring>
#include <stdexcept>

#include "compress/filter_chain.h"
#include "compress/frame_size.h"
#include "compress/image_compressor.h"
#include "compress/media_libraries.h"
#include "compress/video_source.h"
#include "compress/vips_picture.h"

namespace korvane::MediaPreview {

namespace {

std::optional<RgbaPicture> pictureThumbnail(const std::string& path, int maxSide) {
    // The thumbnail is read separately, so the pixel limit is checked only on this probe.
    VipsPicture::Image probe = VipsPicture::open(path, ImageCompressor::maxPixels);
    if (!probe) return std::nullopt;
    VipsPicture::Image image = VipsPicture::thumbnail(path, maxSide);
    if (!image) return std::nullopt;
    ::VipsImage* step = nullptr;
    if (vips_colourspace(image.get(), &step, VIPS_INTERPRETATION_sRGB, nullptr) != 0) return std::nullopt;
    image.reset(step);
    if (vips_cast_uchar(image.get(), &step, nullptr) != 0) return std::nullopt;
    image.reset(step);
    // Three bands get a constant 255 band, an opaque alpha, so every result has four bytes a
    // pixel.
    if (vips_image_get_bands(image.get()) == 3) {
        if (vips_bandjoin_const1(image.get(), &step, 255, nullptr) != 0) return std::nullopt;
        image.reset(step);
    }
    // Any other band count, for example two, gives no picture rather than a wrong layout.
    if (vips_image_get_bands(image.get()) != 4) return std::nullopt;
    std::size_t size = 0;
    void* memory = vips_image_write_to_memory(image.get(), &size);
    if (!memory) return std::nullopt;
    RgbaPicture picture{vips_image_get_width(image.get()), vips_image_get_height(image.get()), {}};
    auto* bytes = static_cast<std::uint8_t*>(memory);
    picture.pixels.assign(bytes, bytes + size);
    // The buffer from libvips is freed here, after its bytes are copied into the vector.
    g_free(memory);
    return picture;
}

std::optional<RgbaPicture> videoThumbnail(const std::string& path, int maxSide) {
    VideoSource input(path);
    FrameSize size = fitFrame(input.displayWidth(), input.displayHeight(), maxSide, maxSide, false);
    std::string chain = input.uprightFilters();
    chain += (chain.empty() ? "" : ",") + std::string("scale=") + std::to_string(size.width) + ":" +
             std::to_string(size.height) + ",format=rgba";
    FilterChain filter = FilterChain::video(input.decoder(), input.stream()->time_base, chain);
    std::optional<RgbaPicture> picture;
    Ffmpeg::Frame out = Ffmpeg::newFrame();
    auto take = [&]() {
        if (!filter.pull(out.get())) return false;
        RgbaPicture result{out->width, out->height, {}};
        // Rows are packed tightly, `width` × 4 bytes each, while the frame's `linesize` may be
        // longer. That is why the copy goes row by row.
        result.pixels.resize(static_cast<std::size_t>(out->width) * out->height * 4);
        for (int row = 0; row < out->height; ++row) {
            std::memcpy(result.pixels.data() + static_cast<std::size_t>(row) * out->width * 4,
                        out->data[0] + static_cast<std::ptrdiff_t>(row) * out->linesize[0],
                        static_cast<std::size_t>(out->width) * 4);
        }
        picture = std::move(result);
        return true;
    };
    input.decode(
        [&](AVFrame* frame) {
            filter.push(frame);
            // Returning false ends the decode as soon as the first picture has come out.
            return !take();
        },
        {});
    if (!picture) {
        // The filter may still hold frames when decoding ends, so it is flushed and pulled once
        // more.
        filter.push(nullptr);
        take();
    }
    return picture;
}

}  // namespace

std::optional<RgbaPicture> thumbnail(const std::string& path, bool isVideo, int maxSide) {
    MediaLibraries::start();
    try {
        return isVideo ? videoThumbnail(path, maxSide) : pictureThumbnail(path, maxSide);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

bool decodes(const std::string& path, bool isVideo) {
    MediaLibraries::start();
    if (!isVideo) return VipsPicture::decodes(path, ImageCompressor::maxPixels);
    try {
        VideoSource input(path);
        long long frames = 0;
        input.decode(
            [&](AVFrame*) {
                ++frames;
                return true;
            },
            {});
        // A file counts as decoding only when at least one frame came out.
        return frames > 0;
    } catch (const std::runtime_error&) {
        return false;
    }
}

}  // namespace korvane::MediaPreview
