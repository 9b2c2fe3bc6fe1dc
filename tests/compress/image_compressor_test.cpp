/*
 * Tests ImageCompressor end to end against libvips and command-line tools. It covers format names
 * and availability, each file's format signature and dimensions, resizing, metadata and
 * orientation, the target-size search, copy permissions and paths beyond PATH_MAX. Hand-built PNG,
 * GIF and WebP files declare huge canvases with almost no data, so they must be refused from their
 * headers. Peak resident memory is compared before and after those cases to show nothing was
 * decoded. Failures are checked through CompressionError's kind and description, and by the output
 * folder staying empty.
 */
#include "compress/image_compressor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <tuple>

#include "compress/compression_error.h"
#include "compress/media_preview.h"
#include "index/size_scanner.h"
#include "media_fixtures.h"
#include "platform/file_descriptor.h"

namespace korvane {
namespace {

using ImageCompressor::Format;
using ImageCompressor::Options;
using ImageCompressor::Resize;
using test::TempTree;

// Reads the whole file and keeps its first count bytes; a shorter file gives fewer.
std::string head(const std::string& path, std::size_t count) {
    return test::readFile(path).substr(0, count);
}

// The bytes at the start of each format: the file must hold what its name says.
bool hasSignature(const std::string& path, Format format) {
    // Twelve bytes cover the furthest check, the four-byte brand at offsets 8 to 11 used by WebP,
    // HEIC and AVIF.
    std::string bytes = head(path, 12);
    switch (format) {
        case Format::jpeg:
            // rfind starting at position 0 can only match at 0, so this is a prefix test.
            return bytes.rfind("\xFF\xD8\xFF", 0) == 0;
        case Format::png:
            return bytes.rfind("\x89PNG", 0) == 0;
        case Format::webp:
            return bytes.rfind("RIFF", 0) == 0 && bytes.substr(8, 4) == "WEBP";
        case Format::heic:
            return bytes.substr(4, 4) == "ftyp" && (bytes.substr(8, 4) == "heic" || bytes.substr(8, 4) == "mif1");
        case Format::avif:
            return bytes.substr(4, 8) == "ftypavif";
    }
    return false;
}

Options options(Format format, double quality, Resize resize = Resize::original(),
                std::optional<std::int64_t> target = std::nullopt) {
    // Leaves the fifth field empty; tests that need it set it on the returned value.
    return Options{format, quality, resize, target, std::nullopt};
}

TEST(ImageCompressorTest, NamesAndFlagsOfTheFormats) {
    // Every format's raw value must map back to the same format, while the spelling jpeg is not
    // accepted as a raw value.
    for (Format format : ImageCompressor::allFormats) {
        EXPECT_EQ(ImageCompressor::formatFromRawValue(ImageCompressor::rawValue(format)), format);
    }
    EXPECT_EQ(ImageCompressor::fileExtension(Format::jpeg), "jpg");
    EXPECT_FALSE(ImageCompressor::isLossy(Format::png));
    EXPECT_TRUE(ImageCompressor::isLossy(Format::avif));
    EXPECT_EQ(ImageCompressor::formatFromRawValue("jpeg"), std::nullopt);
}

TEST(ImageCompressorTest, AvailableFormatsAreThoseLibvipsCanWrite) {
    std::vector<Format> available = ImageCompressor::available();
    // vips -l foreign lists the loaders and savers libvips was built with. Each of the three
    // formats checked must be available exactly when its buffer saver is listed.
    std::string savers = test::run({"vips", "-l", "foreign"}).output;
    for (Format format : {Format::jpeg, Format::png, Format::webp}) {
        bool listed = std::find(available.begin(), available.end(), format) != available.end();
        std::string saver = std::string(format == Format::jpeg  ? "jpegsave"
                                        : format == Format::png ? "pngsave"
                                                                : "webpsave");
        EXPECT_EQ(listed, savers.find(saver + "_buffer") != std::string::npos) << saver;
    }
}

TEST(ImageCompressorTest, EveryAvailableFormatRoundTripsWithItsOwnBytes) {
    TempTree tree;
    std::string source = test::makePicture(tree, "photo.jpg", 320, 240);
    for (Format format : ImageCompressor::available()) {
        std::string output = ImageCompressor::compress(source, format, 0.6);
        EXPECT_TRUE(hasSignature(output, format)) << output;
        test::PictureInfo info = test::readPicture(output);
        EXPECT_EQ(info.width, 320) << output;
        EXPECT_EQ(info.height, 240) << output;
        std::string identify = test::run({"identify", output}).output;
        // identify is not asked about HEIC and AVIF sizes; readPicture has already checked them.
        if (format != Format::heic && format != Format::avif) {
            EXPECT_NE(identify.find("320x240"), std::string::npos) << identify;
        }
    }
}

TEST(ImageCompressorTest, LossyCopiesOfAPhotoAreSmaller) {
    TempTree tree;
    std::string source = test::makePicture(tree, "photo.jpg", 320, 240);
    std::int64_t original = SizeScanner::size(source);
    for (Format format : ImageCompressor::available()) {
        // Lossless formats are skipped, as only lossy copies are required to shrink.
        if (!ImageCompressor::isLossy(format)) continue;
        std::string output = ImageCompressor::compress(source, format, 0.5);
        EXPECT_LT(SizeScanner::size(output), original) << output;
    }
}

TEST(ImageCompressorTest, ResizeTargets) {
    struct Case {
        Resize resize;
        long long width, height;
        std::optional<long long> expected;
    };
    // Presets give their own edge whatever the picture, so p1080 gives 1920 even for 10 × 10.
    // Percent applies to the longer side: 50% of 4032 gives 2016, and 25% of 401 is 100.25, giving
    // 100. No result falls below 1, so 1% of 50 and edges of 0 or -5 all give 1. Original gives no
    // limit.
    std::vector<Case> cases = {
        {Resize::original(), 4000, 3000, std::nullopt},
        {Resize::p4K(), 3000, 2000, 3840},
        {Resize::p1080(), 10, 10, 1920},
        {Resize::p720(), 10, 10, 1280},
        {Resize::percent(50), 4032, 3024, 2016},
        {Resize::percent(1), 50, 20, 1},
        {Resize::percent(25), 3, 401, 100},
        {Resize::edge(1), 100, 100, 1},
        {Resize::edge(0), 100, 100, 1},
        {Resize::edge(-5), 100, 100, 1},
        {Resize::edge(640), 100, 100, 640},
    };
    for (const Case& c : cases) EXPECT_EQ(c.resize.maxPixels(c.width, c.height), c.expected);
}

TEST(ImageCompressorTest, ResizeChoicesGiveTheExpectedDimensions) {
    TempTree tree;
    std::string source = test::makePicture(tree, "wide.png", 1400, 700);
    struct Case {
        Resize resize;
        int width, height;
    };
    std::vector<Case> cases = {
        {Resize::p720(), 1280, 640},  {Resize::percent(50), 700, 350}, {Resize::percent(25), 350, 175},
        {Resize::edge(100), 100, 50}, {Resize::p4K(), 1400, 700},      {Resize::edge(1), 1, 1},
    };
    for (const Case& c : cases) {
        std::string output = ImageCompressor::compress(source, options(Format::jpeg, 0.7, c.resize));
        test::PictureInfo info = test::readPicture(output);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
    }
}

TEST(ImageCompressorTest, MetadataIsKeptAndAScaledPictureIsTurnedUpright) {
    TempTree tree;
    std::string plain = test::makePicture(tree, "plain.jpg", 400, 200);
    // Stored 400 × 200, shown turned a quarter clockwise (EXIF orientation 6).
    std::string source = test::tagPicture(plain, tree / "tagged.jpg", 6);
    // Without a resize, the EXIF orientation is carried over and the pixels stay stored sideways,
    // 400 wide.
    std::string unscaled = ImageCompressor::compress(source, options(Format::jpeg, 0.7));
    test::PictureInfo kept = test::readPicture(unscaled);
    EXPECT_EQ(kept.artist.rfind("Korvane Test", 0), 0u) << kept.artist;
    EXPECT_EQ(kept.orientation, 6);
    EXPECT_EQ(kept.width, 400);

    // With a resize, the picture is turned upright first, 400 × 200 shown as 200 × 400, then
    // fitted to an edge of 100. That gives 50 × 100, with orientation reset to 1 or dropped.
    std::string scaled = ImageCompressor::compress(source, options(Format::jpeg, 0.7, Resize::edge(100)));
    test::PictureInfo upright = test::readPicture(scaled);
    EXPECT_EQ(upright.artist.rfind("Korvane Test", 0), 0u) << upright.artist;
    EXPECT_LE(upright.orientation, 1);
    EXPECT_EQ(upright.width, 50);
    EXPECT_EQ(upright.height, 100);
}

TEST(ImageCompressorTest, TargetSizeSearchLandsJustBelowTheTarget) {
    TempTree tree;
    std::string source = test::makePicture(tree, "photo.png", 640, 480);
    std::int64_t target = 40'000;
    // Given a target, quality is searched so the file ends at or under 40,000 bytes and no lower
    // than 60% of it, at the full width.
    std::string output = ImageCompressor::compress(source, options(Format::jpeg, 0.9, Resize::original(), target));
    std::int64_t bytes = static_cast<std::int64_t>(test::readFile(output).size());
    EXPECT_LE(bytes, target);
    EXPECT_GE(bytes, target * 6 / 10);
    EXPECT_EQ(test::readPicture(output).width, 640);
}

TEST(ImageCompressorTest, AnUnreachableTargetShrinksThePicture) {
    TempTree tree;
    std::string source = test::makePicture(tree, "photo.png", 640, 480);
    // 3,000 bytes can't be met at 640 × 480 at any quality, so the picture is scaled down. Its 4:3
    // shape is kept to within rounding, |3w − 4h| ≤ 4.
    std::string output = ImageCompressor::compress(source, options(Format::jpeg, 0.9, Resize::original(), 3'000));
    test::PictureInfo info = test::readPicture(output);
    EXPECT_LT(info.width, 640);
    EXPECT_LE(std::abs(info.width * 3 - info.height * 4), 4);  // proportions kept
}

TEST(ImageCompressorTest, AMetTargetAtFullQualityEncodesAt98Percent) {
    TempTree tree;
    std::string source = test::makePicture(tree, "photo.jpg", 200, 150);
    // A target far above any result is met at once. A requested quality of 1.0 is then encoded at
    // 0.98, so the bytes match a direct 0.98 request exactly.
    std::string searched =
        ImageCompressor::compress(source, options(Format::jpeg, 1.0, Resize::original(), 10'000'000));
    std::string direct = ImageCompressor::compress(source, options(Format::jpeg, 0.98));
    EXPECT_EQ(test::readFile(searched), test::readFile(direct));
}

TEST(ImageCompressorTest, PngIgnoresTheTarget) {
    TempTree tree;
    std::string source = test::makePicture(tree, "photo.jpg", 200, 150);
    // PNG is lossless, so a 10-byte target neither lowers quality nor shrinks the picture.
    std::string output = ImageCompressor::compress(source, options(Format::png, 0.7, Resize::original(), 10));
    EXPECT_GT(test::readFile(output).size(), 10u);
    EXPECT_EQ(test::readPicture(output).width, 200);
}

// A PNG whose header claims `side` × `side` pixels of `depth` bits in `colourType`
// (0 grey, 2 RGB), followed by `padding` bytes of image data; whether the data would
// decode never matters, as such a picture must be refused from its header.
std::string pngHeader(TempTree& tree, const std::string& name, std::uint32_t side, int depth, int colourType,
                      std::size_t padding) {
    // The checksum each PNG chunk ends with, computed bit by bit over the chunk's type and data.
    auto crc = [](const std::string& bytes) {
        std::uint32_t value = 0xFFFFFFFFu;
        for (unsigned char byte : bytes) {
            value ^= byte;
            for (int bit = 0; bit < 8; ++bit) value = (value >> 1) ^ (0xEDB88320u & (0u - (value & 1u)));
        }
        return value ^ 0xFFFFFFFFu;
    };
    // PNG stores lengths and sizes big-endian.
    auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    auto chunk = [&](const std::string& type, const std::string& data) {
        return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(crc(type + data));
    };
    // Width, height, bit depth and colour type, followed by zeros for the three remaining header
    // fields.
    std::string header = be32(side) + be32(side) + static_cast<char>(depth) + static_cast<char>(colourType) +
                         std::string("\x00\x00\x00", 3);
    // A fixed short data block; the padding only makes the file large enough that its size looks
    // believable.
    std::string idat("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
    idat += std::string(padding, '\0');
    std::string png =
        std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", idat) + chunk("IEND", "");
    return tree.write(name, png);
}

std::string hugePng(TempTree& tree) {
    // 30000 × 30000 RGB at 8 bits, refused for its pixel count, as the message expected for
    // huge.png shows.
    return pngHeader(tree, "huge.png", 30000, 8, 2, 0);
}

TEST(ImageCompressorTest, BadInputsAreUnreadableAndLeaveNothingBehind) {
    TempTree tree;
    std::string good = test::makePicture(tree, "good.jpg", 320, 240);
    std::string whole = test::readFile(good);
    // Each source is bad in its own way: half a JPEG, plain text, an empty file and an oversized
    // header.
    std::vector<std::string> sources = {
        tree.write("truncated.jpg", whole.substr(0, whole.size() / 2)),
        tree.write("notes.jpg", "just some text, not a picture\n"),
        tree.write("empty.png", ""),
        hugePng(tree),
    };
    tree.mkdir("out");
    for (const std::string& source : sources) {
        // The plain path and the target-size search must both refuse the input the same way.
        for (bool withTarget : {false, true}) {
            Options request = options(Format::jpeg, 0.7);
            request.folder = tree / "out";
            if (withTarget) request.targetBytes = 1000;
            try {
                ImageCompressor::compress(source, request);
                ADD_FAILURE() << source << " compressed";
            } catch (const CompressionError& error) {
                EXPECT_EQ(error.kind(), CompressionError::Kind::unreadable) << source;
                // The description names the file alone, without its folder.
                std::string name = source.substr(source.rfind('/') + 1);
                EXPECT_EQ(error.description(),
                          name == "huge.png"
                              ? "Couldn't read huge.png: at 30000 × 30000 pixels the picture is too large to compress"
                              : "Couldn't read " + name);
            }
        }
    }
    // Failed attempts must leave no partial copy in the output folder.
    EXPECT_TRUE(test::folderNames(tree / "out").empty());
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

long peakKilobytes() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is the process's peak resident size, in kilobytes on Linux, and it never
    // decreases.
    return usage.ru_maxrss;
}

// A GIF of a few dozen bytes that declares a 12000 × 12000 canvas.
std::string tinyGifBomb(TempTree& tree) {
    std::string gif("GIF89a", 6);
    gif += std::string("\xE0\x2E\xE0\x2E\x80\x00\x00", 7);               // 12000 × 12000, two colours
    gif += std::string("\x00\x00\x00\xFF\xFF\xFF", 6);                   // the palette
    gif += std::string("\x2C\x00\x00\x00\x00\xE0\x2E\xE0\x2E\x00", 10);  // one frame, the whole canvas
    gif += std::string("\x02\x02\x4C\x01\x00\x3B", 6);                   // a scrap of LZW data, the end
    return tree.write("bomb.gif", gif);
}

// The same claim made believable by its size: a comment pads it past 2 kB. Each of the
// `frames` frames claims the whole canvas with a scrap of data.
std::string paddedGifBomb(TempTree& tree, const std::string& name, int frames) {
    std::string gif("GIF89a", 6);
    gif += std::string("\xE0\x2E\xE0\x2E\x80\x00\x00", 7);  // 12000 × 12000, two colours
    gif += std::string("\x00\x00\x00\xFF\xFF\xFF", 6);      // the palette
    gif += std::string("\x21\xFE", 2);                      // a comment of 8 × 250 bytes
    for (int block = 0; block < 8; ++block) gif += std::string(1, '\xFA') + std::string(250, 'x');
    // A zero-length block ends the comment.
    gif += std::string(1, '\0');
    for (int frame = 0; frame < frames; ++frame) {
        gif += std::string("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);           // shown for 0.1 s
        gif += std::string("\x2C\x00\x00\x00\x00\xE0\x2E\xE0\x2E\x00", 10);  // the whole canvas
        gif += std::string("\x02\x02\x4C\x01\x00", 5);                       // a scrap of LZW data
    }
    // The trailer byte ends the GIF stream.
    gif += ";";
    return tree.write(name, gif);
}

// An animated WebP whose 12000 × 12000 canvas holds one lossless frame of one pixel,
// padded past 2 kB by a chunk that readers skip.
std::string paddedWebPBomb(TempTree& tree) {
    // libvips draws a one-pixel, four-band picture and saves it as lossless WebP, so the frame
    // bytes come from a real encoder.
    test::runOrFail({"vips", "black", tree / "dot.png", "1", "1", "--bands", "4"});
    test::runOrFail({"vips", "copy", tree / "dot.png", tree / "dot.webp[lossless]"});
    const std::string dot = test::readFile(tree / "dot.webp");
    // A RIFF chunk holds a four-character name, a little-endian 32-bit payload size, the payload,
    // and a pad byte when the size is odd.
    auto chunk = [](const std::string& name, const std::string& payload) {
        std::string bytes = name;
        for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((payload.size() >> shift) & 0xFF);
        return bytes + payload + (payload.size() % 2 ? std::string(1, '\0') : std::string());
    };
    auto u24 = [](std::uint32_t value) {
        return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                           static_cast<char>((value >> 16) & 0xFF)};
    };
    std::string frame;  // the VP8L chunk of the one-pixel picture, whole
    // Walks the chunks after the 12-byte RIFF header, reading each little-endian size and skipping
    // odd padding, and keeps the VP8L chunk whole with its own header.
    for (std::size_t at = 12; at + 8 <= dot.size();) {
        std::uint32_t size = 0;
        for (int i = 3; i >= 0; --i) size = size << 8 | static_cast<unsigned char>(dot[at + 4 + i]);
        if (dot.compare(at, 4, "VP8L") == 0) frame = dot.substr(at, 8 + size + size % 2);
        at += 8 + size + size % 2;
    }
    EXPECT_FALSE(frame.empty());
    std::string body = "WEBP";
    // WebP stores canvas sides minus one, so 11999 declares 12000.
    body += chunk("VP8X", std::string("\x12\0\0\0", 4) + u24(11999) + u24(11999));  // animated, alpha
    body += chunk("ANIM", std::string(6, '\0'));
    // The frame sits at offset 0, 0, one pixel each way (stored minus one as 0), shown for 100 ms,
    // and carries the lossless pixel chunk.
    body += chunk("ANMF", u24(0) + u24(0) + u24(0) + u24(0) + u24(100) + std::string(1, '\0') + frame);
    body += chunk("JUNK", std::string(2000, 'x'));
    std::string file = "RIFF";
    // The RIFF size counts everything after the size field, starting with WEBP.
    for (int shift = 0; shift < 32; shift += 8) file += static_cast<char>((body.size() >> shift) & 0xFF);
    return tree.write("padded.webp", file + body);
}

TEST(ImageCompressorTest, PicturesThatWouldExhaustMemoryAreRefusedFromTheirHeader) {
    TempTree tree;
    struct Case {
        std::string source;
        std::string reason;
    };
    // 12000 × 12000 in 16-bit RGB takes 864 MB decoded, although the pixel count is allowed;
    // the GIF claims as many pixels in 35 bytes.
    std::vector<Case> cases = {
        {pngHeader(tree, "deep.png", 12000, 16, 2, 20'000),
         "at 12000 × 12000 pixels and 48 bits a pixel the picture would take 864 MB of memory, more than this app "
         "allows"},
        {tinyGifBomb(tree),
         "the file claims 12000 × 12000 pixels in only 35 bytes, so it is damaged or made to exhaust memory"},
        // Padded, the claim no longer looks small, yet decoding would take the GIF canvas
        // (4 bytes a pixel) and the picture (3): 1,008 MB, however many frames.
        {paddedGifBomb(tree, "padded.gif", 1),
         "at 12000 × 12000 pixels the picture would take 1.01 GB of memory to decode, more than this app allows"},
        {paddedGifBomb(tree, "frames.gif", 3),
         "at 12000 × 12000 pixels the picture would take 1.01 GB of memory to decode, more than this app allows"},
        // WebP's canvas and its picture with alpha: 8 bytes a pixel.
        {paddedWebPBomb(tree),
         "at 12000 × 12000 pixels the picture would take 1.15 GB of memory to decode, more than this app allows"},
    };
    tree.mkdir("out");
    // Only growth in peak memory during these refusals is measured.
    long before = peakKilobytes();
    for (const Case& c : cases) {
        // Every available format, with and without a target, must refuse in the same words, so the
        // check has to come before any encoder or search.
        for (Format format : ImageCompressor::available()) {
            for (std::optional<std::int64_t> target :
                 {std::optional<std::int64_t>{}, std::optional<std::int64_t>{1000}}) {
                Options request = options(format, 0.7, Resize::original(), target);
                request.folder = tree / "out";
                try {
                    ImageCompressor::compress(c.source, request);
                    ADD_FAILURE() << c.source << " compressed";
                } catch (const CompressionError& error) {
                    EXPECT_EQ(error.kind(), CompressionError::Kind::unreadable);
                    EXPECT_EQ(error.description(),
                              "Couldn't read " + c.source.substr(c.source.rfind('/') + 1) + ": " + c.reason);
                }
            }
        }
        // The preview path reads the same headers and must refuse them too.
        EXPECT_FALSE(MediaPreview::decodes(c.source, false));
        EXPECT_FALSE(MediaPreview::thumbnail(c.source, false, 64).has_value());
    }
    // Nothing was decoded: far less than one such canvas was ever taken.
    EXPECT_LT(peakKilobytes() - before, 200'000);
    EXPECT_TRUE(test::folderNames(tree / "out").empty());
}

// Colours along the middle of the left and right edges, after turning the picture upright.
// Each is the mean of a small strip: the pictures carry noise, and one pixel can stray far.
std::pair<std::vector<double>, std::vector<double>> edgeColours(const std::string& path) {
    // The picture is loaded with libvips and turned upright by its EXIF orientation, so edges are
    // compared as shown.
    VipsImage* image = vips_image_new_from_file(path.c_str(), nullptr);
    EXPECT_NE(image, nullptr);
    VipsImage* upright = nullptr;
    EXPECT_EQ(vips_autorot(image, &upright, nullptr), 0);
    auto at = [&](int left) {
        std::vector<double> colour(3, 0.0);
        int middle = vips_image_get_height(upright) / 2;
        int samples = 0;
        // A strip 4 columns wide and 40 rows tall around the vertical middle gives 160 samples.
        // at(1) and at(width − 5) keep the strip inside the picture.
        for (int x = left; x < left + 4; ++x) {
            for (int y = middle - 20; y < middle + 20; ++y, ++samples) {
                double* values = nullptr;
                int count = 0;
                EXPECT_EQ(vips_getpoint(upright, &values, &count, x, y, nullptr), 0);
                // Only the first three bands are summed, so an alpha band is ignored.
                for (int band = 0; band < std::min(count, 3); ++band) colour[band] += values[band];
                g_free(values);
            }
        }
        for (double& value : colour) value /= samples;
        return colour;
    };
    auto result = std::make_pair(at(1), at(vips_image_get_width(upright) - 5));
    g_object_unref(upright);
    g_object_unref(image);
    return result;
}

TEST(ImageCompressorTest, HeifCopiesOfATurnedPhotoStandUpright) {
    TempTree tree;
    std::string plain = test::makePicture(tree, "plain.jpg", 400, 200);
    std::vector<double> left;
    std::vector<double> right;
    // Orientations 6 and 8 turn opposite ways, which swaps the edges. The source's edge colours
    // are read after turning it upright, and each HEIC or AVIF copy must match them within 40.
    for (int orientation : {6, 8}) {
        std::string source =
            test::tagPicture(plain, tree / ("turned" + std::to_string(orientation) + ".jpg"), orientation);
        std::tie(left, right) = edgeColours(source);
        for (Format format : {Format::heic, Format::avif}) {
            std::vector<Format> formats = ImageCompressor::available();
            if (std::find(formats.begin(), formats.end(), format) == formats.end()) continue;
            std::string copy = ImageCompressor::compress(source, options(format, 0.8));
            test::PictureInfo info = test::readPicture(copy);
            // The 400 × 200 stored picture is turned a quarter, so an upright copy is stored 200 ×
            // 400.
            EXPECT_EQ(info.width, 200) << copy;
            EXPECT_EQ(info.height, 400) << copy;
            EXPECT_LE(info.orientation, 1) << copy;
            EXPECT_EQ(info.artist.rfind("Korvane Test", 0), 0u) << info.artist;
            auto [copyLeft, copyRight] = edgeColours(copy);
            for (std::size_t band = 0; band < 3; ++band) {
                EXPECT_NEAR(copyLeft[band], left[band], 40) << copy << " band " << band;
                EXPECT_NEAR(copyRight[band], right[band], 40) << copy << " band " << band;
            }
        }
        // The gradient runs from blue at the stored top to yellow: the two edges differ.
        EXPECT_GT(std::abs(left[2] - right[2]), 60);
    }
}

TEST(ImageCompressorTest, TheCopyOfAPrivatePictureIsNoMoreOpenThanTheOriginal) {
    TempTree tree;
    std::string source = test::makePicture(tree, "private.jpg", 200, 150);
    // Each mode closes the file to others. The copy's permission bits must be a subset of the
    // source's, checked by masking out the source mode.
    for (unsigned mode : {0600u, 0640u, 0400u}) {
        ASSERT_EQ(::chmod(source.c_str(), mode), 0);
        std::string copy = ImageCompressor::compress(source, options(Format::jpeg, 0.5));
        struct stat info {};
        ASSERT_EQ(::stat(copy.c_str(), &info), 0);
        // For source 0640, a copy at 0644 would leave 0004 set and fail.
        EXPECT_EQ(info.st_mode & 07777 & ~mode, 0u) << std::oct << (info.st_mode & 07777) << " from " << mode;
        ::unlink(copy.c_str());
    }
}

// WebP stores each side in 14 bits: a wider picture is a failed write, told by the copy's
// name alone, and leaves nothing behind.
TEST(ImageCompressorTest, AWebPBeyondTheFormatsLimitIsAFailedWrite) {
    TempTree tree;
    std::string source = tree / "panorama.png";
    // A width of 16400 needs more than 14 bits, so decoding succeeds and only the WebP write
    // fails.
    test::runOrFail({"vips", "black", source, "16400", "20", "--bands", "3"});
    try {
        ImageCompressor::compress(source, options(Format::webp, 0.7));
        ADD_FAILURE() << "a WebP 16400 pixels wide was written";
    } catch (const CompressionError& error) {
        EXPECT_EQ(error.kind(), CompressionError::Kind::writeFailed);
        EXPECT_EQ(error.description(), "Couldn't write panorama-compressed.webp");
    }
    // Only the source remains in the folder.
    EXPECT_EQ(test::folderNames(tree.path()), std::vector<std::string>{"panorama.png"});
}

TEST(ImageCompressorTest, APictureDeeperThanOneSystemCallCanNameIsCompressedBesideIt) {
    TempTree tree;
    std::string picture = test::readFile(test::makePicture(tree, "photo.jpg", 320, 240));
    std::string folder = tree.mkdir("deep");
    // O_PATH handles let each level be created and opened relative to the one above, since the
    // whole path is too long for one call.
    int current = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const std::string name(200, 'd');
    for (int level = 0; level < 24; ++level) {  // 24 × 201 characters: beyond PATH_MAX
        ASSERT_EQ(::mkdirat(current, name.c_str(), 0755), 0);
        int inner = ::openat(current, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(current);
        ASSERT_GE(inner, 0);
        current = inner;
        folder += "/" + name;
    }
    ASSERT_GT(folder.size(), static_cast<std::size_t>(PATH_MAX));
    {
        // The source is written through the innermost handle; the compressor is given only the
        // long path.
        FileDescriptor file(::openat(current, "photo.jpg", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        ASSERT_EQ(::write(file.get(), picture.data(), picture.size()), static_cast<ssize_t>(picture.size()));
    }
    std::string copy = ImageCompressor::compress(folder + "/photo.jpg", options(Format::jpeg, 0.5));
    EXPECT_EQ(copy, folder + "/photo-compressed.jpg");
    struct stat info {};
    // The copy is checked through the handle, as stat on the full path would exceed PATH_MAX.
    EXPECT_EQ(::fstatat(current, "photo-compressed.jpg", &info, 0), 0);
    EXPECT_GT(info.st_size, 0);
    EXPECT_LT(info.st_size, static_cast<off_t>(picture.size()));
    ::close(current);
}

}  // namespace
}  // namespace korvane
