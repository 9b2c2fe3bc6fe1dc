#pragma once

// Re-encodes one picture into a new file beside it (or in a chosen folder): optionally
// scaled down, in a chosen format, either at a given quality or as close below a size
// target as a quality search and stepwise shrinking get. The source is never changed.
//
// libvips does the work (HEIC and AVIF through libheif). A picture is decoded once per
// size and every trial encode stays in memory; only the chosen result is written, through
// an OutputFile, so a failure leaves no file. Metadata (EXIF, XMP, ICC) is kept; a scaled
// picture is turned upright and loses its orientation tag, an unscaled one keeps its tag.
// Pictures above `maxPixels` are refused as unreadable before anything is decoded.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::ImageCompressor {

enum class Format { heic, jpeg, png, webp, avif };

inline constexpr std::array<Format, 5> allFormats = {Format::heic, Format::jpeg, Format::png, Format::webp,
                                                     Format::avif};

// "HEIC", "JPEG", "PNG", "WebP", "AVIF".
std::string_view rawValue(Format format);
std::optional<Format> formatFromRawValue(std::string_view text);
// "heic", "jpg", "png", "webp", "avif".
std::string_view fileExtension(Format format);
bool isLossy(Format format);  // all but PNG
// The formats this machine can encode, in `allFormats` order; asked anew at each call.
std::vector<Format> available();

struct Resize {
    enum class Kind { original, percent, edge, p4K, p1080, p720 };
    Kind kind = Kind::original;
    int value = 0;  // the percentage or the edge

    static Resize original() { return {}; }
    static Resize percent(int p) { return {Kind::percent, p}; }
    static Resize edge(int e) { return {Kind::edge, e}; }
    static Resize p4K() { return {Kind::p4K, 0}; }
    static Resize p1080() { return {Kind::p1080, 0}; }
    static Resize p720() { return {Kind::p720, 0}; }

    // The long side to scale to, or none: a picture is never scaled for `original`.
    std::optional<long long> maxPixels(long long width, long long height) const;

    bool operator==(const Resize&) const = default;
};

struct Options {
    Format format = Format::jpeg;
    double quality = 0.7;  // 0 to 1
    Resize resize;
    std::optional<std::int64_t> targetBytes;  // none: encode once at `quality`
    std::optional<std::string> folder;        // none: the source's folder
};

// Largest picture decoded, in pixels (width × height).
inline constexpr long long maxPixels = 150'000'000;

// Writes the copy and returns its path. Throws CompressionError: unreadable (the source
// cannot be decoded, or is too large) or writeFailed (no encode succeeded, or the write
// failed).
std::string compress(const std::string& source, const Options& options);
std::string compress(const std::string& source, Format format, double quality);

}  // namespace korvane::ImageCompressor
