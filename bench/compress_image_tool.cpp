// Compresses one picture the way the app does, for timing against the vips command
// (bench/compress_compare.sh).
//
//   korvane-compress-image SOURCE FORMAT QUALITY [EDGE] --folder DIR
//
// FORMAT is a name the page shows ("JPEG", "WebP", "HEIC"); EDGE a longest side in
// pixels. Prints the copy's path.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "compress/compression_error.h"
#include "compress/image_compressor.h"
#include "compress_arguments.h"

using namespace korvane;

int main(int argc, char** argv) {
    CompressArguments parsed(argc, argv);
    const std::vector<std::string>& arguments = parsed.words;
    const std::optional<std::string>& folder = parsed.folder;
    auto format = arguments.size() >= 3 ? ImageCompressor::formatFromRawValue(arguments[1]) : std::nullopt;
    if (!format) {
        std::fputs("usage: korvane-compress-image SOURCE FORMAT QUALITY [EDGE] --folder DIR\n", stderr);
        return 2;
    }
    ImageCompressor::Options options{*format, std::atof(arguments[2].c_str()), ImageCompressor::Resize::original(),
                                     std::nullopt, folder};
    if (arguments.size() > 3) options.resize = ImageCompressor::Resize::edge(std::atoi(arguments[3].c_str()));
    try {
        std::printf("%s\n", ImageCompressor::compress(arguments[0], options).c_str());
        return 0;
    } catch (const CompressionError& error) {
        std::printf("%s\n", error.description().c_str());
        return 1;
    }
}
