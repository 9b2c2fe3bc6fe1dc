#pragma once

// A libavfilter graph with one input and one output: frames go in at one end, come out
// turned, scaled, converted or resampled at the other. Built from the decoder's parameters, so
// the input's size and sample format are those the decoder reports.

#include <string>

#include "compress/ffmpeg_handles.h"

namespace korvane {

class FilterChain {
public:
    // `description` is the chain between input and output ("transpose=clock,scale=640:360").
    // Throws std::runtime_error when the graph cannot be made.
    static FilterChain video(const AVCodecContext* decoder, AVRational timeBase, const std::string& description);
    static FilterChain audio(const AVCodecContext* decoder, AVRational timeBase, const std::string& description);
    // The same for sound of the given rate, sample format and channels (a decoded frame's).
    static FilterChain audio(int sampleRate, int sampleFormat, const AVChannelLayout& channels, AVRational timeBase,
                             const std::string& description);

    // Hands a frame in; null marks the end of the input.
    void push(AVFrame* frame);
    // Takes the next frame out into `frame`; false when none is ready (or all are out).
    bool pull(AVFrame* frame);

    AVFilterContext* sink() const { return sink_; }

    // How the input end names sound's channels ("stereo", "5.1"; unordered ones get the
    // usual layout of their count).
    static std::string channelLayoutText(const AVChannelLayout& channels);

private:
    FilterChain(const char* sourceName, const char* sinkName, const std::string& arguments,
                const std::string& description);

    Ffmpeg::Graph graph_;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
};

}  // namespace korvane
