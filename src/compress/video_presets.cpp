// The value side of the video compressor: names, presets, ladders and the preset choice.

#include <array>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "compress/media_libraries.h"
#include "compress/video_compressor.h"

namespace korvane::VideoCompressor {

namespace {

// Rate factors where each encoder keeps detail a viewer notices; smaller boxes step the
// factor up a little, as smaller presets trade quality for size.
constexpr std::array<Preset, 9> presets = {{
    {"HEVCHighestQuality", Codec::hevc, 0, 0, 22, 0.06},
    {"HEVC3840x2160", Codec::hevc, 3840, 2160, 24, 0.05},
    {"HEVC1920x1080", Codec::hevc, 1920, 1080, 24, 0.05},
    {"HighestQuality", Codec::h264, 0, 0, 18, 0.12},
    {"3840x2160", Codec::h264, 3840, 2160, 20, 0.10},
    {"1920x1080", Codec::h264, 1920, 1080, 20, 0.10},
    {"1280x720", Codec::h264, 1280, 720, 22, 0.09},
    {"960x540", Codec::h264, 960, 540, 23, 0.08},
    {"640x480", Codec::h264, 640, 480, 24, 0.07},
}};

// Scans `all` in order and returns the first value whose `rawValue` equals `text` exactly, so the
// match is case-sensitive; when nothing matches it returns nullopt. The `rawValue` overload used
// is picked by `Enum`.
template <typename Enum, std::size_t count>
std::optional<Enum> fromRawValue(const std::array<Enum, count>& all, std::string_view text) {
    for (Enum value : all) {
        if (rawValue(value) == text) return value;
    }
    return std::nullopt;
}

}  // namespace

// Any codec other than hevc is named "H.264".
std::string_view rawValue(Codec codec) {
    return codec == Codec::hevc ? "HEVC" : "H.264";
}
std::string_view rawValue(Container container) {
    return container == Container::mov ? "MOV" : "MP4";
}
std::string_view rawValue(Resolution resolution) {
    switch (resolution) {
        case Resolution::original:
            return "Original";
        case Resolution::p4K:
            return "4K";
        case Resolution::p1080:
            return "1080p";
        case Resolution::p720:
            return "720p";
    }
    // Reached only for a value outside the four named cases.
    return "";
}

// Parses the names that `rawValue` gives back into values: "1080p" yields Resolution::p1080, while
// "1080P" yields nullopt.
std::optional<Codec> codecFromRawValue(std::string_view text) {
    return fromRawValue(allCodecs, text);
}
std::optional<Container> containerFromRawValue(std::string_view text) {
    return fromRawValue(allContainers, text);
}
std::optional<Resolution> resolutionFromRawValue(std::string_view text) {
    return fromRawValue(allResolutions, text);
}

std::string_view fileExtension(Container container) {
    return container == Container::mov ? "mov" : "mp4";
}

// The media libraries are started before the lookup. The result is true only when an encoder named
// libx265 (for HEVC) or libx264 (otherwise) is present.
bool isAvailable(Codec codec) {
    MediaLibraries::start();
    return avcodec_find_encoder_by_name(codec == Codec::hevc ? "libx265" : "libx264") != nullptr;
}

// Compares `name` exactly against the table's names and returns a copy of the matching entry.
std::optional<Preset> presetNamed(std::string_view name) {
    for (const Preset& preset : presets) {
        if (preset.name == name) return preset;
    }
    return std::nullopt;
}

std::string_view Options::preset() const {
    bool hevc = codec == Codec::hevc;
    switch (resolution) {
        case Resolution::original:
            return hevc ? "HEVCHighestQuality" : "HighestQuality";
        case Resolution::p4K:
            return hevc ? "HEVC3840x2160" : "3840x2160";
        case Resolution::p1080:
            return hevc ? "HEVC1920x1080" : "1920x1080";
        case Resolution::p720:
            // 720p gives the H.264 preset for both codecs, because the table has no HEVC entry at
            // that size.
            return "1280x720";
    }
    return "";
}

// Preset names run from largest to smallest. Only the first two steps depend on the codec, and the
// ladder has no 4K step.
std::array<std::string_view, 5> Options::ladder() const {
    if (codec == Codec::hevc) return {"HEVCHighestQuality", "HEVC1920x1080", "1280x720", "960x540", "640x480"};
    return {"HighestQuality", "1920x1080", "1280x720", "960x540", "640x480"};
}

// Picks the first estimate, in the given order, that is at least 1 byte and no more than `target`.
// If none fits, it falls back to the last entry. For example, with
// [("HighestQuality",900),("1920x1080",400),("1280x720",200)], a target of 500 picks "1920x1080"
// and a target of 100 picks "1280x720".
std::optional<std::string> choosePreset(const std::vector<std::pair<std::string, std::int64_t>>& estimates,
                                        std::int64_t target) {
    for (const auto& [name, bytes] : estimates) {
        if (bytes >= 1 && bytes <= target) return name;
    }
    if (estimates.empty()) return std::nullopt;
    return estimates.back().first;
}

// The frame rate steps down as quality falls: 0.9 gives 15, 0.7 gives 12, and 0.5 gives 8.
int gifFramesPerSecond(double quality) {
    if (quality >= 0.85) return 15;
    if (quality >= 0.6) return 12;
    return 8;
}

}  // namespace korvane::VideoCompressor
