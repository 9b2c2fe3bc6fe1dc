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
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/mastering_display_metadata.h>
}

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
    // Seconds from the first timestamp to the end of the last packet; 0 when unknown. A
    // header's figure is taken as it stands; a length the library only guessed (from the
    // last timestamps, which a joined recording restarts, or from a bit rate) or could not
    // find at all (a live recording) is measured by reading the packets once. Measured
    // once, on first use.
    double durationSeconds() const;
    // The earliest start among the streams given, in AV_TIME_BASE units; 0 when none says.
    std::int64_t startTime(const std::vector<int>& streams) const;
    // The HDR10 description of the picture: the stream's own, else what the first frame
    // carries (HEVC keeps it in the picture's SEI, not in the container). Each part may be
    // missing.
    struct Hdr {
        std::optional<AVMasteringDisplayMetadata> masteringDisplay;
        std::optional<AVContentLightMetadata> contentLight;
    };
    Hdr hdr() const;
    // Bits per second of the whole file; 0 when unknown.
    std::int64_t bitRate() const;

    // Reads the file in order: each decoded frame of the video stream goes to `onFrame`,
    // every packet of another stream to `onPacket` (either may be empty). Either callback
    // returns false to stop early. Damaged packets are skipped, as players do; a read
    // error ends the input. Returns false when stopped early.
    bool decode(const std::function<bool(AVFrame*)>& onFrame, const std::function<bool(AVPacket*)>& onPacket);

    // How long the measuring pass may read.
    static constexpr int measureSeconds = 20;

private:
    // Another reader on the same open file, with its own position.
    Ffmpeg::Input openAgain() const;
    // `whole`: the pass read to the end of the file.
    double measureDuration(bool& whole) const;
    Hdr firstFrameHdr() const;

    FileDescriptor file_{-1};
    std::string name_;
    mutable std::optional<double> duration_;
    Ffmpeg::Input format_;
    AVStream* stream_ = nullptr;
    Ffmpeg::Codec decoder_;
    int quarterTurns_ = 0;
};

}  // namespace korvane
