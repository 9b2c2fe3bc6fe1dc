#pragma once

// One job of a compression run, from the source to its outcome, off the main thread:
// encode the copy, keep it only when it takes less space than the original and decodes
// completely, and then, when asked, move the original to the Trash. The model fixes the
// options when the run starts and applies each outcome on the main thread.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "cleanup/trash.h"
#include "compress/image_compressor.h"
#include "compress/video_compressor.h"

namespace korvane::CompressionTask {

struct Input {
    std::string source;
    bool isVideo = false;
    std::int64_t originalBytes = 0;  // measured when the job was queued
    ImageCompressor::Options image;
    VideoCompressor::Options video;
    bool makeGIF = false;
    int gifFramesPerSecond = 12;
    int gifMaxWidth = 480;
    bool removeOriginal = false;
};

struct Outcome {
    std::optional<std::string> output;
    std::optional<std::int64_t> outputBytes;
    std::optional<std::string> error;
    std::int64_t saved = 0;              // bytes freed by moving the original to the Trash
    std::optional<TrashedItem> trashed;  // the original and its place in the Trash, once moved there
};

// Never throws. A set `stop` (the app is quitting) drops the copy under way and leaves
// the original alone.
Outcome perform(const Input& input, const TrashOperation& trash, const std::atomic<bool>* stop = nullptr);

// The bytes the source takes, as measured when a job is queued. A symbolic link is
// measured by the file it leads to: that is what gets compressed.
std::int64_t sourceBytes(const std::string& path);

// A size in decimal megabytes as bytes, truncated; none when it is no finite number in
// the 64-bit range.
std::optional<std::int64_t> megabytes(double value);

// "Already smaller than a compressed copy would be (… vs …), so the original is kept as is."
std::string keptAsIsMessage(std::int64_t copyBytes, std::int64_t originalBytes);

}  // namespace korvane::CompressionTask
