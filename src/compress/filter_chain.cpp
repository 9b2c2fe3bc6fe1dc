#include "compress/filter_chain.h"

#include <algorithm>
#include <stdexcept>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
}

namespace korvane {

namespace {

using Ffmpeg::fail;

struct FreeInOut {
    void operator()(AVFilterInOut* inOut) const { avfilter_inout_free(&inOut); }
};

std::string rational(AVRational value) {
    return std::to_string(value.num) + "/" + std::to_string(value.den);
}

}  // namespace

FilterChain::FilterChain(const char* sourceName, const char* sinkName, const std::string& arguments,
                         const std::string& description)
    : graph_(avfilter_graph_alloc()) {
    if (!graph_) fail(AVERROR(ENOMEM));
    int status = avfilter_graph_create_filter(&source_, avfilter_get_by_name(sourceName), "in", arguments.c_str(),
                                              nullptr, graph_.get());
    if (status < 0) fail(status);
    status =
        avfilter_graph_create_filter(&sink_, avfilter_get_by_name(sinkName), "out", nullptr, nullptr, graph_.get());
    if (status < 0) fail(status);

    std::unique_ptr<AVFilterInOut, FreeInOut> outputs(avfilter_inout_alloc());
    std::unique_ptr<AVFilterInOut, FreeInOut> inputs(avfilter_inout_alloc());
    if (!outputs || !inputs) fail(AVERROR(ENOMEM));
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source_;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink_;
    AVFilterInOut* openInputs = inputs.release();
    AVFilterInOut* openOutputs = outputs.release();
    std::string chain = description.empty() ? (std::string(sourceName) == "buffer" ? "null" : "anull") : description;
    status = avfilter_graph_parse_ptr(graph_.get(), chain.c_str(), &openInputs, &openOutputs, nullptr);
    avfilter_inout_free(&openInputs);
    avfilter_inout_free(&openOutputs);
    if (status < 0) fail(status);
    if ((status = avfilter_graph_config(graph_.get(), nullptr)) < 0) fail(status);
}

FilterChain FilterChain::video(const AVCodecContext* decoder, AVRational timeBase, const std::string& description) {
    if (decoder->width <= 0 || decoder->height <= 0 || decoder->pix_fmt == AV_PIX_FMT_NONE) fail(AVERROR_INVALIDDATA);
    AVRational aspect = decoder->sample_aspect_ratio.num > 0 ? decoder->sample_aspect_ratio : AVRational{1, 1};
    std::string arguments = "video_size=" + std::to_string(decoder->width) + "x" + std::to_string(decoder->height) +
                            ":pix_fmt=" + std::to_string(decoder->pix_fmt) + ":time_base=" + rational(timeBase) +
                            ":pixel_aspect=" + rational(aspect);
    return FilterChain("buffer", "buffersink", arguments, description);
}

FilterChain FilterChain::audio(const AVCodecContext* decoder, AVRational timeBase, const std::string& description) {
    if (decoder->sample_rate <= 0 || decoder->sample_fmt == AV_SAMPLE_FMT_NONE) fail(AVERROR_INVALIDDATA);
    char layout[128] = {};
    AVChannelLayout channels{};
    if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || decoder->ch_layout.nb_channels == 0) {
        av_channel_layout_default(&channels, std::max(decoder->ch_layout.nb_channels, 1));
    } else {
        av_channel_layout_copy(&channels, &decoder->ch_layout);
    }
    av_channel_layout_describe(&channels, layout, sizeof layout);
    av_channel_layout_uninit(&channels);
    std::string arguments = "time_base=" + rational(timeBase) + ":sample_rate=" + std::to_string(decoder->sample_rate) +
                            ":sample_fmt=" + av_get_sample_fmt_name(decoder->sample_fmt) + ":channel_layout=" + layout;
    return FilterChain("abuffer", "abuffersink", arguments, description);
}

void FilterChain::push(AVFrame* frame) {
    int status = av_buffersrc_add_frame_flags(source_, frame, AV_BUFFERSRC_FLAG_KEEP_REF);
    if (status < 0) fail(status);
}

bool FilterChain::pull(AVFrame* frame) {
    return av_buffersink_get_frame(sink_, frame) >= 0;
}

}  // namespace korvane
