#pragma once

// Small media made on the spot for the compression tests: pictures through libvips and
// ImageMagick, videos through the ffmpeg command, a portrait video by giving a stored
// landscape one a display matrix, and probes that read results back with ffprobe,
// vipsheader and ImageMagick.

#include <vips/vips.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "compress/media_libraries.h"
#include "support/process.h"
#include "support/temp_tree.h"

// x265 keeps one allocation for the life of the process (the HEIC encoder and the video
// export both start it); that is the library's, not ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libx265.so\n";
}

namespace korvane::test {

inline void runOrFail(const std::vector<std::string>& argv) {
    ProcessResult result = run(argv);
    ASSERT_EQ(result.status, 0) << argv[0] << ": " << result.output;
}

// A photo-like picture: a gradient with noise, so lossy encoders have work to do.
inline std::string makePicture(const TempTree& tree, const std::string& name, int width, int height) {
    std::string path = tree / name;
    runOrFail({"convert", "-size", std::to_string(width) + "x" + std::to_string(height), "gradient:#2050a0-#f0c040",
               "-attenuate", "0.4", "+noise", "Gaussian", "-quality", "95", path});
    return path;
}

// `source` saved again by libvips with an EXIF artist and orientation tag.
inline std::string tagPicture(const std::string& source, const std::string& path, int orientation) {
    MediaLibraries::start();
    VipsImage* image = vips_image_new_from_file(source.c_str(), nullptr);
    EXPECT_NE(image, nullptr);
    VipsImage* copy = nullptr;
    vips_copy(image, &copy, nullptr);
    vips_image_set_string(copy, "exif-ifd0-Artist", "Korvane Test");
    vips_image_set_int(copy, "orientation", orientation);
    EXPECT_EQ(vips_image_write_to_file(copy, path.c_str(), "Q", 95, nullptr), 0);
    g_object_unref(copy);
    g_object_unref(image);
    return path;
}

struct PictureInfo {
    int width = 0;
    int height = 0;
    int orientation = 0;  // 0 when there is no tag
    std::string artist;
};

inline PictureInfo readPicture(const std::string& path) {
    MediaLibraries::start();
    PictureInfo info;
    VipsImage* image = vips_image_new_from_file(path.c_str(), nullptr);
    if (!image) return info;
    info.width = vips_image_get_width(image);
    info.height = vips_image_get_height(image);
    int orientation = 0;
    if (vips_image_get_typeof(image, "orientation") && vips_image_get_int(image, "orientation", &orientation) == 0) {
        info.orientation = orientation;
    }
    const char* artist = nullptr;
    if (vips_image_get_typeof(image, "exif-ifd0-Artist") &&
        vips_image_get_string(image, "exif-ifd0-Artist", &artist) == 0 && artist) {
        info.artist = artist;
    }
    g_object_unref(image);
    return info;
}

// A test pattern video made by the ffmpeg command; `extra` goes before the output name.
inline std::string makeVideo(const TempTree& tree, const std::string& name, const std::string& size, double seconds,
                             int rate, const std::vector<std::string>& extra = {}) {
    std::string path = tree / name;
    std::vector<std::string> argv = {
        "ffmpeg", "-v",
        "error",  "-y",
        "-f",     "lavfi",
        "-i",     "testsrc=size=" + size + ":rate=" + std::to_string(rate) + ":duration=" + std::to_string(seconds)};
    argv.insert(argv.end(), extra.begin(), extra.end());
    if (extra.empty()) argv.insert(argv.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-crf", "10"});
    argv.push_back(path);
    runOrFail(argv);
    return path;
}

// Whether this FFmpeg build has the named encoder ("libopus", "truehd"); samples made
// with one it lacks are skipped.
inline bool hasEncoder(const std::string& name) {
    MediaLibraries::start();
    return avcodec_find_encoder_by_name(name.c_str()) != nullptr;
}

// Seconds as ffprobe reads them ("format=duration", "v:0" "stream=start_time"); NaN when
// it gives no number.
inline double probeSeconds(const std::string& path, const std::string& stream, const std::string& entry);

// Copies a video's packets into a MOV whose video stream carries a display matrix that
// turns the picture by `degrees` clockwise, as phones store portrait videos.
inline std::string rotateVideo(const std::string& source, const std::string& path, double degrees) {
    AVFormatContext* input = nullptr;
    EXPECT_EQ(avformat_open_input(&input, source.c_str(), nullptr, nullptr), 0);
    avformat_find_stream_info(input, nullptr);
    AVFormatContext* output = nullptr;
    avformat_alloc_output_context2(&output, nullptr, "mov", path.c_str());
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        AVStream* stream = avformat_new_stream(output, nullptr);
        avcodec_parameters_copy(stream->codecpar, input->streams[i]->codecpar);
        stream->codecpar->codec_tag = 0;
        stream->time_base = input->streams[i]->time_base;
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            auto* matrix = reinterpret_cast<int32_t*>(
                av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, sizeof(int32_t) * 9));
            av_display_rotation_set(matrix, -degrees);
        }
    }
    avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE);
    EXPECT_EQ(avformat_write_header(output, nullptr), 0);
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(input, packet) >= 0) {
        av_packet_rescale_ts(packet, input->streams[packet->stream_index]->time_base,
                             output->streams[packet->stream_index]->time_base);
        packet->pos = -1;
        av_interleaved_write_frame(output, packet);
    }
    av_write_trailer(output);
    av_packet_free(&packet);
    avio_closep(&output->pb);
    avformat_free_context(output);
    avformat_close_input(&input);
    return path;
}

// One ffprobe answer ("-show_entries" form), trimmed.
inline std::string probe(const std::string& path, const std::string& stream, const std::string& entries,
                         bool countFrames = false) {
    std::vector<std::string> argv = {"ffprobe",         "-v",   "error",
                                     "-select_streams", stream, "-show_entries",
                                     entries,           "-of",  "default=noprint_wrappers=1:nokey=1"};
    if (countFrames) argv.insert(argv.begin() + 1, "-count_frames");
    argv.push_back(path);
    std::string output = run(argv).output;
    while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
    return output;
}

inline double probeSeconds(const std::string& path, const std::string& stream, const std::string& entry) {
    std::vector<std::string> argv = {
        "ffprobe", "-v", "error", "-show_entries", entry, "-of", "default=noprint_wrappers=1:nokey=1"};
    if (!stream.empty()) argv.insert(argv.begin() + 3, {"-select_streams", stream});
    argv.push_back(path);
    std::string output = run(argv).output;
    try {
        return std::stod(output);
    } catch (const std::exception&) {
        return std::nan("");
    }
}

// The names in a folder, sorted; hidden ones included.
inline std::vector<std::string> folderNames(const std::string& folder) {
    std::vector<std::string> names;
    ProcessResult result = run({"ls", "-A", folder});
    std::string line;
    for (char c : result.output) {
        if (c == '\n') {
            if (!line.empty()) names.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) names.push_back(line);
    return names;
}

}  // namespace korvane::test
