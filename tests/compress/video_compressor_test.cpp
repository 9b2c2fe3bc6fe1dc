/*
 * Checks the video compressor and GIF maker end to end by making real media with the fixtures,
 * running the exports, and reading the results back with ffprobe, ffmpeg and the preview decoder.
 * The early tests cover the pure parts: preset names, the preset ladder, choosing a preset for a
 * size target, and GIF frame rates. The later tests cover sound that is copied or re-encoded,
 * clocks that start late or restart, missing lengths, HDR side data, scaling and rotation, colour
 * range and depth, bad or stopped input, a capped file size, and file modes. Each test works in
 * its own TempTree, and outputs land beside their source unless a folder is set.
 */
#include "compress/video_compressor.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <tuple>

#include "compress/compression_error.h"
#include "compress/image_compressor.h"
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

// Builds export options from the three choices and an optional byte target, leaving the fifth
// field empty; tests that want a separate output folder set `folder` on the result afterwards.
Options options(Codec codec, Container container, Resolution resolution = Resolution::original,
                std::optional<std::int64_t> target = std::nullopt) {
    return Options{codec, container, resolution, target, std::nullopt};
}

// Each codec and resolution pair must give a fixed preset name, and each such name must resolve
// through presetNamed. HEVC at 720p gives the plain "1280x720" preset, the same as H.264, since
// the table has no HEVC name for that size.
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
    // Container::mov is held fixed here; the preset depends only on codec and resolution.
    for (const Case& c : cases) {
        EXPECT_EQ(options(c.codec, Container::mov, c.resolution).preset(), c.preset);
        EXPECT_TRUE(VideoCompressor::presetNamed(c.preset).has_value()) << c.preset;
    }
    // The ladder begins at the codec's highest-quality preset even when 720p is asked for, so [0]
    // is "HEVCHighestQuality"; for H.264 the fifth rung is "640x480".
    EXPECT_EQ(options(Codec::hevc, Container::mov, Resolution::p720).ladder()[0], "HEVCHighestQuality");
    EXPECT_EQ(options(Codec::h264, Container::mov).ladder()[4], "640x480");
    EXPECT_EQ(VideoCompressor::presetNamed("1280x720")->codec, Codec::h264);
    EXPECT_EQ(VideoCompressor::codecFromRawValue("H.264"), Codec::h264);
    EXPECT_EQ(VideoCompressor::resolutionFromRawValue("1080p"), Resolution::p1080);
    EXPECT_EQ(VideoCompressor::fileExtension(Container::mp4), "mp4");
}

// Estimates run from the largest copy to the smallest; the choice is the first preset whose
// estimate is at or under the target.
TEST(VideoCompressorTest, ChoosingAPresetForATarget) {
    std::vector<std::pair<std::string, std::int64_t>> estimates = {
        {"HighestQuality", 90'000'000}, {"1920x1080", 40'000'000}, {"1280x720", 22'000'000},
        {"960x540", 12'000'000},        {"640x480", 6'000'000},
    };
    // 25 MB: 90 MB and 40 MB are too big, and 22 MB fits, so "1280x720".
    EXPECT_EQ(VideoCompressor::choosePreset(estimates, 25'000'000), "1280x720");
    // 5 MB is under every estimate, so the smallest preset, "640x480", is used rather than no
    // answer.
    EXPECT_EQ(VideoCompressor::choosePreset(estimates, 5'000'000), "640x480");
    EXPECT_EQ(VideoCompressor::choosePreset(estimates, 100'000'000), "HighestQuality");
    // With every estimate zero the answer is the last entry rather than the first, so a zero
    // estimate does not count as a fit for the top preset.
    EXPECT_EQ(VideoCompressor::choosePreset({{"HighestQuality", 0}, {"1920x1080", 0}}, 10), "1920x1080");
    // An empty list has nothing to choose from and yields nullopt.
    EXPECT_EQ(VideoCompressor::choosePreset({}, 10), std::nullopt);
}

// The frame rate falls in steps as the input drops: 15 at 0.85 and above, 12 down to 0.6, 8 below
// it. A NaN input gets the lowest rate.
TEST(VideoCompressorTest, GifFrameRates) {
    EXPECT_EQ(VideoCompressor::gifFramesPerSecond(0.85), 15);
    EXPECT_EQ(VideoCompressor::gifFramesPerSecond(0.9), 15);
    EXPECT_EQ(VideoCompressor::gifFramesPerSecond(0.6), 12);
    // 0.59 sits just under the 0.6 seen above, pinning where 12 gives way to 8.
    EXPECT_EQ(VideoCompressor::gifFramesPerSecond(0.59), 8);
    EXPECT_EQ(VideoCompressor::gifFramesPerSecond(std::nan("")), 8);
}

TEST(VideoCompressorTest, ExportsDecodeWithTheChosenCodecAndFileType) {
    TempTree tree;
    // The `extra` arguments replace makeVideo's default encoder settings, so they add a 440 Hz
    // sine input and choose H.264 at a high quality with AAC sound; -shortest ends the file with
    // the two-second picture.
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
        // The output name is the source's stem plus "-compressed" and the container's extension,
        // in the source's folder.
        std::string output = VideoCompressor::compress(source, options(c.codec, c.container));
        EXPECT_EQ(output, tree / ("clip" + c.suffix));
        // ffprobe prints one value per line with no keys, so codec, width and height come back
        // joined by newlines.
        EXPECT_EQ(test::probe(output, "v:0", "stream=codec_name,width,height"), c.codecName + "\n320\n240");
        EXPECT_EQ(test::probe(output, "a:0", "stream=codec_name"), "aac");
        EXPECT_TRUE(MediaPreview::decodes(output, true));
        // The source is encoded at CRF 8, so any sane export comes out smaller.
        EXPECT_LT(SizeScanner::size(output), original);
    }
    std::string hevc = tree / "clip-compressed.mov";
    // HEVC in MOV must carry the hvc1 tag rather than another HEVC tag.
    EXPECT_EQ(test::probe(hevc, "v:0", "stream=codec_tag_string"), "hvc1");
}

// Uncompressed PCM sound in the source must become AAC when the file type is MP4.
TEST(VideoCompressorTest, SoundTheFileTypeCannotHoldIsReencoded) {
    TempTree tree;
    std::string source = test::makeVideo(tree, "pcm.mov", "160x120", 1, 10,
                                         {"-f", "lavfi", "-i", "sine=duration=1", "-c:v", "libx264", "-preset",
                                          "ultrafast", "-c:a", "pcm_s16le", "-shortest"});
    std::string output = VideoCompressor::compress(source, options(Codec::h264, Container::mp4));
    EXPECT_EQ(test::probe(output, "a:0", "stream=codec_name"), "aac");
}

// The encoders a sample needs that this FFmpeg lacks, said once on the test's output.
bool canMake(const std::string& sample, const std::vector<std::string>& encoders) {
    // Stops at the first missing encoder, so only one skip line is printed per sample.
    for (const std::string& encoder : encoders) {
        if (!test::hasEncoder(encoder)) {
            std::cout << "[ SKIPPED  ] " << sample << ": this FFmpeg has no " << encoder << " encoder\n";
            return false;
        }
    }
    return true;
}

// ffmpeg's own decode of a stream to the end: empty when it finds nothing wrong.
std::string decodeErrors(const std::string& path, const std::string& stream) {
    // Maps just the one stream and decodes it to the null muxer, so only its errors are reported;
    // with -v error a clean run prints nothing.
    test::ProcessResult result =
        test::run({"ffmpeg", "-v", "error", "-i", path, "-map", "0:" + stream, "-f", "null", "-"});
    // A non-zero exit is never read as clean, even when nothing was printed: it becomes "status N:
    // " before the output.
    return result.status == 0 ? result.output : "status " + std::to_string(result.status) + ": " + result.output;
}

// MOV takes Opus not at all and MP4 takes FLAC and TrueHD only as an experiment, though
// both muxers' codec tables list them: such sound becomes AAC; what the file type takes
// is copied. Either way the copy keeps its sound and its length.
TEST(VideoCompressorTest, SoundTheFileTypeTakesIsCopiedAndTheRestBecomesAac) {
    TempTree tree;
    struct Sample {
        std::string name;
        std::vector<std::string> encoders;
        std::vector<std::string> streams;  // the codec arguments of the sample
        std::string inMov;                 // the sound codec of the MOV copy
        std::string inMp4;
    };
    // Each sample names the encoders needed to make it, its codec arguments, and the sound codec
    // expected in the MOV and the MP4 copy. Only the WebM's Opus survives, and only in MP4.
    const std::vector<Sample> samples = {
        {"browser.webm",
         {"libvpx", "libopus"},
         {"-c:v", "libvpx", "-deadline", "realtime", "-b:v", "300k", "-c:a", "libopus"},
         "aac",
         "opus"},
        {"lossless.mkv",
         {"libx264", "flac"},
         {"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "flac"},
         "aac",
         "aac"},
        {"film.mkv",
         {"libx264", "truehd"},
         {"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "truehd", "-strict", "-2"},
         "aac",
         "aac"},
        {"phone.mp4", {"libx264", "aac"}, {"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"}, "aac", "aac"},
    };
    for (const Sample& sample : samples) {
        // A sample whose encoders this build lacks is skipped; the rest still run.
        if (!canMake(sample.name, sample.encoders)) continue;
        // A fixed 48 kHz sine gives every sample the same sound to compare lengths against.
        std::vector<std::string> arguments = {"-f", "lavfi", "-i", "sine=frequency=440:duration=2:sample_rate=48000"};
        arguments.insert(arguments.end(), sample.streams.begin(), sample.streams.end());
        arguments.push_back("-shortest");
        std::string source = test::makeVideo(tree, sample.name, "160x120", 2, 10, arguments);
        // An empty stream argument makes probeSeconds leave out -select_streams, so this reads the
        // container's length.
        const double seconds = test::probeSeconds(source, "", "format=duration");
        // Measured from the source, so the copies below are judged against the real length rather
        // than an assumed two seconds.
        ASSERT_NEAR(seconds, 2.0, 0.1) << sample.name;
        // HEVC in MOV is what the page starts with.
        for (const auto& [codec, container, expected] : {std::tuple{Codec::hevc, Container::mov, sample.inMov},
                                                         std::tuple{Codec::h264, Container::mp4, sample.inMp4}}) {
            std::string output;
            try {
                // A failed export is recorded and the loop moves on, so one container's failure
                // does not hide the other's result.
                output = VideoCompressor::compress(source, options(codec, container));
            } catch (const CompressionError& error) {
                ADD_FAILURE() << sample.name << " to " << VideoCompressor::rawValue(container) << ": "
                              << error.description();
                continue;
            }
            SCOPED_TRACE(output);
            EXPECT_EQ(test::probe(output, "a:0", "stream=codec_name"), expected);
            // Both the file's length and the sound stream's own length must match the source
            // within 0.15 s, so sound that was cut short or padded fails.
            EXPECT_NEAR(test::probeSeconds(output, "", "format=duration"), seconds, 0.15);
            EXPECT_NEAR(test::probeSeconds(output, "a:0", "stream=duration"), seconds, 0.15);
            EXPECT_EQ(decodeErrors(output, "a:0"), "");
            ::unlink(output.c_str());
        }
    }
}

// Sound whose rate or channels change part-way (recordings joined from parts made
// differently) is made AAC throughout, as ffmpeg does, instead of failing the copy.
TEST(VideoCompressorTest, SoundThatChangesOnTheWayIsKept) {
    // Both the joined FLAC sound and the video stream need their encoders to make the source.
    if (!canMake("changing.mkv", {"libx264", "flac"})) GTEST_SKIP();
    TempTree tree;
    struct Change {
        std::string name;
        std::string second;  // how the second part's sound is made
        bool clockTrue;      // whether the joined file's clock counts the second part right
    };
    // Joined FLAC at a new rate keeps the clock of the first rate in Matroska: the length
    // is then the container's, not the samples'.
    const std::vector<Change> changes = {
        {"channels", "sine=duration=1:sample_rate=48000,aformat=channel_layouts=stereo", true},
        {"rate", "sine=duration=1:sample_rate=44100", false}};
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // The first part is always one second of 48 kHz sine; only the second part changes
        // channels or rate.
        const std::string first = tree / (change.name + "-1.flac");
        const std::string second = tree / (change.name + "-2.flac");
        test::runOrFail(
            {"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=duration=1:sample_rate=48000", "-c:a", "flac", first});
        test::runOrFail({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", change.second, "-c:a", "flac", second});
        // A concat list file naming both parts; -safe 0 below lets the concat demuxer take these
        // absolute paths.
        const std::string list = tree.write(change.name + ".txt", "file '" + first + "'\nfile '" + second + "'\n");
        const std::string joined = tree / (change.name + ".mka");
        // Stream copy joins the FLAC parts without re-encoding, so the change part-way is kept in
        // the joined sound.
        test::runOrFail({"ffmpeg", "-v", "error", "-f", "concat", "-safe", "0", "-i", list, "-c", "copy", joined});
        const std::string source = tree / (change.name + ".mkv");
        // Puts two seconds of test picture with the joined sound into Matroska, copying the sound
        // as it is.
        test::runOrFail(
            {"ffmpeg",  "-v",      "error",     "-f",   "lavfi", "-i",  "testsrc=size=160x120:rate=10:duration=2",
             "-i",      joined,    "-map",      "0:v",  "-map",  "1:a", "-c:v",
             "libx264", "-preset", "ultrafast", "-c:a", "copy",  source});
        for (Container container : {Container::mov, Container::mp4}) {
            std::string output;
            try {
                output = VideoCompressor::compress(source, options(Codec::h264, container));
            } catch (const CompressionError& error) {
                ADD_FAILURE() << VideoCompressor::rawValue(container) << ": " << error.description();
                continue;
            }
            SCOPED_TRACE(output);
            EXPECT_EQ(test::probe(output, "a:0", "stream=codec_name"), "aac");
            EXPECT_EQ(decodeErrors(output, "a:0"), "");
            const double seconds = test::probeSeconds(output, "a:0", "stream=duration");
            // For the rate change the container's clock undercounts the second part, so only a
            // lower bound on the length is checked.
            if (change.clockTrue) {
                EXPECT_NEAR(seconds, 2.0, 0.1);
            } else {
                EXPECT_GE(seconds, 1.95);
            }
            ::unlink(output.c_str());
        }
    }
}

// A transport stream's clock starts at 1.4 s, a TV recording's where the broadcast clock
// stood; the copy starts at 0 either way, with nothing in front of the picture.
TEST(VideoCompressorTest, CopiesStartAtZeroWhateverTheSourcesClock) {
    TempTree tree;
    std::vector<std::string> sound = {"-f",        "lavfi", "-i",  "sine=duration=2", "-c:v", "libx264", "-preset",
                                      "ultrafast", "-c:a",  "aac", "-shortest"};
    std::vector<std::string> late = sound;
    // -output_ts_offset 20000 shifts every timestamp by 20,000 seconds, standing in for a
    // broadcast clock.
    late.insert(late.end(), {"-output_ts_offset", "20000"});
    const std::string plain = test::makeVideo(tree, "plain.ts", "160x120", 2, 10, sound);
    const std::string broadcast = test::makeVideo(tree, "broadcast.ts", "160x120", 2, 10, late);
    ASSERT_NEAR(test::probeSeconds(plain, "", "format=start_time"), 1.4, 0.1);
    // Confirms the offset took hold before the copies are judged against it.
    ASSERT_GE(test::probeSeconds(broadcast, "", "format=start_time"), 20'000.0);
    for (const std::string& source : {plain, broadcast}) {
        for (Container container : {Container::mp4, Container::mov}) {
            std::string output = VideoCompressor::compress(source, options(Codec::h264, container));
            SCOPED_TRACE(output);
            EXPECT_NEAR(test::probeSeconds(output, "", "format=duration"), 2.0, 0.15);
            // Both streams must start within 0.05 s of zero, whatever the source clock was.
            EXPECT_NEAR(test::probeSeconds(output, "v:0", "stream=start_time"), 0.0, 0.05);
            EXPECT_NEAR(test::probeSeconds(output, "a:0", "stream=start_time"), 0.0, 0.05);
            EXPECT_NEAR(test::probeSeconds(output, "v:0", "stream=duration"), 2.0, 0.15);
            // -count_frames makes ffprobe decode and count them: 2 s at 10 fps is 20, so no frame
            // is dropped or added at the start.
            EXPECT_EQ(test::probe(output, "v:0", "stream=nb_read_frames", true), "20");
            ::unlink(output.c_str());
        }
    }
}

// Two recordings whose length the header does not tell: parts of a transport stream
// joined (the library reads the length from the last clock, which restarted: half) and a
// live-recorded WebM (no length at all). The target holds for both, and the WebM makes a
// GIF of its whole length.
TEST(VideoCompressorTest, ASizeTargetHoldsWhenTheHeaderHasNoTrueLength) {
    TempTree tree;
    // alls=80 with allf=t adds strong noise that changes every frame, so the picture stays large
    // after encoding.
    const std::vector<std::string> noise = {"-f", "lavfi", "-i", "sine=duration=1", "-vf", "noise=alls=80:allf=t"};
    std::vector<std::string> part = noise;
    part.insert(part.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-crf", "12", "-c:a", "aac", "-shortest"});
    std::string first = test::makeVideo(tree, "part1.ts", "480x270", 1, 25, part);
    std::string second = test::makeVideo(tree, "part2.ts", "480x270", 1, 25, part);
    // Joining the raw bytes of two transport streams gives one stream whose clock restarts
    // part-way.
    std::vector<std::string> sources = {tree.write("joined.ts", test::readFile(first) + test::readFile(second))};
    if (canMake("live.webm", {"libvpx", "libopus"})) {
        std::vector<std::string> live = {"-f",        "lavfi",
                                         "-i",        "sine=duration=2",
                                         "-vf",       "noise=alls=80:allf=t",
                                         "-c:v",      "libvpx",
                                         "-b:v",      "6M",
                                         "-deadline", "realtime",
                                         "-c:a",      "libopus",
                                         "-shortest", "-f",
                                         "webm",      "-live",
                                         "1"};
        // -live 1 writes the WebM as a live stream, leaving no length in the header.
        sources.push_back(test::makeVideo(tree, "live.webm", "480x270", 2, 25, live));
        ASSERT_TRUE(std::isnan(test::probeSeconds(sources.back(), "", "format=duration")));
    }
    const std::int64_t target = 200'000;
    for (const std::string& source : sources) {
        SCOPED_TRACE(source);
        // The source must be more than twice the target, so meeting the target really needs
        // shrinking.
        ASSERT_GT(static_cast<std::int64_t>(test::readFile(source).size()), target * 2);
        std::string output =
            VideoCompressor::compress(source, options(Codec::h264, Container::mp4, Resolution::original, target));
        std::int64_t bytes = static_cast<std::int64_t>(test::readFile(output).size());
        // The target may be overshot by at most one twentieth: 200,000 plus 10,000, so 210,000
        // bytes.
        EXPECT_LE(bytes, target + target / 20);
        // At least half the target must be used, so the copy is not far smaller than asked.
        EXPECT_GE(bytes, target / 2);
        EXPECT_NEAR(test::probeSeconds(output, "", "format=duration"), 2.0, 0.15);
    }
    if (sources.size() > 1) {
        std::string gif = VideoCompressor::makeGIF(sources.back(), 8, 80);
        // At 8 fps the WebM's two seconds must give 16 frames; fewer would mean the missing length
        // cut the GIF short.
        EXPECT_EQ(test::probe(gif, "v:0", "stream=nb_read_frames", true), "16");
    }
    // A live Matroska whose sound comes in frames shorter than its clock's tick: ties are
    // no jumps, so the length measured is the length, and the GIF has no frame more.
    if (canMake("live.mkv", {"libx264", "truehd"})) {
        std::string live = test::makeVideo(
            tree, "live.mkv", "160x120", 2, 25,
            {"-f", "lavfi", "-i", "sine=duration=2:sample_rate=48000", "-c:v", "libx264", "-preset", "ultrafast",
             "-c:a", "truehd", "-strict", "-2", "-shortest", "-f", "matroska", "-live", "1"});
        // As with the WebM, the live Matroska must have no length in its header for this check to
        // mean anything.
        ASSERT_TRUE(std::isnan(test::probeSeconds(live, "", "format=duration")));
        std::string gif = VideoCompressor::makeGIF(live, 8, 80);
        EXPECT_EQ(test::probe(gif, "v:0", "stream=nb_read_frames", true), "16");
    }
}

// The side data ffprobe shows for a file's video stream ("stream_side_data") or its first
// frame ("frame_side_data").
std::string sideData(const std::string& path, const std::string& entries) {
    // -read_intervals "%+#1" limits the read to the first packet from the start, so frame entries
    // come from the first frame only.
    return test::run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-read_intervals", "%+#1", "-show_entries",
                      entries, "-of", "default=noprint_wrappers=1", path})
        .output;
}

// HDR10 as a camera or a grading tool writes it: ten bits, PQ, and the mastering display
// and light levels in the pictures' SEI. The copy keeps them in the pictures and in the
// container, in either codec; a copy whose description is only in the container (after
// the H.264 copy is put in Matroska) passes it on too.
TEST(VideoCompressorTest, Hdr10KeepsItsMasteringDisplayAndLightLevels) {
    if (!canMake("hdr10.mkv", {"libx265", "libx264"})) GTEST_SKIP();
    TempTree tree;
    // In the x265 master-display form; the expected lines below are these same numbers over 50,000
    // for the primaries and white point and over 10,000 for luminance.
    const std::string display = "G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,1)";
    const std::string source = test::makeVideo(
        tree, "hdr10.mkv", "160x120", 0.5, 10,
        {"-pix_fmt", "yuv420p10le", "-color_primaries", "bt2020", "-color_trc", "smpte2084", "-colorspace", "bt2020nc",
         "-c:v", "libx265", "-x265-params", "log-level=none:master-display=" + display + ":max-cll=1000,400"});
    // The text ffprobe prints for the mastering display and light levels; max-cll=1000,400 gives
    // max_content 1000 and max_average 400.
    const std::vector<std::string> described = {"side_data_type=Mastering display metadata",
                                                "red_x=34000/50000",
                                                "red_y=16000/50000",
                                                "green_x=13250/50000",
                                                "green_y=34500/50000",
                                                "blue_x=7500/50000",
                                                "blue_y=3000/50000",
                                                "white_point_x=15635/50000",
                                                "white_point_y=16450/50000",
                                                "min_luminance=1/10000",
                                                "max_luminance=10000000/10000",
                                                "side_data_type=Content light level metadata",
                                                "max_content=1000",
                                                "max_average=400"};
    auto expectDescribed = [&](const std::string& text, const std::string& where) {
        for (const std::string& line : described) {
            // Matching each line with its newline stops a prefix from passing, such as
            // "max_content=1000" being found inside "max_content=10000".
            EXPECT_NE(text.find(line + "\n"), std::string::npos) << where << " lacks " << line << " in:\n" << text;
        }
    };
    // The source's container carries no side data, so whatever the copies have there came from the
    // compressor.
    ASSERT_EQ(sideData(source, "stream_side_data"), "");  // only the pictures carry it
    expectDescribed(sideData(source, "frame_side_data"), "the source's first frame");

    std::string hevc = VideoCompressor::compress(source, options(Codec::hevc, Container::mov));
    std::string h264 = VideoCompressor::compress(source, options(Codec::h264, Container::mp4));
    for (const std::string& output : {hevc, h264}) {
        SCOPED_TRACE(output);
        // ffprobe prints the fields in its own order, not the order asked for, so the colour space
        // comes before the transfer.
        EXPECT_EQ(test::probe(output, "v:0", "stream=pix_fmt,color_space,color_transfer,color_primaries"),
                  "yuv420p10le\nbt2020nc\nsmpte2084\nbt2020");
        expectDescribed(sideData(output, "stream_side_data"), "the container");
    }
    // FFmpeg 5.1 reads the description from HEVC pictures only; for H.264 the SEI itself is
    // looked for in the stream.
    expectDescribed(sideData(hevc, "frame_side_data"), "the HEVC copy's first frame");
    // The trace_headers filter logs each parsed header of the copied H.264 stream, including its
    // SEI messages.
    std::string trace =
        test::run({"ffmpeg", "-v", "trace", "-i", h264, "-c", "copy", "-bsf:v", "trace_headers", "-f", "null", "-"})
            .output;
    EXPECT_NE(trace.find("Mastering Display Colour Volume"), std::string::npos);
    // The light-level SEI field must read 1000, shown by the trace in binary and in decimal.
    EXPECT_NE(trace.find("max_content_light_level                      0000001111101000 = 1000"), std::string::npos);

    std::string boxed = tree / "boxed.mkv";
    // Remuxing the H.264 copy into Matroska leaves the description only at stream level, as the
    // two asserts below confirm.
    test::runOrFail({"ffmpeg", "-v", "error", "-i", h264, "-c", "copy", boxed});
    ASSERT_EQ(sideData(boxed, "frame_side_data").find("Mastering"), std::string::npos);
    ASSERT_NE(sideData(boxed, "stream_side_data").find("Mastering"), std::string::npos);
    // Exporting that file to HEVC must put the description back into the pictures as well as the
    // container.
    std::string again = VideoCompressor::compress(boxed, options(Codec::hevc, Container::mp4));
    expectDescribed(sideData(again, "stream_side_data"), "the container");
    expectDescribed(sideData(again, "frame_side_data"), "the first frame");
}

TEST(VideoCompressorTest, PresetsScaleDownToTheirBox) {
    TempTree tree;
    std::string source = test::makeVideo(tree, "wide.mp4", "1920x1080", 0.4, 10);
    // 1920x1080 into the 720p box gives exactly 1280x720, the aspect ratio matching.
    std::string output = VideoCompressor::compress(source, options(Codec::h264, Container::mp4, Resolution::p720));
    EXPECT_EQ(test::probe(output, "v:0", "stream=width,height"), "1280\n720");
    // A box never enlarges.
    std::string small = test::makeVideo(tree, "small.mp4", "320x240", 0.4, 10);
    // A 320x240 source under a 1080p preset keeps its own size.
    output = VideoCompressor::compress(small, options(Codec::h264, Container::mp4, Resolution::p1080));
    EXPECT_EQ(test::probe(output, "v:0", "stream=width,height"), "320\n240");
}

TEST(VideoCompressorTest, APortraitVideoKeepsItsOrientation) {
    TempTree tree;
    std::string stored = test::makeVideo(tree, "stored.mp4", "320x240", 1, 10);
    // The stored picture is 320x240 landscape; the 90-degree display matrix makes it portrait when
    // played.
    std::string portrait = test::rotateVideo(stored, tree / "portrait.mov", 90);
    std::string output = VideoCompressor::compress(portrait, options(Codec::h264, Container::mp4));
    // The copy is 240x320 and has no rotation side data: the turn is put into the pixels, not
    // carried as a tag.
    EXPECT_EQ(test::probe(output, "v:0", "stream=width,height"), "240\n320");
    EXPECT_EQ(test::probe(output, "v:0", "stream_side_data=rotation"), "");
    // The top row of the test pattern stays at the left after a clockwise quarter turn.
    std::optional<MediaPreview::RgbaPicture> thumbnail = MediaPreview::thumbnail(portrait, true, 64);
    ASSERT_TRUE(thumbnail.has_value());
    // Fitting upright 240x320 into 64 on the longer side gives 48x64.
    EXPECT_EQ(thumbnail->width, 48);
    EXPECT_EQ(thumbnail->height, 64);
}

TEST(VideoCompressorTest, ATargetPicksASmallerPreset) {
    TempTree tree;
    std::string source = test::makeVideo(tree, "big.mp4", "1280x720", 1, 10);
    // The highest-quality estimate is far above 30 kB; the smallest preset fits.
    std::string output =
        VideoCompressor::compress(source, options(Codec::h264, Container::mp4, Resolution::original, 30'000));
    // 30 kB fits only the smallest preset; its 640x480 box holds 1280x720 as 640x360.
    EXPECT_EQ(test::probe(output, "v:0", "stream=width,height"), "640\n360");
    // A target far above every estimate leaves the 720p choice as it is.
    output = VideoCompressor::compress(source, options(Codec::h264, Container::mp4, Resolution::p720, 1'000'000'000));
    EXPECT_EQ(test::probe(output, "v:0", "stream=width,height"), "1280\n720");
}

TEST(VideoCompressorTest, BadInputsFailWithASentenceAndLeaveNothing) {
    TempTree tree;
    tree.mkdir("out");
    std::string good = test::makeVideo(tree, "good.mp4", "160x120", 1, 10);
    std::string whole = test::readFile(good);
    // Text, an empty file, the first third of a good MP4, and a playlist pointing at the good
    // file, each under a video extension.
    std::vector<std::string> sources = {
        tree.write("notes.mp4", "just some text, not a video\n"),
        tree.write("empty.mov", ""),
        tree.write("truncated.mp4", whole.substr(0, whole.size() / 3)),
        tree.write("playlist.mp4", "#EXTM3U\n#EXTINF:1,\nfile://" + good + "\n"),
    };
    for (const std::string& source : sources) {
        Options request = options(Codec::h264, Container::mp4);
        // Failures go to a separate folder so the check at the end sees only what the failed
        // exports left.
        request.folder = tree / "out";
        try {
            VideoCompressor::compress(source, request);
            ADD_FAILURE() << source << " exported";
        } catch (const CompressionError& error) {
            EXPECT_EQ(error.kind(), CompressionError::Kind::exportFailed) << source;
            // rfind with position 0 can match only at the start, so this checks the prefix.
            EXPECT_EQ(error.description().rfind("Video export failed: ", 0), 0u) << error.description();
        }
        // GIF making and thumbnails must refuse the same inputs.
        EXPECT_THROW(VideoCompressor::makeGIF(source, 8, 480, 20.0, tree / "out"), std::exception) << source;
        EXPECT_FALSE(MediaPreview::thumbnail(source, true, 64).has_value()) << source;
    }
    // No partial or temporary file may remain from any failed attempt.
    EXPECT_TRUE(test::folderNames(tree / "out").empty());
}

TEST(VideoCompressorTest, AStoppedExportLeavesNothing) {
    TempTree tree;
    std::string source = test::makeVideo(tree, "clip.mp4", "160x120", 1, 10);
    // The stop flag is already set before the calls, so each must stop and throw before finishing.
    std::atomic<bool> stop{true};
    EXPECT_THROW(VideoCompressor::compress(source, options(Codec::h264, Container::mp4), &stop), CompressionError);
    EXPECT_THROW(VideoCompressor::makeGIF(source, 8, 480, 20.0, std::nullopt, &stop), CompressionError);
    // The tree must hold only the source afterwards, with nothing left next to it.
    EXPECT_EQ(test::folderNames(tree.path()), std::vector<std::string>{"clip.mp4"});
}

TEST(GifMakerTest, FramesLoopAndSize) {
    TempTree tree;
    std::string source = test::makeVideo(tree, "clip.mp4", "160x120", 3, 25);
    // Arguments are frame rate and size: 12 fps, and 80 bounding the longer side.
    std::string gif = VideoCompressor::makeGIF(source, 12, 80);
    EXPECT_EQ(gif, tree / "clip-compressed.gif");
    // 3 s at 12 fps is 36 frames.
    EXPECT_EQ(test::probe(gif, "v:0", "stream=nb_read_frames", true), "36");
    // 160x120 with its longer side at 80 gives 80x60.
    EXPECT_EQ(test::probe(gif, "v:0", "stream=width,height"), "80\n60");
    std::string bytes = test::readFile(gif);
    // The looping extension is found by its 11-character identifier; the five bytes checked follow
    // it.
    std::size_t loop = bytes.find("NETSCAPE2.0");
    ASSERT_NE(loop, std::string::npos);
    EXPECT_EQ(bytes.substr(loop + 11, 5), std::string("\x03\x01\x00\x00\x00", 5));  // loop count 0: for ever
    EXPECT_TRUE(MediaPreview::decodes(gif, false));
}

TEST(GifMakerTest, LengthIsCappedAndAShortClipGivesOneFrame) {
    TempTree tree;
    std::string source = test::makeVideo(tree, "long.mp4", "160x120", 4, 10);
    // The 2.0 s cap on a 4 s source at 8 fps gives 16 frames.
    EXPECT_EQ(test::probe(VideoCompressor::makeGIF(source, 8, 480, 2.0), "v:0", "stream=nb_read_frames", true), "16");
    std::string blink = test::makeVideo(tree, "blink.mp4", "160x120", 0.05, 25);
    // The clip lasts 0.05 s, less than one frame at 8 fps, yet still gives one frame rather than
    // an empty GIF.
    EXPECT_EQ(test::probe(VideoCompressor::makeGIF(blink, 8), "v:0", "stream=nb_read_frames", true), "1");
}

TEST(GifMakerTest, PortraitFramesStandUpright) {
    TempTree tree;
    std::string stored = test::makeVideo(tree, "stored.mp4", "320x240", 1, 10);
    std::string portrait = test::rotateVideo(stored, tree / "portrait.mov", 90);
    std::string gif = VideoCompressor::makeGIF(portrait, 8, 160);
    // The upright picture is 240x320; with 160 on the longer side that is 120x160.
    EXPECT_EQ(test::probe(gif, "v:0", "stream=width,height"), "120\n160");
}

// The grey levels ffmpeg decodes at the middle of the top and bottom halves of the first
// frame (range and matrix applied as a player would).
std::pair<int, int> topAndBottomGrey(const std::string& path) {
    // Decodes the first frame, converts it to full-range grey, and writes one byte per pixel to
    // the output.
    test::ProcessResult result = test::run({"ffmpeg", "-v", "error", "-i", path, "-frames:v", "1", "-vf",
                                            "scale=out_range=full,format=gray", "-f", "rawvideo", "-"});
    EXPECT_EQ(result.status, 0) << result.output;
    const std::string& pixels = result.output;
    // The picture is two 128x64 halves stacked, so 128 by 128 bytes; any other size gives -1, -1.
    if (pixels.size() != 128u * 128u) return {-1, -1};
    // Column 64 is the middle of a row; rows 32 and 96 are the middles of the top and bottom
    // halves.
    auto at = [&](int row) { return static_cast<int>(static_cast<unsigned char>(pixels[row * 128 + 64])); };
    return {at(32), at(96)};
}

TEST(VideoCompressorTest, FullRangeVideosKeepTheirBlackAndWhite) {
    TempTree tree;
    // White above black, stored as full-range (yuvj420p) H.264, as many phones record.
    std::string source = tree / "phone.mp4";
    // Two colour sources stacked by vstack: white on top, black below, 128x128 in all.
    test::runOrFail({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                     "color=white:size=128x64:rate=10:duration=1[a];color=black:size=128x64:rate=10:duration=1[b];"
                     "[a][b]vstack",
                     "-pix_fmt", "yuvj420p", "-c:v", "libx264", "-preset", "ultrafast", "-crf", "10", source});
    // The source's own decode is the reference, so the copies are compared with what a player
    // shows for it.
    std::pair<int, int> levels = topAndBottomGrey(source);
    EXPECT_GE(levels.first, 250);
    EXPECT_LE(levels.second, 5);
    for (Codec codec : {Codec::h264, Codec::hevc}) {
        std::string output = VideoCompressor::compress(source, options(codec, Container::mp4));
        std::pair<int, int> copy = topAndBottomGrey(output);
        // Each copy's white and black must stay within 3 grey levels of the source's.
        EXPECT_NEAR(copy.first, levels.first, 3) << output;
        EXPECT_NEAR(copy.second, levels.second, 3) << output;
        // Flagged limited, or not flagged, which players read as limited.
        std::string flags = test::probe(output, "v:0", "stream=pix_fmt,color_range");
        // Only an 8-bit limited-range or unflagged copy passes; a copy still flagged full range
        // fails.
        EXPECT_TRUE(flags == "yuv420p\ntv" || flags == "yuv420p\nunknown") << output << ": " << flags;
        ::unlink(output.c_str());
    }
}

TEST(VideoCompressorTest, TenBitHdrKeepsItsDepthWithItsTags) {
    TempTree tree;
    // An HLG source: 10-bit 4:2:0 with BT.2020 colours and the ARIB STD-B67 transfer.
    std::string source =
        test::makeVideo(tree, "hlg.mov", "320x240", 1, 10,
                        {"-pix_fmt", "yuv420p10le", "-color_primaries", "bt2020", "-color_trc", "arib-std-b67",
                         "-colorspace", "bt2020nc", "-c:v", "libx265", "-x265-params", "log-level=none", "-crf", "10"});
    ASSERT_EQ(test::probe(source, "v:0", "stream=pix_fmt,color_transfer"), "yuv420p10le\narib-std-b67");
    for (Codec codec : {Codec::hevc, Codec::h264}) {
        std::string output = VideoCompressor::compress(source, options(codec, Container::mov));
        // Depth and all three colour tags must survive in both codecs; as above, ffprobe orders
        // the fields itself.
        EXPECT_EQ(test::probe(output, "v:0", "stream=pix_fmt,color_transfer,color_primaries,color_space"),
                  "yuv420p10le\nbt2020nc\narib-std-b67\nbt2020")
            << output;
        EXPECT_TRUE(MediaPreview::decodes(output, true));
        ::unlink(output.c_str());
    }
    // An ordinary 8-bit video stays 8-bit.
    std::string plain = test::makeVideo(tree, "plain.mp4", "160x120", 0.5, 10);
    // An 8-bit source must not be raised to 10 bits by the HEVC export.
    EXPECT_EQ(
        test::probe(VideoCompressor::compress(plain, options(Codec::hevc, Container::mp4)), "v:0", "stream=pix_fmt"),
        "yuv420p");
}

TEST(VideoCompressorTest, ASizeTargetIsMetByANoisyVideo) {
    TempTree tree;
    // Noise no encoder can shrink much: at its quality setting the copy would be far larger.
    std::string source =
        test::makeVideo(tree, "noise.mp4", "1920x1080", 1, 25,
                        {"-vf", "noise=alls=80:allf=t", "-c:v", "libx264", "-preset", "ultrafast", "-crf", "16"});
    const std::int64_t target = 1'500'000;
    // As before, the source must be more than twice the target, so meeting it takes work.
    ASSERT_GT(static_cast<std::int64_t>(test::readFile(source).size()), target * 2);
    std::string output =
        VideoCompressor::compress(source, options(Codec::h264, Container::mp4, Resolution::original, target));
    std::int64_t bytes = static_cast<std::int64_t>(test::readFile(output).size());
    // Here the target is a hard cap with no slack, unlike the five percent allowed for sources
    // with no true length.
    EXPECT_LE(bytes, target);
    EXPECT_GE(bytes, target / 2);  // the cap is not so tight that the copy is needlessly poor
    EXPECT_TRUE(MediaPreview::decodes(output, true));
}

TEST(VideoCompressorTest, JoinedTransportStreamsAreExportedWhole) {
    TempTree tree;
    // The same one-second sound and encoder arguments go to both parts.
    std::vector<std::string> sound = {"-f",        "lavfi", "-i",  "sine=duration=1", "-c:v", "libx264", "-preset",
                                      "ultrafast", "-c:a",  "aac", "-shortest"};
    std::string first = test::makeVideo(tree, "part1.ts", "160x120", 1, 10, sound);
    std::string second = test::makeVideo(tree, "part2.ts", "160x120", 1, 10, sound);
    // Both parts start their clock at the same time, as camera parts and restarted
    // recordings do.
    std::string joined = tree.write("joined.ts", test::readFile(first) + test::readFile(second));
    for (Container container : {Container::mp4, Container::mov}) {
        std::string output = VideoCompressor::compress(joined, options(Codec::h264, container));
        // 20 frames is both one-second parts at 10 fps; 10 would mean the second part was lost.
        EXPECT_EQ(test::probe(output, "v:0", "stream=nb_read_frames", true), "20") << output;
        double seconds = std::stod(test::probe(output, "v:0", "stream=duration"));
        // A looser bound than elsewhere, 0.3 s, for the length across the join.
        EXPECT_NEAR(seconds, 2.0, 0.3) << output;
        EXPECT_EQ(test::probe(output, "a:0", "stream=codec_name"), "aac");
    }
}

TEST(VideoCompressorTest, FilesThatAreNoVideoSayWhatIsWrongByName) {
    TempTree tree;
    std::string photo = test::makePicture(tree, "photo.jpg", 64, 48);
    // A JPEG under an MP4 name, so the extension says video and the content does not.
    std::string renamed = tree.write("holiday.mp4", test::readFile(photo));
    std::string voice = tree / "voice.mp4";
    // An MP4 with only AAC sound and no picture.
    test::runOrFail({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=duration=1", "-c:a", "aac", voice});
    struct Case {
        std::string source;
        std::string reason;
    };
    for (const Case& c :
         {Case{renamed, "holiday.mp4 isn't a video file this app can read"},
          Case{voice, "voice.mp4 has no video track"}, Case{tree / "gone.mp4", "gone.mp4 can't be opened"}}) {
        try {
            VideoCompressor::compress(c.source, options(Codec::h264, Container::mp4));
            ADD_FAILURE() << c.source << " exported";
        } catch (const CompressionError& error) {
            // compress puts "Video export failed: " before the reason.
            EXPECT_EQ(error.description(), "Video export failed: " + c.reason);
        }
        try {
            VideoCompressor::makeGIF(c.source);
            ADD_FAILURE() << c.source << " made a GIF";
        } catch (const std::runtime_error& error) {
            // makeGIF's error is caught as std::runtime_error and carries the reason alone, with
            // no prefix.
            EXPECT_EQ(std::string(error.what()), c.reason);
        }
    }
}

// Writes beyond `bytes` fail (EFBIG), as they would on a full disk, for the life of the
// object.
class FileSizeLimit {
public:
    // Only the soft limit is changed, so the saved values can be put back in the destructor.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of the signal
        // ending the test process.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limit before the signal handler, the reverse of the constructor's order.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    // The limit as it was before this object, put back on destruction.
    struct rlimit saved_ {};
    // The SIGXFSZ handler in place before this object.
    void (*previous_)(int) = nullptr;
};

TEST(VideoCompressorTest, AFullDiskFailsCleanlyAndLeavesNothing) {
    TempTree tree;
    // The source and photo are made before the limit, which applies to every file this process
    // writes.
    std::string source = test::makeVideo(tree, "clip.mp4", "320x240", 2, 15);
    std::string photo = test::makePicture(tree, "photo.png", 400, 300);
    tree.mkdir("out");
    {
        // 4,000 bytes is too little for any of the copies below, so each write fails part-way.
        FileSizeLimit limit(4'000);
        Options request = options(Codec::h264, Container::mp4);
        request.folder = tree / "out";
        EXPECT_THROW(VideoCompressor::compress(source, request), CompressionError);
        try {
            VideoCompressor::makeGIF(source, 12, 320, 20.0, tree / "out");
            ADD_FAILURE() << "a GIF was written past the limit";
        } catch (const CompressionError& error) {
            // The GIF failure is named by the file that could not be written.
            EXPECT_EQ(error.description(), "Couldn't write clip-compressed.gif");
        }
        ImageCompressor::Options image{ImageCompressor::Format::png, 0.7, ImageCompressor::Resize::original(),
                                       std::nullopt, tree / "out"};
        // The image compressor must fail the same way under the limit.
        EXPECT_THROW(ImageCompressor::compress(photo, image), CompressionError);
    }
    // Checked after the block, once the limit is lifted, so each failed write removed its partial
    // file.
    EXPECT_TRUE(test::folderNames(tree / "out").empty());
}

TEST(VideoCompressorTest, TheCopyOfAPrivateVideoIsNoMoreOpenThanTheOriginal) {
    TempTree tree;
    std::string source = test::makeVideo(tree, "private.mp4", "160x120", 0.5, 10);
    ASSERT_EQ(::chmod(source.c_str(), 0600), 0);
    // Both the MP4 export and the GIF are checked.
    for (const std::string& copy : {VideoCompressor::compress(source, options(Codec::h264, Container::mp4)),
                                    VideoCompressor::makeGIF(source, 8, 80)}) {
        struct stat info {};
        ASSERT_EQ(::stat(copy.c_str(), &info), 0);
        // Masking with 07777 keeps only the permission, set-id and sticky bits, all of which must
        // equal the source's 0600.
        EXPECT_EQ(info.st_mode & 07777, 0600u) << copy;
    }
}

TEST(VideoCompressorTest, AReadOnlyVideoGivesAReadOnlyCopy) {
    // The libraries open the copy for writing by name, so it must stay writable while it
    // is made, whatever bits it ends with.
    TempTree tree;
    // Owner-only read, and read for owner and group: neither leaves any write bit.
    for (unsigned mode : {0400u, 0440u}) {
        std::string source = test::makeVideo(tree, "camera-" + std::to_string(mode) + ".mp4", "160x120", 0.5, 10);
        ASSERT_EQ(::chmod(source.c_str(), mode), 0);
        for (const std::string& copy : {VideoCompressor::compress(source, options(Codec::h264, Container::mp4)),
                                        VideoCompressor::makeGIF(source, 8, 80)}) {
            struct stat info {};
            ASSERT_EQ(::stat(copy.c_str(), &info), 0);
            // The copy ends with exactly the source's bits, even without write permission.
            EXPECT_EQ(info.st_mode & 07777, mode) << copy;
            // The copies must still decode; true is passed only for the MP4, as elsewhere for
            // video files.
            EXPECT_TRUE(MediaPreview::decodes(copy, copy.ends_with(".mp4"))) << copy;
        }
    }
}

}  // namespace
}  // namespace korvane
