#include "compress/video_compressor.h"

#include <gtest/gtest.h>

#include "compress/compression_error.h"
#include "compress/media_preview.h"
#include "index/size_scanner.h"
#include "media_fixtures.h"

namespace korvane {
namespace {

using test::TempTree;
using VideoCompressor::Codec;
using VideoCompressor::Container;
using VideoCompressor::Options;
using VideoCompressor::Resolution;

Options options(Codec codec, Container container, Resolution resolution = Resolution::original,
                std::optional<std::int64_t> target = std::nullopt) {
    return Options{codec, container, resolution, target, std::nullopt};
}

TEST(VideoCompressorTest, PresetsFollowCodecAndResolution) {
    struct Case {
        Codec codec;
        Resolution resolution;
        std::string preset;
    };
    std::vector<Case> cases = {
        {Codec::hevc, Resolution::original, "HEVCHighestQuality"},
        {Codec::h264, Resolution::original, "HighestQuality"},
        {Codec::hevc, Resolution::p4K, "HEVC3840x2160"},
        {Codec::h264, Resolution::p4K, "3840x2160"},
        {Codec::hevc, Resolution::p1080, "HEVC1920x1080"},
        {Codec::h264, Resolution::p1080, "1920x1080"},
        {Codec::hevc, Resolution::p720, "1280x720"},
        {Codec::h264, Resolution::p720, "1280x720"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(options(c.codec, Container::mov, c.resolution).preset(), c.preset);
        EXPECT_TRUE(VideoCompressor::presetNamed(c.preset).has_value()) << c.preset;
    }
    EXPECT_EQ(options(Codec::hevc, Container::mov, Resolution::p720).ladder()[0], "HEVCHighestQuality");
    EXPECT_EQ(options(Codec::h264, Container::mov).ladder()[4], "640x480");
    EXPECT_EQ(VideoCompressor::presetNamed("1280x720")->codec, Codec::h264);
    EXPECT_EQ(VideoCompressor::codecFromRawValue("H.264"), Codec::h264);
    EXPECT_EQ(VideoCompressor::resolutionFromRawValue("1080p"), Resolution::p1080);
    EXPECT_EQ(VideoCompressor::fileExtension(Container::mp4), "mp4");
}

TEST(VideoCompressorTest, ChoosingAPresetForATarget) {
    std::vector<std::pair<std::string, std::int64_t>> estimates = {
        {"HighestQuality", 90'000'000}, {"1920x1080", 40'000'000}, {"1280x720", 22'000'000},
        {"960x540", 12'000'000},        {"640x480", 6'000'000},
    };
    EXPECT_EQ(VideoCompressor::choosePreset(estimates, 25'000'000), "1280x720");
    EXPECT_EQ(VideoCompressor::choosePreset(estimates, 5'000'000), "640x480");
    EXPECT_EQ(VideoCompressor::choosePreset(estimates, 100'000'000), "HighestQuality");
    EXPECT_EQ(VideoCompressor::choosePreset({{"HighestQuality", 0}, {"1920x1080", 0}}, 10), "1920x1080");
    EXPECT_EQ(VideoCompressor::choosePreset({}, 10), std::nullopt);
}

TEST(VideoCompressorTest, GifFrameRates) {
    EXPECT_EQ(VideoCompressor::gifFramesPerSecond(0.85), 15);
    EXPECT_EQ(VideoCompressor::gifFramesPerSecond(0.9), 15);
    EXPECT_EQ(VideoCompressor::gifFramesPerSecond(0.6), 12);
    EXPECT_EQ(VideoCompressor::gifFramesPerSecond(0.59), 8);
    EXPECT_EQ(VideoCompressor::gifFramesPerSecond(std::nan("")), 8);
}

TEST(VideoCompressorTest, ExportsDecodeWithTheChosenCodecAndFileType) {
    TempTree tree;
    std::string source = test::makeVideo(tree, "clip.mov", "320x240", 2, 15,
                                         {"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:v", "libx264",
                                          "-preset", "ultrafast", "-crf", "8", "-c:a", "aac", "-shortest"});
    std::int64_t original = SizeScanner::size(source);
    struct Case {
        Codec codec;
        Container container;
        std::string codecName;
        std::string suffix;
    };
    for (const Case& c : {Case{Codec::h264, Container::mp4, "h264", "-compressed.mp4"},
                          Case{Codec::hevc, Container::mov, "hevc", "-compressed.mov"}}) {
        std::string output = VideoCompressor::compress(source, options(c.codec, c.container));
        EXPECT_EQ(output, tree / ("clip" + c.suffix));
        EXPECT_EQ(test::probe(output, "v:0", "stream=codec_name,width,height"), c.codecName + "\n320\n240");
        EXPECT_EQ(test::probe(output, "a:0", "stream=codec_name"), "aac");
        EXPECT_TRUE(MediaPreview::decodes(output, true));
        EXPECT_LT(SizeScanner::size(output), original);
    }
    std::string hevc = tree / "clip-compressed.mov";
    EXPECT_EQ(test::probe(hevc, "v:0", "stream=codec_tag_string"), "hvc1");
}

TEST(VideoCompressorTest, SoundTheFileTypeCannotHoldIsReencoded) {
    TempTree tree;
    std::string source = test::makeVideo(tree, "pcm.mov", "160x120", 1, 10,
                                         {"-f", "lavfi", "-i", "sine=duration=1", "-c:v", "libx264", "-preset",
                                          "ultrafast", "-c:a", "pcm_s16le", "-shortest"});
    std::string output = VideoCompressor::compress(source, options(Codec::h264, Container::mp4));
    EXPECT_EQ(test::probe(output, "a:0", "stream=codec_name"), "aac");
}

TEST(VideoCompressorTest, PresetsScaleDownToTheirBox) {
    TempTree tree;
    std::string source = test::makeVideo(tree, "wide.mp4", "1920x1080", 0.4, 10);
    std::string output = VideoCompressor::compress(source, options(Codec::h264, Container::mp4, Resolution::p720));
    EXPECT_EQ(test::probe(output, "v:0", "stream=width,height"), "1280\n720");
    // A box never enlarges.
    std::string small = test::makeVideo(tree, "small.mp4", "320x240", 0.4, 10);
    output = VideoCompressor::compress(small, options(Codec::h264, Container::mp4, Resolution::p1080));
    EXPECT_EQ(test::probe(output, "v:0", "stream=width,height"), "320\n240");
}

TEST(VideoCompressorTest, APortraitVideoKeepsItsOrientation) {
    TempTree tree;
    std::string stored = test::makeVideo(tree, "stored.mp4", "320x240", 1, 10);
    std::string portrait = test::rotateVideo(stored, tree / "portrait.mov", 90);
    std::string output = VideoCompressor::compress(portrait, options(Codec::h264, Container::mp4));
    EXPECT_EQ(test::probe(output, "v:0", "stream=width,height"), "240\n320");
    EXPECT_EQ(test::probe(output, "v:0", "stream_side_data=rotation"), "");
    // The top row of the test pattern stays at the left after a clockwise quarter turn.
    std::optional<MediaPreview::RgbaPicture> thumbnail = MediaPreview::thumbnail(portrait, true, 64);
    ASSERT_TRUE(thumbnail.has_value());
    EXPECT_EQ(thumbnail->width, 48);
    EXPECT_EQ(thumbnail->height, 64);
}

TEST(VideoCompressorTest, ATargetPicksASmallerPreset) {
    TempTree tree;
    std::string source = test::makeVideo(tree, "big.mp4", "1280x720", 1, 10);
    // The highest-quality estimate is far above 30 kB; the smallest preset fits.
    std::string output =
        VideoCompressor::compress(source, options(Codec::h264, Container::mp4, Resolution::original, 30'000));
    EXPECT_EQ(test::probe(output, "v:0", "stream=width,height"), "640\n360");
    output = VideoCompressor::compress(source, options(Codec::h264, Container::mp4, Resolution::p720, 1'000'000'000));
    EXPECT_EQ(test::probe(output, "v:0", "stream=width,height"), "1280\n720");
}

TEST(VideoCompressorTest, BadInputsFailWithASentenceAndLeaveNothing) {
    TempTree tree;
    tree.mkdir("out");
    std::string good = test::makeVideo(tree, "good.mp4", "160x120", 1, 10);
    std::string whole = test::readFile(good);
    std::vector<std::string> sources = {
        tree.write("notes.mp4", "just some text, not a video\n"),
        tree.write("empty.mov", ""),
        tree.write("truncated.mp4", whole.substr(0, whole.size() / 3)),
        tree.write("playlist.mp4", "#EXTM3U\n#EXTINF:1,\nfile://" + good + "\n"),
    };
    for (const std::string& source : sources) {
        Options request = options(Codec::h264, Container::mp4);
        request.folder = tree / "out";
        try {
            VideoCompressor::compress(source, request);
            ADD_FAILURE() << source << " exported";
        } catch (const CompressionError& error) {
            EXPECT_EQ(error.kind(), CompressionError::Kind::exportFailed) << source;
            EXPECT_EQ(error.description().rfind("Video export failed: ", 0), 0u) << error.description();
        }
        EXPECT_THROW(VideoCompressor::makeGIF(source, 8, 480, 20.0, tree / "out"), std::exception) << source;
        EXPECT_FALSE(MediaPreview::thumbnail(source, true, 64).has_value()) << source;
    }
    EXPECT_TRUE(test::folderNames(tree / "out").empty());
}

TEST(VideoCompressorTest, AStoppedExportLeavesNothing) {
    TempTree tree;
    std::string source = test::makeVideo(tree, "clip.mp4", "160x120", 1, 10);
    std::atomic<bool> stop{true};
    EXPECT_THROW(VideoCompressor::compress(source, options(Codec::h264, Container::mp4), &stop), CompressionError);
    EXPECT_THROW(VideoCompressor::makeGIF(source, 8, 480, 20.0, std::nullopt, &stop), CompressionError);
    EXPECT_EQ(test::folderNames(tree.path()), std::vector<std::string>{"clip.mp4"});
}

TEST(GifMakerTest, FramesLoopAndSize) {
    TempTree tree;
    std::string source = test::makeVideo(tree, "clip.mp4", "160x120", 3, 25);
    std::string gif = VideoCompressor::makeGIF(source, 12, 80);
    EXPECT_EQ(gif, tree / "clip-compressed.gif");
    EXPECT_EQ(test::probe(gif, "v:0", "stream=nb_read_frames", true), "36");
    EXPECT_EQ(test::probe(gif, "v:0", "stream=width,height"), "80\n60");
    std::string bytes = test::readFile(gif);
    std::size_t loop = bytes.find("NETSCAPE2.0");
    ASSERT_NE(loop, std::string::npos);
    EXPECT_EQ(bytes.substr(loop + 11, 5), std::string("\x03\x01\x00\x00\x00", 5));  // loop count 0: for ever
    EXPECT_TRUE(MediaPreview::decodes(gif, false));
}

TEST(GifMakerTest, LengthIsCappedAndAShortClipGivesOneFrame) {
    TempTree tree;
    std::string source = test::makeVideo(tree, "long.mp4", "160x120", 4, 10);
    EXPECT_EQ(test::probe(VideoCompressor::makeGIF(source, 8, 480, 2.0), "v:0", "stream=nb_read_frames", true), "16");
    std::string blink = test::makeVideo(tree, "blink.mp4", "160x120", 0.05, 25);
    EXPECT_EQ(test::probe(VideoCompressor::makeGIF(blink, 8), "v:0", "stream=nb_read_frames", true), "1");
}

TEST(GifMakerTest, PortraitFramesStandUpright) {
    TempTree tree;
    std::string stored = test::makeVideo(tree, "stored.mp4", "320x240", 1, 10);
    std::string portrait = test::rotateVideo(stored, tree / "portrait.mov", 90);
    std::string gif = VideoCompressor::makeGIF(portrait, 8, 160);
    EXPECT_EQ(test::probe(gif, "v:0", "stream=width,height"), "120\n160");
}

}  // namespace
}  // namespace korvane
