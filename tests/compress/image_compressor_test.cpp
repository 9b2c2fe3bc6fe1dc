#include "compress/image_compressor.h"

#include <gtest/gtest.h>

#include <fstream>

#include "compress/compression_error.h"
#include "index/size_scanner.h"
#include "media_fixtures.h"

namespace korvane {
namespace {

using ImageCompressor::Format;
using ImageCompressor::Options;
using ImageCompressor::Resize;
using test::TempTree;

std::string head(const std::string& path, std::size_t count) {
    return test::readFile(path).substr(0, count);
}

// The bytes at the start of each format: the file must hold what its name says.
bool hasSignature(const std::string& path, Format format) {
    std::string bytes = head(path, 12);
    switch (format) {
        case Format::jpeg:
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
    return Options{format, quality, resize, target, std::nullopt};
}

TEST(ImageCompressorTest, NamesAndFlagsOfTheFormats) {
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
    std::string unscaled = ImageCompressor::compress(source, options(Format::jpeg, 0.7));
    test::PictureInfo kept = test::readPicture(unscaled);
    EXPECT_EQ(kept.artist.rfind("Korvane Test", 0), 0u) << kept.artist;
    EXPECT_EQ(kept.orientation, 6);
    EXPECT_EQ(kept.width, 400);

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
    std::string output = ImageCompressor::compress(source, options(Format::jpeg, 0.9, Resize::original(), target));
    std::int64_t bytes = static_cast<std::int64_t>(test::readFile(output).size());
    EXPECT_LE(bytes, target);
    EXPECT_GE(bytes, target * 6 / 10);
    EXPECT_EQ(test::readPicture(output).width, 640);
}

TEST(ImageCompressorTest, AnUnreachableTargetShrinksThePicture) {
    TempTree tree;
    std::string source = test::makePicture(tree, "photo.png", 640, 480);
    std::string output = ImageCompressor::compress(source, options(Format::jpeg, 0.9, Resize::original(), 3'000));
    test::PictureInfo info = test::readPicture(output);
    EXPECT_LT(info.width, 640);
    EXPECT_LE(std::abs(info.width * 3 - info.height * 4), 4);  // proportions kept
}

TEST(ImageCompressorTest, AMetTargetAtFullQualityEncodesAt98Percent) {
    TempTree tree;
    std::string source = test::makePicture(tree, "photo.jpg", 200, 150);
    std::string searched =
        ImageCompressor::compress(source, options(Format::jpeg, 1.0, Resize::original(), 10'000'000));
    std::string direct = ImageCompressor::compress(source, options(Format::jpeg, 0.98));
    EXPECT_EQ(test::readFile(searched), test::readFile(direct));
}

TEST(ImageCompressorTest, PngIgnoresTheTarget) {
    TempTree tree;
    std::string source = test::makePicture(tree, "photo.jpg", 200, 150);
    std::string output = ImageCompressor::compress(source, options(Format::png, 0.7, Resize::original(), 10));
    EXPECT_GT(test::readFile(output).size(), 10u);
    EXPECT_EQ(test::readPicture(output).width, 200);
}

// A PNG whose header claims 30,000 × 30,000 pixels; the data behind it never matters.
std::string hugePng(TempTree& tree) {
    auto crc = [](const std::string& bytes) {
        std::uint32_t value = 0xFFFFFFFFu;
        for (unsigned char byte : bytes) {
            value ^= byte;
            for (int bit = 0; bit < 8; ++bit) value = (value >> 1) ^ (0xEDB88320u & (0u - (value & 1u)));
        }
        return value ^ 0xFFFFFFFFu;
    };
    auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    auto chunk = [&](const std::string& type, const std::string& data) {
        return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(crc(type + data));
    };
    std::string header = be32(30000) + be32(30000) + std::string("\x08\x02\x00\x00\x00", 5);
    std::string idat("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
    std::string png =
        std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", idat) + chunk("IEND", "");
    return tree.write("huge.png", png);
}

TEST(ImageCompressorTest, BadInputsAreUnreadableAndLeaveNothingBehind) {
    TempTree tree;
    std::string good = test::makePicture(tree, "good.jpg", 320, 240);
    std::string whole = test::readFile(good);
    std::vector<std::string> sources = {
        tree.write("truncated.jpg", whole.substr(0, whole.size() / 2)),
        tree.write("notes.jpg", "just some text, not a picture\n"),
        tree.write("empty.png", ""),
        hugePng(tree),
    };
    tree.mkdir("out");
    for (const std::string& source : sources) {
        for (bool withTarget : {false, true}) {
            Options request = options(Format::jpeg, 0.7);
            request.folder = tree / "out";
            if (withTarget) request.targetBytes = 1000;
            try {
                ImageCompressor::compress(source, request);
                ADD_FAILURE() << source << " compressed";
            } catch (const CompressionError& error) {
                EXPECT_EQ(error.kind(), CompressionError::Kind::unreadable) << source;
                EXPECT_EQ(error.description(), "Couldn't read " + source.substr(source.rfind('/') + 1));
            }
        }
    }
    EXPECT_TRUE(test::folderNames(tree / "out").empty());
}

}  // namespace
}  // namespace korvane
