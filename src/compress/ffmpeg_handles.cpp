#include "compress/ffmpeg_handles.h"

#include <stdexcept>

extern "C" {
#include <libavutil/error.h>
}

namespace korvane::Ffmpeg {

std::string message(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(code, text, sizeof text) != 0) return "unknown error";
    return text;
}

void fail(int code) {
    throw std::runtime_error(message(code));
}

Output openOutput(const char* format, const std::string& path) {
    AVFormatContext* context = nullptr;
    std::string url = "file:" + path;
    check(avformat_alloc_output_context2(&context, nullptr, format, url.c_str()));
    return Output(context);
}

void writeHeader(AVFormatContext* muxer, const char* option, const char* value) {
    check(avio_open(&muxer->pb, muxer->url, AVIO_FLAG_WRITE));
    AVDictionary* options = nullptr;
    av_dict_set(&options, option, value, 0);
    int status = avformat_write_header(muxer, &options);
    av_dict_free(&options);
    check(status);
}

}  // namespace korvane::Ffmpeg
