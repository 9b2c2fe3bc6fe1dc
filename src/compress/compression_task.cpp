#include "compress/compression_task.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "cleanup/byte_format.h"
#include "compress/compression_error.h"
#include "compress/media_preview.h"
#include "index/size_scanner.h"
#include "platform/file_descriptor.h"
#include "platform/long_path.h"
#include "platform/path_parts.h"

namespace korvane::CompressionTask {

namespace {

bool stopped(const std::atomic<bool>* stop) {
    return stop && stop->load();
}

// Removes a copy that is not kept, through its folder so a deep path works too.
void discard(const std::string& copy) {
    std::string parent = deletingLastPathComponent(copy);
    FileDescriptor folder(openAnyLength(parent.empty() ? "." : parent, O_PATH | O_DIRECTORY));
    if (folder.isOpen()) ::unlinkat(folder.get(), lastPathComponent(copy).c_str(), 0);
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
        discard(copy);
        outcome.error = keptAsIsMessage(copyBytes, input.originalBytes);
        return outcome;
    }
    // A copy that does not decode to its end is no copy: it goes, and the original stays.
    if (stopped(stop) || !MediaPreview::decodes(copy, input.isVideo && !gif)) {
        discard(copy);
        outcome.error = CompressionError::writeFailed(copy).description();
        return outcome;
    }
    outcome.output = copy;
    outcome.outputBytes = copyBytes;
    if (input.removeOriginal && !gif && !stopped(stop) && trash) {
        // A link goes to the Trash by itself: the file it leads to stays, so nothing is won.
        struct statx about {};
        bool link = statxAnyLength(input.source, STATX_TYPE, about) && S_ISLNK(about.stx_mode);
        try {
            const std::optional<std::string> moved = trash(input.source);
            outcome.trashed = TrashedItem{input.source, moved.value_or(std::string())};
            if (moved && !link) outcome.saved = input.originalBytes - copyBytes;
        } catch (const std::exception&) {
            // The original stays where it is; the copy is still shown.
        }
    }
    return outcome;
}

std::int64_t sourceBytes(const std::string& path) {
    struct statx about {};
    if (statxAnyLength(path, STATX_TYPE, about) && S_ISLNK(about.stx_mode)) {
        std::unique_ptr<char, decltype(&std::free)> target(::realpath(path.c_str(), nullptr), &std::free);
        return target ? SizeScanner::size(target.get()) : 0;
    }
    return SizeScanner::size(path);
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
