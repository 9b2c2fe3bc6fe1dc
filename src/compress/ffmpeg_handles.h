#pragma once

// Owners for FFmpeg's objects and its error texts, shared by the video compressor, the
// GIF maker, the thumbnails and the output check.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include <memory>
#include <string>

namespace korvane::Ffmpeg {

struct FreeFrame {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct FreePacket {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FreeCodec {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FreeGraph {
    void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};
struct CloseInput {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};

using Frame = std::unique_ptr<AVFrame, FreeFrame>;
using Packet = std::unique_ptr<AVPacket, FreePacket>;
using Codec = std::unique_ptr<AVCodecContext, FreeCodec>;
using Graph = std::unique_ptr<AVFilterGraph, FreeGraph>;
using Input = std::unique_ptr<AVFormatContext, CloseInput>;

inline Frame newFrame() {
    return Frame(av_frame_alloc());
}
inline Packet newPacket() {
    return Packet(av_packet_alloc());
}

// FFmpeg's sentence for an error code ("Invalid data found when processing input").
std::string message(int code);

}  // namespace korvane::Ffmpeg
