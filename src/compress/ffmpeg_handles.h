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
struct CloseOutput {
    void operator()(AVFormatContext* context) const {
        if (context->pb) avio_closep(&context->pb);
        avformat_free_context(context);
    }
};

using Frame = std::unique_ptr<AVFrame, FreeFrame>;
using Packet = std::unique_ptr<AVPacket, FreePacket>;
using Codec = std::unique_ptr<AVCodecContext, FreeCodec>;
using Graph = std::unique_ptr<AVFilterGraph, FreeGraph>;
using Input = std::unique_ptr<AVFormatContext, CloseInput>;
using Output = std::unique_ptr<AVFormatContext, CloseOutput>;

inline Frame newFrame() {
    return Frame(av_frame_alloc());
}
inline Packet newPacket() {
    return Packet(av_packet_alloc());
}

// FFmpeg's sentence for an error code ("Invalid data found when processing input").
std::string message(int code);

// Throws std::runtime_error with the sentence for the code.
[[noreturn]] void fail(int code);
inline void check(int status) {
    if (status < 0) fail(status);
}

// Thrown out of a decoding loop when the caller asked to stop.
struct Stopped {};

// A muxer of the named format writing to the file at `path` (opened by name, so a
// library's own re-reads, such as moving the MP4 index to the front, work too).
Output openOutput(const char* format, const std::string& path);
// Writes the header with the muxer's options ("movflags=+faststart", "loop=0").
void writeHeader(AVFormatContext* muxer, const char* option, const char* value);

}  // namespace korvane::Ffmpeg
