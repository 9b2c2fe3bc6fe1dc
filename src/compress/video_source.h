#pragma once

// One video file opened for decoding: its container, its main video stream with a
// decoder, and how the picture must be turned to stand upright (FFmpeg's decoders give
// the stored pixels; the display matrix of the stream says how a player turns them).
//
// Opening is guarded the way untrusted files need: only regular files, only the local
// file protocol, only real video containers (no playlists that would pull in other
// files), and frames no larger than `maxPixels`.

#include <cstdint>
#include <functional>
#include <string>

#include "compress/ffmpeg_handles.h"
#include "platform/file_descriptor.h"

namespace korvane {

class VideoSource {
public:
    // Largest frame decoded, in pixels (width × height).
    static constexpr long long maxPixels = 8192LL * 8192LL;

    // Throws std::runtime_error with a sentence naming the file when it is no video.
    explicit VideoSource(const std::string& path);

    AVFormatContext* format() const { return format_.get(); }
    AVStream* stream() const { return stream_; }
    AVCodecContext* decoder() const { return decoder_.get(); }

    // Quarter turns clockwise that make the picture upright (0 to 3).
    int quarterTurns() const { return quarterTurns_; }
    // The filters that turn decoded frames upright ("transpose=clock", …); empty for none.
    std::string uprightFilters() const;
    // The frame size as a player shows it (after turning).
    int displayWidth() const;
    int displayHeight() const;
    // Seconds; 0 when the container does not say.
    double durationSeconds() const;
    // Bits per second of the whole file; 0 when unknown.
    std::int64_t bitRate() const;

    // Reads the file in order: each decoded frame of the video stream goes to `onFrame`,
    // every packet of another stream to `onPacket` (either may be empty). Either callback
    // returns false to stop early. Damaged packets are skipped, as players do; a read
    // error ends the input. Returns false when stopped early.
    bool decode(const std::function<bool(AVFrame*)>& onFrame, const std::function<bool(AVPacket*)>& onPacket);

private:
    FileDescriptor file_{-1};
    Ffmpeg::Input format_;
    AVStream* stream_ = nullptr;
    Ffmpeg::Codec decoder_;
    int quarterTurns_ = 0;
};

}  // namespace korvane
