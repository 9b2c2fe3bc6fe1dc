/*
 * Re-encodes one picture: it opens the source under the pixel cap, scales it to the resize's long
 * side or, for unscaled HEIC or AVIF output, turns its pixels upright, then encodes it. It encodes
 * once at the given quality, or searches quality and size for the largest encode at or under a
 * byte target. Every trial encode stays in a libvips buffer, and only the chosen one is written
 * through OutputFile. When no encode results, a fresh decode of the source decides between
 * unreadable and writeFailed. The format names, extensions and availability checks live here too.
 */
#include "compress/image_compressor.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cmath>

#include "compress/compression_error.h"
#include "compress/compression_naming.h"
#include "compress/media_libraries.h"
#include "compress/output_file.h"
#include "compress/vips_picture.h"

namespace korvane::ImageCompressor {

namespace {

// Quality bounds of the search: 0.02 becomes libvips Q 2, and 0.98 becomes Q 98.
constexpr double lowestQuality = 0.02;
constexpr double highestSearchQuality = 0.98;
// Eight halvings of the widest range, 0.02 to 0.98, leave a gap of 0.96 / 256 = 0.00375, finer
// than Q's step of 0.01.
constexpr int searchRounds = 8;
// A long side of 4000 shrinks by a fifth at most eight times: 3200, 2560, 2048, 1638, 1310, 1048,
// 838 and 670.
constexpr int maxShrinks = 8;
constexpr long long smallestShrinkingSide = 64;

// libvips' save buffers are freed with g_free, so Encoded's pointer uses this deleter.
struct GFree {
    void operator()(void* data) const { g_free(data); }
};

struct Encoded {
    std::unique_ptr<void, GFree> data;
    std::size_t size = 0;
};

// Non-zero only when a libvips operation with this nickname is built in.
bool hasOperation(const char* nickname) {
    return vips_type_find("VipsOperation", nickname) != 0;
}

// libvips takes qualities 1 to 100.
int vipsQuality(double quality) {
    // NaN or infinity becomes 1. Otherwise 0.7 becomes 70, 0.004 rounds to 0 and is raised to 1,
    // and 1.5 is capped at 100.
    if (!std::isfinite(quality)) return 1;
    return static_cast<int>(std::clamp(std::lround(quality * 100.0), 1L, 100L));
}

std::optional<Encoded> encode(::VipsImage* image, Format format, double quality) {
    void* buffer = nullptr;
    std::size_t length = 0;
    int q = vipsQuality(quality);
    int status = -1;
    switch (format) {
        case Format::jpeg:
            status = vips_jpegsave_buffer(image, &buffer, &length, "Q", q, nullptr);
            break;
        case Format::png:
            // PNG takes no Q, so quality does not change its result.
            status = vips_pngsave_buffer(image, &buffer, &length, nullptr);
            break;
        case Format::webp:
            status = vips_webpsave_buffer(image, &buffer, &length, "Q", q, nullptr);
            break;
        case Format::heic:
            status = vips_heifsave_buffer(image, &buffer, &length, "Q", q, "compression",
                                          VIPS_FOREIGN_HEIF_COMPRESSION_HEVC, nullptr);
            break;
        case Format::avif:
            status = vips_heifsave_buffer(image, &buffer, &length, "Q", q, "compression",
                                          VIPS_FOREIGN_HEIF_COMPRESSION_AV1, nullptr);
            break;
    }
    // A failed save may still have allocated a buffer. The libvips error is cleared so that it
    // does not show up in a later message, and the caller gets no result instead of an exception.
    if (status != 0 || !buffer) {
        g_free(buffer);
        vips_error_clear();
        return std::nullopt;
    }
    return Encoded{std::unique_ptr<void, GFree>(buffer), length};
}

// The picture the search encodes, decoded once into memory so that each trial encode
// costs only the encode.
VipsPicture::Image inMemory(VipsPicture::Image image) {
    // A null input or a failed copy both give null.
    if (!image) return nullptr;
    VipsPicture::Image copy(vips_image_copy_memory(image.get()));
    if (!copy) vips_error_clear();
    return copy;
}

// The highest quality at or below the options' whose encode fits the target, shrinking
// the picture by a fifth at a time when even the lowest quality does not fit.
std::optional<Encoded> search(const std::string& source, VipsPicture::Image picture, long long longSide,
                              const Options& options, std::int64_t target) {
    // A failed encode never fits.
    auto fits = [target](const std::optional<Encoded>& result) {
        return result && static_cast<std::int64_t>(result->size) <= target;
    };
    // The search starts at the requested quality but never above 0.98.
    double start = std::min(options.quality, highestSearchQuality);
    int shrinks = 0;
    for (;;) {
        if (!picture) return std::nullopt;
        std::optional<Encoded> first = encode(picture.get(), options.format, start);
        // If the starting quality already fits, nothing better exists at this size, so it is
        // returned.
        if (fits(first)) return first;
        double low = lowestQuality;
        double high = start;
        std::optional<Encoded> best;
        // Bisection: a fitting trial raises `low` and is kept as the best so far, and a too-large
        // one lowers `high`. For example, from 0.02 to 0.7 the first trial is 0.36. A failed
        // encode ends the rounds early.
        for (int round = 0; round < searchRounds; ++round) {
            double middle = (low + high) / 2;
            std::optional<Encoded> trial = encode(picture.get(), options.format, middle);
            if (!trial) break;
            if (fits(trial)) {
                best = std::move(trial);
                low = middle;
            } else {
                high = middle;
            }
        }
        if (best) return best;
        // The bisection never tries 0.02 itself, so that quality is tried here before the picture
        // shrinks.
        std::optional<Encoded> lowest = encode(picture.get(), options.format, lowestQuality);
        if (fits(lowest)) return lowest;
        // A picture already 64 pixels or less on its long side is not shrunk, so its
        // lowest-quality encode is returned even when too large.
        if (longSide <= smallestShrinkingSide) return lowest;
        ++shrinks;
        longSide = longSide * 4 / 5;
        // Each shrink makes a new thumbnail from the source file, not from the current picture,
        // and decodes it into memory for the next round's trials.
        picture = inMemory(VipsPicture::thumbnail(source, static_cast<int>(longSide)));
        // After the eighth shrink, the lowest-quality encode of that size is returned without
        // checking it against the target.
        if (shrinks == maxShrinks) return picture ? encode(picture.get(), options.format, lowestQuality) : std::nullopt;
    }
}

bool isHEIF(Format format) {
    return format == Format::heic || format == Format::avif;
}

int orientationOf(::VipsImage* image) {
    // A picture without an orientation tag counts as upright (1).
    int orientation = 1;
    if (vips_image_get_typeof(image, VIPS_META_ORIENTATION))
        vips_image_get_int(image, VIPS_META_ORIENTATION, &orientation);
    return orientation;
}

// libheif writes the stored pixels and neither the EXIF orientation nor a rotation box,
// so a HEIF copy of a turned photo would show on its side: its pixels are turned instead.
// Turning reads the picture out of order, so it is decoded first.
VipsPicture::Image upright(VipsPicture::Image image) {
    if (!image || orientationOf(image.get()) == 1) return image;
    VipsPicture::Image decoded = inMemory(std::move(image));
    if (!decoded) return nullptr;
    ::VipsImage* turned = nullptr;
    if (vips_autorot(decoded.get(), &turned, nullptr) != 0) {
        vips_error_clear();
        return nullptr;
    }
    return VipsPicture::Image(turned);
}

}  // namespace

std::string_view rawValue(Format format) {
    switch (format) {
        case Format::heic:
            return "HEIC";
        case Format::jpeg:
            return "JPEG";
        case Format::png:
            return "PNG";
        case Format::webp:
            return "WebP";
        case Format::avif:
            return "AVIF";
    }
    // Reached only for a value outside the enum.
    return "";
}

// The match is exact and case-sensitive, so "jpeg" or "Jpeg" gives none.
std::optional<Format> formatFromRawValue(std::string_view text) {
    for (Format format : allFormats) {
        if (rawValue(format) == text) return format;
    }
    return std::nullopt;
}

std::string_view fileExtension(Format format) {
    switch (format) {
        case Format::heic:
            return "heic";
        case Format::jpeg:
            return "jpg";
        case Format::png:
            return "png";
        case Format::webp:
            return "webp";
        case Format::avif:
            return "avif";
    }
    return "";
}

bool isLossy(Format format) {
    return format != Format::png;
}

std::vector<Format> available() {
    MediaLibraries::start();
    std::vector<Format> formats;
    for (Format format : allFormats) {
        bool can = false;
        switch (format) {
            case Format::jpeg:
                can = hasOperation("jpegsave_buffer");
                break;
            case Format::png:
                can = hasOperation("pngsave_buffer");
                break;
            case Format::webp:
                can = hasOperation("webpsave_buffer");
                break;
            case Format::heic:
                // HEIC and AVIF need both libvips' HEIF saver and a libheif encoder for that
                // compression.
                can = hasOperation("heifsave_buffer") && heif_have_encoder_for_format(heif_compression_HEVC);
                break;
            case Format::avif:
                can = hasOperation("heifsave_buffer") && heif_have_encoder_for_format(heif_compression_AV1);
                break;
        }
        if (can) formats.push_back(format);
    }
    return formats;
}

std::optional<long long> Resize::maxPixels(long long width, long long height) const {
    switch (kind) {
        case Kind::original:
            return std::nullopt;
        case Kind::p4K:
            return 3840;
        case Kind::p1080:
            return 1920;
        case Kind::p720:
            return 1280;
        case Kind::percent: {
            long long longSide = std::max(width, height);
            // For example, 4000 × 3000 at 25 % gives 100000 / 100 = 1000. A product below 100,
            // such as 50 pixels at 1 %, gives 1.
            long long scaled = longSide * value;
            return scaled < 100 ? 1 : scaled / 100;
        }
        case Kind::edge:
            // An edge below 2 becomes 1, and p4K, p1080 and p720 are fixed long sides whatever the
            // picture's size.
            return value < 2 ? 1 : value;
    }
    return std::nullopt;
}

std::string compress(const std::string& source, const Options& options) {
    MediaLibraries::start();
    // Held until compress returns, so releaseAfterWork() leaves the HEVC encoder's tables alone
    // while this encode may use them.
    const MediaLibraries::EncodeInUse encoding;
    std::string refused;
    // `refused` receives the reason for a refusal, which goes into the unreadable error.
    VipsPicture::Image image = VipsPicture::open(source, ImageCompressor::maxPixels, &refused);
    if (!image) throw CompressionError::unreadable(source, refused);
    long long width = vips_image_get_width(image.get());
    long long height = vips_image_get_height(image.get());
    long long longSide = std::max(width, height);

    VipsPicture::Image picture = std::move(image);
    std::optional<long long> target = options.resize.maxPixels(width, height);
    // Pictures are only ever shrunk: a target at or above the long side leaves the picture as it
    // is.
    if (target && *target < longSide) {
        // A thumbnail the library does not give leaves the picture at full size.
        if (VipsPicture::Image scaled = VipsPicture::thumbnail(source, static_cast<int>(*target))) {
            picture = std::move(scaled);
            // The search starts shrinking from the thumbnail's long side.
            longSide = *target;
        }
    } else if (isHEIF(options.format)) {
        picture = upright(std::move(picture));
        // A failed turn is unreadable when the source no longer decodes, and otherwise counts as a
        // failed write under the name the copy would have had.
        if (!picture && !VipsPicture::decodes(source, ImageCompressor::maxPixels)) {
            throw CompressionError::unreadable(source);
        }
        if (!picture)
            throw CompressionError::writeFailed(
                CompressionNaming::outputURL(source, std::string(fileExtension(options.format)), options.folder));
    }

    OutputFile output(source, std::string(fileExtension(options.format)), options.folder);
    std::optional<Encoded> result;
    // PNG has no quality to search, so a byte target is ignored for it.
    if (!options.targetBytes || options.format == Format::png) {
        result = encode(picture.get(), options.format, options.quality);
    } else {
        // The picture is decoded once here, so that every trial at this size pays only for its
        // encode.
        picture = inMemory(std::move(picture));
        if (!picture && !VipsPicture::decodes(source, ImageCompressor::maxPixels)) {
            throw CompressionError::unreadable(source);
        }
        result = search(source, std::move(picture), longSide, options, *options.targetBytes);
    }
    // The pixels are decoded while encoding: tell a broken source from a failed encoder.
    if (!result && !VipsPicture::decodes(source, ImageCompressor::maxPixels))
        throw CompressionError::unreadable(source);
    if (!result) throw CompressionError::writeFailed(output.proposedName());
    // Nothing is written until an encode has succeeded, so a failure leaves no file.
    output.write(result->data.get(), result->size);
    return output.publish();
}

std::string compress(const std::string& source, Format format, double quality) {
    return compress(source, Options{format, quality, Resize::original(), std::nullopt, std::nullopt});
}

}  // namespace korvane::ImageCompressor
