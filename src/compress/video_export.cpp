// The video export: decode, turn upright, scale, encode with x264 or x265, copy or
// re-encode the sound, and write a MOV or MP4 file with its index at the front.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <stdexcept>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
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

constexpr std::int64_t audioBitRate = 128'000;

struct Stopped {};

[[noreturn]] void fail(int code) {
    throw std::runtime_error(Ffmpeg::message(code));
}

void check(int status) {
    if (status < 0) fail(status);
}

struct CloseOutput {
    void operator()(AVFormatContext* context) const {
        if (context->pb) avio_closep(&context->pb);
        avformat_free_context(context);
    }
};

double framesPerSecond(const VideoSource& source) {
    AVRational rate = av_guess_frame_rate(source.format(), source.stream(), nullptr);
    double value = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 30.0;
    return value > 0 && value < 1000 ? value : 30.0;
}

FrameSize presetSize(const VideoSource& source, const Preset& preset) {
    return fitFrame(source.displayWidth(), source.displayHeight(), preset.boxWidth, preset.boxHeight, true);
}

int audioStreamIndex(const VideoSource& source) {
    return av_find_best_stream(source.format(), AVMEDIA_TYPE_AUDIO, -1, source.stream()->index, nullptr, 0);
}

std::int64_t estimateBytes(const VideoSource& source, const Preset& preset) {
    FrameSize size = presetSize(source, preset);
    double video = preset.bitsPerPixel * size.width * size.height * framesPerSecond(source);
    double audio = audioStreamIndex(source) >= 0 ? static_cast<double>(audioBitRate) : 0.0;
    double bytes = (video + audio) * source.durationSeconds() / 8.0;
    return std::isfinite(bytes) && bytes < 9e18 ? static_cast<std::int64_t>(bytes) : 0;
}

// Timestamps that start at the source's first moment and only increase. A copy starts
// at 0 whatever the source's clock stood at (a transport stream starts at 1.4 s, a TV
// recording where the broadcast clock was). Joined recordings (camera parts put
// together, a transport stream whose clock restarted) jump back; from such a jump on,
// everything is moved so it continues right after the last time given out. Forward jumps
// stay.
class RisingClock {
public:
    RisingClock() = default;
    // `origin` in AV_TIME_BASE units, `timeBase` the one the timestamps come in.
    RisingClock(std::int64_t origin, AVRational timeBase)
        : offset_(-av_rescale_q_rnd(origin, AV_TIME_BASE_Q, timeBase,
                                    static_cast<AVRounding>(AV_ROUND_DOWN | AV_ROUND_PASS_MINMAX))) {}

    // `ts` in the stream's time base (none: right after the last); `step` is the least
    // gap to the time before.
    std::int64_t next(std::int64_t ts, std::int64_t step) {
        step = std::max<std::int64_t>(step, 1);
        if (ts == AV_NOPTS_VALUE) return last_ = last_ == AV_NOPTS_VALUE ? 0 : last_ + step;
        ts += offset_;
        if (last_ != AV_NOPTS_VALUE && ts <= last_) {
            offset_ += last_ + step - ts;
            ts = last_ + step;
        }
        return last_ = ts;
    }

private:
    std::int64_t last_ = AV_NOPTS_VALUE;
    std::int64_t offset_ = 0;
};

// Whether the file type takes the sound as it is. The muxers' codec tables say yes to more
// than their header writers accept (Opus only in MP4; FLAC and TrueHD in MP4 only as an
// experiment; MP3 below 16 kHz not in MP4), so a header is written for it on a scratch
// muxer of the same kind, in memory; experimental stays refused.
bool takesAsItIs(const AVOutputFormat* format, const AVStream* sound) {
    if (avformat_query_codec(format, sound->codecpar->codec_id, FF_COMPLIANCE_NORMAL) != 1) return false;
    AVFormatContext* context = nullptr;
    if (avformat_alloc_output_context2(&context, format, nullptr, nullptr) < 0) return false;
    Ffmpeg::Output trial(context);
    trial->strict_std_compliance = FF_COMPLIANCE_NORMAL;
    AVStream* stream = avformat_new_stream(context, nullptr);
    if (!stream || avcodec_parameters_copy(stream->codecpar, sound->codecpar) < 0) return false;
    stream->codecpar->codec_tag = 0;
    stream->time_base = sound->time_base;
    if (avio_open_dyn_buf(&trial->pb) < 0) return false;
    int status = avformat_write_header(context, nullptr);
    if (status >= 0) status = av_write_trailer(context);
    std::uint8_t* bytes = nullptr;
    avio_close_dyn_buf(trial->pb, &bytes);
    trial->pb = nullptr;
    av_free(bytes);
    return status >= 0;
}

// The AAC encoder's rate nearest above the source's (its highest when none is), so
// nothing is lost that the encoder could keep.
int aacRate(const AVCodec* encoder, int wanted) {
    const int* rates = encoder->supported_samplerates;
    if (!rates) return wanted > 0 ? wanted : 48000;
    int best = 0;
    for (const int* rate = rates; *rate; ++rate) {
        if (*rate == wanted) return wanted;
        if (*rate > wanted && (best == 0 || *rate < best)) best = *rate;
    }
    if (best) return best;
    for (const int* rate = rates; *rate; ++rate) best = std::max(best, *rate);
    return best > 0 ? best : 48000;
}

// The sound track of the copy: packets copied as they are when the file type takes the
// codec, else decoded and encoded as AAC. Its clock starts at `origin`, the copy's 0.
class AudioTrack {
public:
    AudioTrack(const VideoSource& source, int index, AVFormatContext* muxer, std::int64_t origin)
        : input_(source.format()->streams[index]) {
        if (takesAsItIs(muxer->oformat, input_)) {
            output_ = avformat_new_stream(muxer, nullptr);
            if (!output_) fail(AVERROR(ENOMEM));
            check(avcodec_parameters_copy(output_->codecpar, input_->codecpar));
            output_->codecpar->codec_tag = 0;
            output_->time_base = input_->time_base;
            clock_ = RisingClock(origin, input_->time_base);
        } else {
            openTranscoder(muxer);
            clock_ = RisingClock(origin, samples_);
        }
        av_dict_copy(&output_->metadata, input_->metadata, 0);
        output_->disposition = input_->disposition;
    }

    int inputIndex() const { return input_->index; }

    void write(AVFormatContext* muxer, AVPacket* packet) {
        if (!encoder_) {
            std::int64_t dts = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
            if (dts != AV_NOPTS_VALUE) {
                std::int64_t shift = clock_.next(dts, packet->duration) - dts;
                packet->dts = dts + shift;
                if (packet->pts != AV_NOPTS_VALUE) packet->pts += shift;
            }
            av_packet_rescale_ts(packet, input_->time_base, output_->time_base);
            packet->stream_index = output_->index;
            packet->pos = -1;
            check(av_interleaved_write_frame(muxer, packet));
            return;
        }
        if (avcodec_send_packet(decoder_.get(), packet) < 0) return;  // damaged sound is skipped
        Ffmpeg::Frame frame = Ffmpeg::newFrame();
        while (avcodec_receive_frame(decoder_.get(), frame.get()) == 0) {
            push(muxer, frame.get());
            encodeFiltered(muxer, false);
        }
    }

    void finish(AVFormatContext* muxer) {
        if (!encoder_) return;
        avcodec_send_packet(decoder_.get(), nullptr);
        Ffmpeg::Frame frame = Ffmpeg::newFrame();
        while (avcodec_receive_frame(decoder_.get(), frame.get()) == 0) push(muxer, frame.get());
        if (filter_) filter_->push(nullptr);
        encodeFiltered(muxer, true);
        encode(muxer, nullptr);
    }

private:
    // Decoded sound is timed in samples. A container's coarse clock (Matroska counts
    // milliseconds; a TrueHD frame lasts 0.83 ms) is followed only where it departs from
    // the samples counted, so frames neither overlap nor drift.
    // The clock counts in samples of the first rate, whatever rate the sound changes to.
    void push(AVFormatContext* muxer, AVFrame* frame) {
        if (frame->sample_rate <= 0 || frame->nb_samples <= 0) {
            av_frame_unref(frame);
            return;
        }
        const std::int64_t length = av_rescale_q(frame->nb_samples, AVRational{1, frame->sample_rate}, samples_);
        std::int64_t ts = frame->best_effort_timestamp;
        if (ts != AV_NOPTS_VALUE)
            ts = av_rescale_delta(input_->time_base, ts, samples_, length, &lastSample_, samples_);
        frame->pts = clock_.next(ts, length);
        // A clock slower than the samples (a new rate still timed at the old one's pace)
        // never makes frames overlap: each starts where the last ended at the earliest.
        if (soundEnd_ != AV_NOPTS_VALUE) frame->pts = std::max(frame->pts, soundEnd_);
        soundEnd_ = frame->pts + length;
        // Sound whose rate, sample format or channels change on the way (parts recorded
        // differently, joined) gets an input end made for it; what the old one holds goes
        // out first.
        const std::string layout = FilterChain::channelLayoutText(frame->ch_layout);
        if (frame->sample_rate != inputRate_ || frame->format != inputFormat_ || layout != inputLayout_) {
            if (filter_) {
                filter_->push(nullptr);
                encodeFiltered(muxer, false);
            }
            filter_.emplace(FilterChain::audio(frame->sample_rate, frame->format, frame->ch_layout, samples_,
                                               "aresample=" + std::to_string(encoder_->sample_rate) +
                                                   ",aformat=sample_fmts=fltp:channel_layouts=" + encoderLayout_));
            inputRate_ = frame->sample_rate;
            inputFormat_ = frame->format;
            inputLayout_ = layout;
        }
        filter_->push(frame);
        av_frame_unref(frame);
    }

    void openTranscoder(AVFormatContext* muxer) {
        const AVCodec* decoderCodec = avcodec_find_decoder(input_->codecpar->codec_id);
        const AVCodec* encoderCodec = avcodec_find_encoder_by_name("aac");
        if (!decoderCodec || !encoderCodec) fail(AVERROR_DECODER_NOT_FOUND);
        decoder_.reset(avcodec_alloc_context3(decoderCodec));
        check(avcodec_parameters_to_context(decoder_.get(), input_->codecpar));
        decoder_->pkt_timebase = input_->time_base;
        check(avcodec_open2(decoder_.get(), decoderCodec, nullptr));
        samples_ = AVRational{1, decoder_->sample_rate > 0 ? decoder_->sample_rate : 48000};

        encoder_.reset(avcodec_alloc_context3(encoderCodec));
        encoder_->sample_fmt = AV_SAMPLE_FMT_FLTP;
        encoder_->sample_rate = aacRate(encoderCodec, decoder_->sample_rate);
        int channels = std::clamp(decoder_->ch_layout.nb_channels, 1, 2);
        av_channel_layout_default(&encoder_->ch_layout, channels);
        encoder_->bit_rate = audioBitRate;
        encoder_->time_base = AVRational{1, encoder_->sample_rate};
        if (muxer->oformat->flags & AVFMT_GLOBALHEADER) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        check(avcodec_open2(encoder_.get(), encoderCodec, nullptr));

        encoderLayout_ = FilterChain::channelLayoutText(encoder_->ch_layout);
        // The encoder's frames are cut in a chain of their own that lives as long as the
        // track, so a change of the input end never leaves a short frame in the middle.
        frames_.emplace(FilterChain::audio(encoder_->sample_rate, encoder_->sample_fmt, encoder_->ch_layout,
                                           encoder_->time_base, std::string()));
        av_buffersink_set_frame_size(frames_->sink(), static_cast<unsigned>(encoder_->frame_size));

        output_ = avformat_new_stream(muxer, nullptr);
        if (!output_) fail(AVERROR(ENOMEM));
        check(avcodec_parameters_from_context(output_->codecpar, encoder_.get()));
        output_->time_base = encoder_->time_base;
    }

    // What the input end gives goes on to be cut into the encoder's frames; `ending` hands
    // on the end of the sound too.
    void encodeFiltered(AVFormatContext* muxer, bool ending) {
        Ffmpeg::Frame frame = Ffmpeg::newFrame();
        while (filter_ && filter_->pull(frame.get())) {
            frame->pts = av_rescale_q(frame->pts, av_buffersink_get_time_base(filter_->sink()), encoder_->time_base);
            frames_->push(frame.get());
            av_frame_unref(frame.get());
        }
        if (ending) frames_->push(nullptr);
        while (frames_->pull(frame.get())) {
            frame->pts = av_rescale_q(frame->pts, av_buffersink_get_time_base(frames_->sink()), encoder_->time_base);
            encode(muxer, frame.get());
            av_frame_unref(frame.get());
        }
    }

    void encode(AVFormatContext* muxer, AVFrame* frame) {
        check(avcodec_send_frame(encoder_.get(), frame));
        Ffmpeg::Packet packet = Ffmpeg::newPacket();
        while (avcodec_receive_packet(encoder_.get(), packet.get()) == 0) {
            av_packet_rescale_ts(packet.get(), encoder_->time_base, output_->time_base);
            packet->stream_index = output_->index;
            check(av_interleaved_write_frame(muxer, packet.get()));
        }
    }

    AVStream* input_;
    AVStream* output_ = nullptr;
    Ffmpeg::Codec decoder_;
    Ffmpeg::Codec encoder_;
    std::optional<FilterChain> filter_;  // the input end, made for the sound as it comes
    std::optional<FilterChain> frames_;  // cuts the encoder's frames
    int inputRate_ = 0;
    int inputFormat_ = -1;
    std::string inputLayout_;
    std::string encoderLayout_;
    AVRational samples_{1, 48000};  // one sample of the decoded sound
    std::int64_t lastSample_ = AV_NOPTS_VALUE;
    std::int64_t soundEnd_ = AV_NOPTS_VALUE;  // where the last frame handed on ends
    RisingClock clock_;
};

// A cap on the video's bit rate that makes the copy fit `targetBytes`, for encoders whose
// constant-quality mode would otherwise give what the picture needs.
struct RateCap {
    std::int64_t maxRate = 0;     // bits per second
    std::int64_t bufferSize = 0;  // bits
};

std::optional<RateCap> rateCap(const VideoSource& source, std::int64_t targetBytes) {
    double seconds = source.durationSeconds();
    if (!(seconds > 0)) return std::nullopt;
    double audio = 0;
    if (int index = audioStreamIndex(source); index >= 0) {
        std::int64_t rate = source.format()->streams[index]->codecpar->bit_rate;
        audio = static_cast<double>(std::max(rate, audioBitRate));
    }
    // A little is left for the container's index and headers.
    double budget = static_cast<double>(targetBytes) * 8.0 * 0.96 - audio * seconds - 64'000.0;
    // The encoder may spend a full buffer on top of the rate at the start: the buffer is
    // kept short and counted in.
    double bufferSeconds = std::clamp(seconds / 4.0, 0.1, 1.0);
    double rate = std::max(budget / (seconds + bufferSeconds), 50'000.0);
    if (!std::isfinite(rate) || rate > 4e12) return std::nullopt;
    return RateCap{static_cast<std::int64_t>(rate), static_cast<std::int64_t>(rate * bufferSeconds)};
}

bool isFullRange(const AVCodecContext* decoder) {
    switch (decoder->pix_fmt) {
        case AV_PIX_FMT_YUVJ420P:
        case AV_PIX_FMT_YUVJ422P:
        case AV_PIX_FMT_YUVJ444P:
        case AV_PIX_FMT_YUVJ440P:
        case AV_PIX_FMT_YUVJ411P:
            return true;
        default:
            return decoder->color_range == AVCOL_RANGE_JPEG;
    }
}

// More than 8 bits a sample: HDR (HLG, PQ) and 10-bit recordings keep their depth.
bool isDeep(const AVCodecContext* decoder) {
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(decoder->pix_fmt);
    return format && format->comp[0].depth > 8;
}

// The mastering display in the form x264 and x265 take ("G(x,y)B(x,y)R(x,y)WP(x,y)L(max,min)":
// chromaticities in 0.00002, luminances in 0.0001 cd/m²); empty when it is incomplete or
// out of range.
std::string masterDisplayText(const AVMasteringDisplayMetadata& display) {
    if (!display.has_primaries || !display.has_luminance) return {};
    auto scaled = [](AVRational value, double unit, double most) -> std::optional<long> {
        if (value.den == 0) return std::nullopt;
        double units = av_q2d(value) * unit;
        if (!std::isfinite(units) || units < 0 || units > most) return std::nullopt;
        return std::lround(units);
    };
    std::string text;
    auto point = [&](const char* name, const AVRational* xy) {
        auto x = scaled(xy[0], 50'000, 50'000);
        auto y = scaled(xy[1], 50'000, 50'000);
        if (!x || !y) return false;
        text += std::string(name) + "(" + std::to_string(*x) + "," + std::to_string(*y) + ")";
        return true;
    };
    // FFmpeg keeps the primaries red, green, blue; the SEI (and so the encoders) green, blue, red.
    if (!point("G", display.display_primaries[1]) || !point("B", display.display_primaries[2]) ||
        !point("R", display.display_primaries[0]) || !point("WP", display.white_point)) {
        return {};
    }
    auto most = scaled(display.max_luminance, 10'000, 4'294'967'295.0);
    auto least = scaled(display.min_luminance, 10'000, 4'294'967'295.0);
    if (!most || !least) return {};
    return text + "L(" + std::to_string(*most) + "," + std::to_string(*least) + ")";
}

// The encoder options that write the HDR10 description into the picture's SEI.
std::string hdrParameters(Codec codec, const VideoSource::Hdr& hdr) {
    std::string display = hdr.masteringDisplay ? masterDisplayText(*hdr.masteringDisplay) : std::string();
    std::string parameters;
    auto add = [&](const std::string& option) { parameters += (parameters.empty() ? "" : ":") + option; };
    if (!display.empty()) add((codec == Codec::hevc ? "master-display=" : "mastering-display=") + display);
    if (hdr.contentLight) {
        add((codec == Codec::hevc ? "max-cll=" : "cll=") + std::to_string(hdr.contentLight->MaxCLL) + "," +
            std::to_string(hdr.contentLight->MaxFALL));
    }
    return parameters;
}

class Export {
public:
    Export(VideoSource& source, const Preset& preset, Container container, const std::string& path,
           std::optional<RateCap> cap)
        : source_(source) {
        muxer_ = Ffmpeg::openOutput(container == Container::mov ? "mov" : "mp4", path);
        av_dict_copy(&muxer_->metadata, source.format()->metadata, 0);

        FrameSize size = presetSize(source, preset);
        std::string chain = source.uprightFilters();
        std::string scale;
        if (size.width != source.displayWidth() || size.height != source.displayHeight()) {
            scale = "scale=" + std::to_string(size.width) + ":" + std::to_string(size.height) + ":flags=bicubic";
        }
        // Players take limited range; full-range pixels are converted and flagged as what
        // they then are.
        fullRange_ = isFullRange(source.decoder());
        if (fullRange_) scale += (scale.empty() ? "scale=" : ":") + std::string("in_range=full:out_range=limited");
        if (!scale.empty()) chain += (chain.empty() ? "" : ",") + scale;
        chain += (chain.empty() ? "" : ",") +
                 std::string(isDeep(source.decoder()) ? "format=yuv420p10le" : "format=yuv420p");
        filter_.emplace(FilterChain::video(source.decoder(), source.stream()->time_base, chain));
        openEncoder(preset, cap);

        int audioIndex = audioStreamIndex(source);
        std::int64_t origin = source.startTime({source.stream()->index, audioIndex});
        clock_ = RisingClock(origin, source.stream()->time_base);
        if (audioIndex >= 0) audio_.emplace(source, audioIndex, muxer_.get(), origin);

        Ffmpeg::writeHeader(muxer_.get(), "movflags", "+faststart");
    }

    void run(const std::atomic<bool>* stop) {
        bool finished = source_.decode(
            [&](AVFrame* frame) {
                if (stop && stop->load()) return false;
                frame->pts = clock_.next(frame->best_effort_timestamp, frameStep_);
                filter_->push(frame);
                encodeFiltered();
                return true;
            },
            [&](AVPacket* packet) {
                if (audio_ && packet->stream_index == audio_->inputIndex()) audio_->write(muxer_.get(), packet);
                return true;
            });
        if (!finished) throw Ffmpeg::Stopped{};
        filter_->push(nullptr);
        encodeFiltered();
        encode(nullptr);
        if (audio_) audio_->finish(muxer_.get());
        if (frames_ == 0) fail(AVERROR_INVALIDDATA);
        check(av_write_trailer(muxer_.get()));
        check(avio_closep(&muxer_->pb));
    }

private:
    void openEncoder(const Preset& preset, std::optional<RateCap> cap) {
        const AVCodec* codec = avcodec_find_encoder_by_name(preset.codec == Codec::hevc ? "libx265" : "libx264");
        if (!codec) throw std::runtime_error("this export isn't available for the file");
        encoder_.reset(avcodec_alloc_context3(codec));
        AVFilterContext* sink = filter_->sink();
        encoder_->width = av_buffersink_get_w(sink);
        encoder_->height = av_buffersink_get_h(sink);
        encoder_->pix_fmt = static_cast<AVPixelFormat>(av_buffersink_get_format(sink));
        encoder_->sample_aspect_ratio = av_buffersink_get_sample_aspect_ratio(sink);
        encoder_->time_base = av_buffersink_get_time_base(sink);
        encoder_->framerate = av_guess_frame_rate(source_.format(), source_.stream(), nullptr);
        const AVCodecContext* decoder = source_.decoder();
        encoder_->color_range = fullRange_ ? AVCOL_RANGE_MPEG : decoder->color_range;
        encoder_->color_primaries = decoder->color_primaries;
        encoder_->color_trc = decoder->color_trc;
        encoder_->colorspace = decoder->colorspace;
        encoder_->chroma_sample_location = decoder->chroma_sample_location;
        encoder_->thread_count = 0;
        if (cap) {
            encoder_->rc_max_rate = cap->maxRate;
            encoder_->rc_buffer_size = static_cast<int>(std::min<std::int64_t>(cap->bufferSize, INT_MAX));
        }
        AVRational rate =
            encoder_->framerate.num > 0 && encoder_->framerate.den > 0 ? encoder_->framerate : AVRational{30, 1};
        frameStep_ = std::max<std::int64_t>(av_rescale_q(1, av_inv_q(rate), source_.stream()->time_base), 1);
        if (muxer_->oformat->flags & AVFMT_GLOBALHEADER) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // HDR10 pictures keep their mastering display and light levels, in the pictures
        // (for players that read the SEI) and in the container (for those that read boxes).
        const VideoSource::Hdr hdr = source_.hdr();
        std::string hdrOptions = hdrParameters(preset.codec, hdr);
        AVDictionary* options = nullptr;
        av_dict_set(&options, "crf", std::to_string(preset.crf).c_str(), 0);
        av_dict_set(&options, "preset", "medium", 0);
        if (preset.codec == Codec::hevc) {
            av_dict_set(&options, "x265-params",
                        ("log-level=none" + (hdrOptions.empty() ? "" : ":" + hdrOptions)).c_str(), 0);
        } else if (!hdrOptions.empty()) {
            av_dict_set(&options, "x264-params", hdrOptions.c_str(), 0);
        }
        int status = avcodec_open2(encoder_.get(), codec, &options);
        av_dict_free(&options);
        check(status);

        stream_ = avformat_new_stream(muxer_.get(), nullptr);
        if (!stream_) fail(AVERROR(ENOMEM));
        check(avcodec_parameters_from_context(stream_->codecpar, encoder_.get()));
        // Apple's players take HEVC in MP4 and MOV only under the "hvc1" tag.
        if (preset.codec == Codec::hevc) stream_->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
        stream_->time_base = encoder_->time_base;
        stream_->sample_aspect_ratio = encoder_->sample_aspect_ratio;
        stream_->avg_frame_rate = encoder_->framerate;
        av_dict_copy(&stream_->metadata, source_.stream()->metadata, 0);
        if (hdr.masteringDisplay) addSideData(AV_PKT_DATA_MASTERING_DISPLAY_METADATA, *hdr.masteringDisplay);
        if (hdr.contentLight) addSideData(AV_PKT_DATA_CONTENT_LIGHT_LEVEL, *hdr.contentLight);
    }

    template <typename Data>
    void addSideData(AVPacketSideDataType type, const Data& data) {
        std::uint8_t* bytes = av_stream_new_side_data(stream_, type, sizeof data);
        if (!bytes) fail(AVERROR(ENOMEM));
        std::memcpy(bytes, &data, sizeof data);
    }

    void encodeFiltered() {
        Ffmpeg::Frame frame = Ffmpeg::newFrame();
        while (filter_->pull(frame.get())) {
            frame->pict_type = AV_PICTURE_TYPE_NONE;
            encode(frame.get());
            av_frame_unref(frame.get());
        }
    }

    void encode(AVFrame* frame) {
        check(avcodec_send_frame(encoder_.get(), frame));
        Ffmpeg::Packet packet = Ffmpeg::newPacket();
        while (avcodec_receive_packet(encoder_.get(), packet.get()) == 0) {
            av_packet_rescale_ts(packet.get(), encoder_->time_base, stream_->time_base);
            packet->stream_index = stream_->index;
            ++frames_;
            check(av_interleaved_write_frame(muxer_.get(), packet.get()));
        }
    }

    VideoSource& source_;
    Ffmpeg::Output muxer_;
    std::optional<FilterChain> filter_;
    Ffmpeg::Codec encoder_;
    AVStream* stream_ = nullptr;
    std::optional<AudioTrack> audio_;
    long long frames_ = 0;
    bool fullRange_ = false;
    RisingClock clock_;
    std::int64_t frameStep_ = 1;  // one frame in the source's time base
};

}  // namespace

std::string compress(const std::string& source, const Options& options, const std::atomic<bool>* stop) {
    MediaLibraries::start();
    const MediaLibraries::EncodeInUse encoding;
    try {
        VideoSource input(source);
        std::string presetName(options.preset());
        std::optional<RateCap> cap;
        if (options.targetBytes) {
            std::vector<std::pair<std::string, std::int64_t>> estimates;
            for (std::string_view name : options.ladder()) {
                std::optional<Preset> preset = presetNamed(name);
                if (!preset || !isAvailable(preset->codec)) continue;
                estimates.emplace_back(std::string(name), estimateBytes(input, *preset));
            }
            if (auto chosen = choosePreset(estimates, *options.targetBytes)) presetName = *chosen;
            cap = rateCap(input, *options.targetBytes);
        }
        std::optional<Preset> preset = presetNamed(presetName);
        if (!preset || !isAvailable(preset->codec)) {
            throw CompressionError::exportFailed("this export isn't available for the file");
        }
        OutputFile output(source, std::string(fileExtension(options.container)), options.folder);
        {
            Export job(input, *preset, options.container, output.writePath(), cap);
            job.run(stop);
        }
        return output.publish();
    } catch (const std::runtime_error& error) {
        throw CompressionError::exportFailed(error.what());
    } catch (const Ffmpeg::Stopped&) {
        throw CompressionError::exportFailed("stopped");
    }
}

std::string compress(const std::string& source) {
    return compress(source, Options{});
}

}  // namespace korvane::VideoCompressor
