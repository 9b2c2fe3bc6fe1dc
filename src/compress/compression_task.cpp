#include "compress/compression_task.h"

#include <unistd.h>

#include <cmath>

#include "cleanup/byte_format.h"
#include "compress/compression_error.h"
#include "compress/media_preview.h"
#include "index/size_scanner.h"

namespace korvane::CompressionTask {

namespace {

bool stopped(const std::atomic<bool>* stop) {
    return stop && stop->load();
}

}  // namespace

Outcome perform(const Input& input, const TrashOperation& trash, const std::atomic<bool>* stop) {
    Outcome outcome;
    bool gif = input.isVideo && input.makeGIF;
    std::string copy;
    try {
        if (gif) {
            copy = VideoCompressor::makeGIF(input.source, input.gifFramesPerSecond, input.gifMaxWidth, 20.0,
                                            input.image.folder, stop);
        } else if (input.isVideo) {
            copy = VideoCompressor::compress(input.source, input.video, stop);
        } else {
            copy = ImageCompressor::compress(input.source, input.image);
        }
    } catch (const std::exception& error) {
        outcome.error = error.what();
        return outcome;
    }

    std::int64_t copyBytes = SizeScanner::size(copy);
    if (copyBytes >= input.originalBytes) {
        ::unlink(copy.c_str());
        outcome.error = keptAsIsMessage(copyBytes, input.originalBytes);
        return outcome;
    }
    // A copy that does not decode to its end is no copy: it goes, and the original stays.
    if (stopped(stop) || !MediaPreview::decodes(copy, input.isVideo && !gif)) {
        ::unlink(copy.c_str());
        outcome.error = CompressionError::writeFailed(copy).description();
        return outcome;
    }
    outcome.output = copy;
    outcome.outputBytes = copyBytes;
    if (input.removeOriginal && !gif && !stopped(stop) && trash) {
        try {
            if (trash(input.source)) outcome.saved = input.originalBytes - copyBytes;
        } catch (const std::exception&) {
            // The original stays where it is; the copy is still shown.
        }
    }
    return outcome;
}

std::optional<std::int64_t> megabytes(double value) {
    double bytes = std::trunc(value * 1'000'000.0);
    if (!std::isfinite(bytes) || bytes >= 9.2e18 || bytes <= -9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(bytes);
}

std::string keptAsIsMessage(std::int64_t copyBytes, std::int64_t originalBytes) {
    return "Already smaller than a compressed copy would be (" + ByteFormat::longText(copyBytes) + " vs " +
           ByteFormat::longText(originalBytes) + "), so the original is kept as is.";
}

}  // namespace korvane::CompressionTask
