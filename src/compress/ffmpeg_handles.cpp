#include "compress/ffmpeg_handles.h"

extern "C" {
#include <libavutil/error.h>
}

namespace korvane::Ffmpeg {

std::string message(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(code, text, sizeof text) != 0) return "unknown error";
    return text;
}

}  // namespace korvane::Ffmpeg
