#include "compress/video_source.h"

#include <sys/stat.h>

#include <cmath>
#include <stdexcept>

#include "platform/path_parts.h"

extern "C" {
#include <libavutil/display.h>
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

}  // namespace

VideoSource::VideoSource(const std::string& path) {
    const std::string name(lastPathComponent(path));
    // Opened once through a descriptor: a path deeper than one system call can name works,
    // and the file read is the one checked, even if another takes its name meanwhile.
    file_ = openRegularFile(path);
    if (!file_.isOpen()) throw std::runtime_error(name + " can't be opened");
    struct stat info {};
    if (::fstat(file_.get(), &info) != 0 || info.st_size == 0) throw std::runtime_error(name + " is empty");

    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", movieContainers, 0);
    AVFormatContext* context = nullptr;
    std::string url = "file:/proc/self/fd/" + std::to_string(file_.get());
    int status = avformat_open_input(&context, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (status < 0) throw std::runtime_error(name + " isn't a video file this app can read");
    format_.reset(context);
    if (avformat_find_stream_info(context, nullptr) < 0) {
        throw std::runtime_error(name + " isn't a video file this app can read");
    }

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
    if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0) {
        return static_cast<double>(format_->duration) / AV_TIME_BASE;
    }
    if (stream_->duration != AV_NOPTS_VALUE && stream_->duration > 0) {
        return static_cast<double>(stream_->duration) * av_q2d(stream_->time_base);
    }
    return 0;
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
