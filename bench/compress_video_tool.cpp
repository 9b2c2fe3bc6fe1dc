// Re-encodes one video the way the app does, for timing against the ffmpeg command
// (bench/compress_compare.sh).
//
//   korvane-compress-video SOURCE CODEC CONTAINER [RESOLUTION] --folder DIR
//
// CODEC, CONTAINER and RESOLUTION are the names the page shows ("H.264", "MP4", "720p").
// Prints the copy's path.

#include <cstdio>
#include <string>
#include <vector>

#include "compress/compression_error.h"
#include "compress/video_compressor.h"
#include "compress_arguments.h"

using namespace korvane;

int main(int argc, char** argv) {
    CompressArguments parsed(argc, argv);
    const std::vector<std::string>& arguments = parsed.words;
    const std::optional<std::string>& folder = parsed.folder;
    auto codec = arguments.size() >= 3 ? VideoCompressor::codecFromRawValue(arguments[1]) : std::nullopt;
    auto container = arguments.size() >= 3 ? VideoCompressor::containerFromRawValue(arguments[2]) : std::nullopt;
    auto resolution = VideoCompressor::resolutionFromRawValue(arguments.size() > 3 ? arguments[3] : "Original");
    if (!codec || !container || !resolution) {
        std::fputs("usage: korvane-compress-video SOURCE CODEC CONTAINER [RESOLUTION] --folder DIR\n", stderr);
        return 2;
    }
    try {
        VideoCompressor::Options options{*codec, *container, *resolution, std::nullopt, folder};
        std::printf("%s\n", VideoCompressor::compress(arguments[0], options).c_str());
        return 0;
    } catch (const CompressionError& error) {
        std::printf("%s\n", error.description().c_str());
        return 1;
    }
}
