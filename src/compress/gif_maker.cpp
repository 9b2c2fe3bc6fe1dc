// The GIF maker: the first seconds of a video, sampled at a fixed rate, turned upright,
// scaled to fit a square and written as an endlessly looping GIF. Each frame gets its
// own palette (palettegen/paletteuse per frame), so frames stream straight to the file.

#include <cmath>
#include <limits>
#include <stdexcept>

extern "C" {
#include <libavfilter/buffersink.h>
}

#include "compress/compression_error.h"
#include "compress/filter_chain.h"
#include "compress/frame_size.h"
#include "compress/media_libraries.h"
#include "compress/output_file.h"
#include "compress/video_compressor.h"
#include "compress/video_source.h"

namespace korvane::VideoCompressor {

namespace {

using Ffmpeg::check;

long long frameCount(double seconds, int framesPerSecond) {
    double count = std::floor(seconds * framesPerSecond);
    if (!std::isfinite(count) || count > static_cast<double>(std::numeric_limits<int>::max())) {
        throw std::runtime_error("the video's length is unknown");
    }
    return std::max(1LL, static_cast<long long>(count));
}

void writeFrames(VideoSource& input, FilterChain& filter, AVCodecContext* encoder, AVFormatContext* muxer,
                 AVStream* stream, int framesPerSecond, long long frames, const std::atomic<bool>* stop) {
    long long written = 0;
    Ffmpeg::Packet packet = Ffmpeg::newPacket();
    auto encode = [&](AVFrame* frame) {
        check(avcodec_send_frame(encoder, frame));
        while (avcodec_receive_packet(encoder, packet.get()) == 0) {
            av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            check(av_interleaved_write_frame(muxer, packet.get()));
        }
    };
    Ffmpeg::Frame filtered = Ffmpeg::newFrame();
    auto drain = [&]() {
        while (filter.pull(filtered.get())) {
            filtered->pict_type = AV_PICTURE_TYPE_NONE;
            encode(filtered.get());
            av_frame_unref(filtered.get());
            ++written;
        }
    };

    // Frame i is the picture on screen at i / framesPerSecond: the last decoded frame that
    // starts at or before that time.
    Ffmpeg::Frame shown = Ffmpeg::newFrame();
    bool haveShown = false;
    long long next = 0;
    std::int64_t start = AV_NOPTS_VALUE;
    double timeBase = av_q2d(input.stream()->time_base);
    auto emit = [&]() {
        shown->pts = next++;
        filter.push(shown.get());
        drain();
    };
    input.decode(
        [&](AVFrame* frame) {
            if (stop && stop->load()) throw Ffmpeg::Stopped{};
            std::int64_t pts = frame->best_effort_timestamp == AV_NOPTS_VALUE ? 0 : frame->best_effort_timestamp;
            if (start == AV_NOPTS_VALUE) start = pts;
            double seconds = static_cast<double>(pts - start) * timeBase;
            while (haveShown && next < frames && static_cast<double>(next) / framesPerSecond < seconds) emit();
            if (next >= frames) return false;
            av_frame_unref(shown.get());
            check(av_frame_ref(shown.get(), frame));
            haveShown = true;
            return true;
        },
        {});
    while (haveShown && next < frames) emit();
    filter.push(nullptr);
    drain();
    if (written == 0) throw std::runtime_error(Ffmpeg::message(AVERROR_INVALIDDATA));
    encode(nullptr);
}

void writeGIF(VideoSource& input, int framesPerSecond, int maxWidth, long long frames, const std::string& path,
              const std::atomic<bool>* stop) {
    FrameSize size = fitFrame(input.displayWidth(), input.displayHeight(), maxWidth, maxWidth, false);
    std::string chain = input.uprightFilters();
    chain += (chain.empty() ? "" : ",") + std::string("scale=") + std::to_string(size.width) + ":" +
             std::to_string(size.height) + ":flags=bicubic";
    chain += ",split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1";
    // Frames enter numbered in GIF frames: frame i shows at i / framesPerSecond.
    FilterChain filter = FilterChain::video(input.decoder(), AVRational{1, framesPerSecond}, chain);

    Ffmpeg::Output muxer = Ffmpeg::openOutput("gif", path);

    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_GIF);
    if (!codec) throw std::runtime_error("no GIF encoder");
    Ffmpeg::Codec encoder(avcodec_alloc_context3(codec));
    encoder->width = av_buffersink_get_w(filter.sink());
    encoder->height = av_buffersink_get_h(filter.sink());
    encoder->pix_fmt = AV_PIX_FMT_PAL8;
    encoder->time_base = AVRational{1, framesPerSecond};
    check(avcodec_open2(encoder.get(), codec, nullptr));
    AVStream* stream = avformat_new_stream(muxer.get(), nullptr);
    if (!stream) check(AVERROR(ENOMEM));
    check(avcodec_parameters_from_context(stream->codecpar, encoder.get()));
    stream->time_base = AVRational{1, 100};

    Ffmpeg::writeHeader(muxer.get(), "loop", "0");  // for ever
    // From here on the muxer holds the last frame until its trailer is written; a failed
    // write (a full disk) must still have it written, or that frame is never freed.
    try {
        writeFrames(input, filter, encoder.get(), muxer.get(), stream, framesPerSecond, frames, stop);
    } catch (...) {
        av_write_trailer(muxer.get());
        throw;
    }
    check(av_write_trailer(muxer.get()));
    check(avio_closep(&muxer->pb));
}

}  // namespace

std::string makeGIF(const std::string& source, int framesPerSecond, int maxWidth, double maxSeconds,
                    const std::optional<std::string>& folder, const std::atomic<bool>* stop) {
    MediaLibraries::start();
    framesPerSecond = std::clamp(framesPerSecond, 1, 100);
    maxWidth = std::max(maxWidth, 1);
    // A video that cannot be read fails with a sentence naming it, before any file exists.
    VideoSource input(source);
    double duration = input.durationSeconds();
    if (!(duration > 0)) throw std::runtime_error("the video's length is unknown");
    long long frames = frameCount(std::min(maxSeconds, duration), framesPerSecond);

    OutputFile output(source, "gif", folder);
    try {
        writeGIF(input, framesPerSecond, maxWidth, frames, output.writePath(), stop);
    } catch (const std::runtime_error&) {
        throw CompressionError::writeFailed(output.proposedName());
    } catch (const Ffmpeg::Stopped&) {
        throw CompressionError::writeFailed(output.proposedName());
    }
    return output.publish();
}

}  // namespace korvane::VideoCompressor
