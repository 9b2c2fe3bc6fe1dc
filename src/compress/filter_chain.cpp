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
    return audio(decoder->sample_rate, decoder->sample_fmt, decoder->ch_layout, timeBase, description);
}

FilterChain FilterChain::audio(int sampleRate, int sampleFormat, const AVChannelLayout& channels, AVRational timeBase,
                               const std::string& description) {
    const char* format = av_get_sample_fmt_name(static_cast<AVSampleFormat>(sampleFormat));
    if (sampleRate <= 0 || !format) fail(AVERROR_INVALIDDATA);
    std::string arguments = "time_base=" + rational(timeBase) + ":sample_rate=" + std::to_string(sampleRate) +
                            ":sample_fmt=" + format + ":channel_layout=" + channelLayoutText(channels);
    return FilterChain("abuffer", "abuffersink", arguments, description);
}

std::string FilterChain::channelLayoutText(const AVChannelLayout& channels) {
    char layout[128] = {};
    AVChannelLayout known{};
    if (channels.order == AV_CHANNEL_ORDER_UNSPEC || channels.nb_channels == 0) {
        av_channel_layout_default(&known, std::max(channels.nb_channels, 1));
    } else if (av_channel_layout_copy(&known, &channels) < 0) {
        fail(AVERROR(ENOMEM));
    }
    av_channel_layout_describe(&known, layout, sizeof layout);
    av_channel_layout_uninit(&known);
    return layout;
}

void FilterChain::push(AVFrame* frame) {
    int status = av_buffersrc_add_frame_flags(source_, frame, AV_BUFFERSRC_FLAG_KEEP_REF);
    if (status < 0) fail(status);
}

bool FilterChain::pull(AVFrame* frame) {
    return av_buffersink_get_frame(sink_, frame) >= 0;
}

}  // namespace korvane
