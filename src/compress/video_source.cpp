#include "compress/video_source.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <stdexcept>

#include "platform/path_parts.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

namespace korvane {

namespace {

using Ffmpeg::fail;

// Containers that hold a movie in the file itself. Playlist formats (HLS, concat, image
// sequences) are left out: they open other files named inside the input.
constexpr const char* movieContainers =
    "mov,matroska,webm,avi,flv,mpegts,mpeg,mpegvideo,asf,ogg,h264,hevc,m4v,dv,mxf,rm,nut";

int quarterTurnsOf(const AVStream* stream) {
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (!matrix) return 0;
    double degrees = -av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isnan(degrees)) return 0;
    long turns = std::lround(degrees / 90.0);
    return static_cast<int>(((turns % 4) + 4) % 4);
}

// The container on the open file `fd`, with its streams probed. The path through /proc
// opens the same file anew, so each reader has its own position.
Ffmpeg::Input openContainer(int fd, const std::string& name) {
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", movieContainers, 0);
    AVFormatContext* context = nullptr;
    std::string url = "file:/proc/self/fd/" + std::to_string(fd);
    int status = avformat_open_input(&context, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (status < 0) throw std::runtime_error(name + " isn't a video file this app can read");
    Ffmpeg::Input format(context);
    if (avformat_find_stream_info(context, nullptr) < 0) {
        throw std::runtime_error(name + " isn't a video file this app can read");
    }
    return format;
}

// Timestamps of one stream in reading order, with backward jumps closed up the way the
// export closes them, so the span measured is the length the copy gets.
struct Span {
    std::int64_t first = AV_NOPTS_VALUE;
    std::int64_t last = AV_NOPTS_VALUE;
    std::int64_t end = AV_NOPTS_VALUE;
    std::int64_t offset = 0;

    void add(std::int64_t ts, std::int64_t duration) {
        duration = std::max<std::int64_t>(duration, 0);
        if (first == AV_NOPTS_VALUE) first = ts;
        ts += offset;
        // A tie is a coarse clock (Matroska counts milliseconds; a TrueHD frame lasts
        // 0.83 ms) rounding two packets onto one tick, not a clock that went back.
        if (last != AV_NOPTS_VALUE && ts < last) {
            std::int64_t step = std::max<std::int64_t>(duration, 1);
            offset += last + step - ts;
            ts = last + step;
        }
        last = ts;
        end = std::max(end == AV_NOPTS_VALUE ? ts : end, ts + duration);
    }
};

}  // namespace

VideoSource::VideoSource(const std::string& path) : name_(lastPathComponent(path)) {
    const std::string& name = name_;
    // Opened once through a descriptor: a path deeper than one system call can name works,
    // and the file read is the one checked, even if another takes its name meanwhile.
    file_ = openRegularFile(path);
    if (!file_.isOpen()) throw std::runtime_error(name + " can't be opened");
    struct stat info {};
    if (::fstat(file_.get(), &info) != 0 || info.st_size == 0) throw std::runtime_error(name + " is empty");

    format_ = openContainer(file_.get(), name);
    AVFormatContext* context = format_.get();
    int status = 0;

    const AVCodec* codec = nullptr;
    int index = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index == AVERROR_STREAM_NOT_FOUND) throw std::runtime_error(name + " has no video track");
    if (index < 0) throw std::runtime_error(name + " has no video track this app can decode");
    stream_ = context->streams[index];
    const AVCodecParameters* parameters = stream_->codecpar;
    if (static_cast<long long>(parameters->width) * parameters->height > maxPixels) {
        throw std::runtime_error("the frames of " + name + " are too large");
    }
    decoder_.reset(avcodec_alloc_context3(codec));
    if (!decoder_) fail(AVERROR(ENOMEM));
    if ((status = avcodec_parameters_to_context(decoder_.get(), parameters)) < 0) fail(status);
    decoder_->pkt_timebase = stream_->time_base;
    decoder_->max_pixels = maxPixels;
    decoder_->thread_count = 0;
    if ((status = avcodec_open2(decoder_.get(), codec, nullptr)) < 0) fail(status);
    quarterTurns_ = quarterTurnsOf(stream_);
}

std::string VideoSource::uprightFilters() const {
    switch (quarterTurns_) {
        case 1:
            return "transpose=clock";
        case 2:
            return "hflip,vflip";
        case 3:
            return "transpose=cclock";
        default:
            return "";
    }
}

int VideoSource::displayWidth() const {
    return quarterTurns_ % 2 ? stream_->codecpar->height : stream_->codecpar->width;
}

int VideoSource::displayHeight() const {
    return quarterTurns_ % 2 ? stream_->codecpar->width : stream_->codecpar->height;
}

double VideoSource::durationSeconds() const {
    if (duration_) return *duration_;
    double header = 0;
    if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0) {
        header = static_cast<double>(format_->duration) / AV_TIME_BASE;
    }
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        const AVStream* stream = format_->streams[i];
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
            header = std::max(header, static_cast<double>(stream->duration) * av_q2d(stream->time_base));
        }
    }
    if (header > 0 && format_->duration_estimation_method == AVFMT_DURATION_FROM_STREAM) {
        duration_ = header;
    } else {
        // A pass that read the whole file is the length; one that ran out of time gives a
        // lower bound, and the library's guess stands when it is longer.
        bool whole = false;
        double measured = measureDuration(whole);
        duration_ = whole && measured > 0 ? measured : std::max(header, measured);
    }
    return *duration_;
}

Ffmpeg::Input VideoSource::openAgain() const {
    return openContainer(file_.get(), name_);
}

double VideoSource::measureDuration(bool& whole) const {
    double seconds = 0;
    whole = false;
    try {
        Ffmpeg::Input input = openAgain();
        std::map<int, Span> spans;
        Ffmpeg::Packet packet = Ffmpeg::newPacket();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(measureSeconds);
        for (;;) {
            if (std::chrono::steady_clock::now() >= deadline) break;
            if (av_read_frame(input.get(), packet.get()) < 0) {
                whole = true;
                break;
            }
            const AVStream* stream = input->streams[packet->stream_index];
            AVMediaType type = stream->codecpar->codec_type;
            std::int64_t ts = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
            if ((type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO) && ts != AV_NOPTS_VALUE) {
                spans[packet->stream_index].add(ts, packet->duration);
            }
            av_packet_unref(packet.get());
        }
        for (const auto& [index, span] : spans) {
            if (span.first == AV_NOPTS_VALUE) continue;
            double length = static_cast<double>(span.end - span.first) * av_q2d(input->streams[index]->time_base);
            if (std::isfinite(length)) seconds = std::max(seconds, length);
        }
    } catch (const std::runtime_error&) {
        // The file was read once already; a second reader that fails measures nothing.
    }
    return seconds;
}

std::int64_t VideoSource::startTime(const std::vector<int>& streams) const {
    std::int64_t start = AV_NOPTS_VALUE;
    for (int index : streams) {
        if (index < 0 || static_cast<unsigned>(index) >= format_->nb_streams) continue;
        const AVStream* stream = format_->streams[index];
        if (stream->start_time == AV_NOPTS_VALUE) continue;
        std::int64_t at = av_rescale_q_rnd(stream->start_time, stream->time_base, AV_TIME_BASE_Q,
                                           static_cast<AVRounding>(AV_ROUND_DOWN | AV_ROUND_PASS_MINMAX));
        start = start == AV_NOPTS_VALUE ? at : std::min(start, at);
    }
    if (start == AV_NOPTS_VALUE) start = format_->start_time;
    return start == AV_NOPTS_VALUE ? 0 : start;
}

VideoSource::Hdr VideoSource::hdr() const {
    Hdr found;
    if (const uint8_t* data = av_stream_get_side_data(stream_, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, nullptr)) {
        found.masteringDisplay = *reinterpret_cast<const AVMasteringDisplayMetadata*>(data);
    }
    if (const uint8_t* data = av_stream_get_side_data(stream_, AV_PKT_DATA_CONTENT_LIGHT_LEVEL, nullptr)) {
        found.contentLight = *reinterpret_cast<const AVContentLightMetadata*>(data);
    }
    if (found.masteringDisplay && found.contentLight) return found;
    // HDR10 is ten bits or more; an ordinary picture needs no second look.
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(decoder_->pix_fmt);
    if (!format || format->comp[0].depth <= 8) return found;
    Hdr first = firstFrameHdr();
    if (!found.masteringDisplay) found.masteringDisplay = first.masteringDisplay;
    if (!found.contentLight) found.contentLight = first.contentLight;
    return found;
}

VideoSource::Hdr VideoSource::firstFrameHdr() const {
    Hdr found;
    try {
        Ffmpeg::Input input = openAgain();
        const AVStream* stream = input->streams[stream_->index];
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        if (!codec) return found;
        Ffmpeg::Codec decoder(avcodec_alloc_context3(codec));
        if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0) return found;
        decoder->pkt_timebase = stream->time_base;
        decoder->max_pixels = maxPixels;
        if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return found;
        Ffmpeg::Packet packet = Ffmpeg::newPacket();
        Ffmpeg::Frame frame = Ffmpeg::newFrame();
        // The description rides on the first key frame; a stream that gives no frame within
        // a few hundred packets is taken as having none.
        bool decoded = false;
        for (int packets = 0; !decoded && packets < 500 && av_read_frame(input.get(), packet.get()) >= 0;) {
            bool ours = packet->stream_index == stream->index;
            if (ours) {
                ++packets;
                avcodec_send_packet(decoder.get(), packet.get());
            }
            av_packet_unref(packet.get());
            decoded = ours && avcodec_receive_frame(decoder.get(), frame.get()) == 0;
        }
        if (!decoded) {
            avcodec_send_packet(decoder.get(), nullptr);
            decoded = avcodec_receive_frame(decoder.get(), frame.get()) == 0;
        }
        if (!decoded) return found;
        if (const AVFrameSideData* data =
                av_frame_get_side_data(frame.get(), AV_FRAME_DATA_MASTERING_DISPLAY_METADATA)) {
            found.masteringDisplay = *reinterpret_cast<const AVMasteringDisplayMetadata*>(data->data);
        }
        if (const AVFrameSideData* data = av_frame_get_side_data(frame.get(), AV_FRAME_DATA_CONTENT_LIGHT_LEVEL)) {
            found.contentLight = *reinterpret_cast<const AVContentLightMetadata*>(data->data);
        }
    } catch (const std::runtime_error&) {
        // No second reader: the copy goes without the description.
    }
    return found;
}

std::int64_t VideoSource::bitRate() const {
    return format_->bit_rate > 0 ? format_->bit_rate : 0;
}

bool VideoSource::decode(const std::function<bool(AVFrame*)>& onFrame, const std::function<bool(AVPacket*)>& onPacket) {
    Ffmpeg::Packet packet = Ffmpeg::newPacket();
    Ffmpeg::Frame frame = Ffmpeg::newFrame();
    auto drain = [&]() {
        while (avcodec_receive_frame(decoder_.get(), frame.get()) == 0) {
            bool more = !onFrame || onFrame(frame.get());
            av_frame_unref(frame.get());
            if (!more) return false;
        }
        return true;
    };
    while (av_read_frame(format_.get(), packet.get()) >= 0) {
        bool more = true;
        if (packet->stream_index == stream_->index) {
            // A damaged packet is skipped; the decoder goes on with the next.
            avcodec_send_packet(decoder_.get(), packet.get());
            more = drain();
        } else if (onPacket) {
            more = onPacket(packet.get());
        }
        av_packet_unref(packet.get());
        if (!more) return false;
    }
    avcodec_send_packet(decoder_.get(), nullptr);
    return drain();
}

}  // namespace korvane
