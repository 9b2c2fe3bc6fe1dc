#pragma once

// Re-encodes one video into a new file beside it (or in a chosen folder) with a chosen
// codec family (HEVC or H.264), file type (MOV or MP4) and size, or, with a size target,
// with the best preset whose estimated output fits; and turns the first seconds of a
// video into an endlessly looping GIF. The source is never changed.
//
// FFmpeg's libraries do the work (x265 and x264). A preset is a box the picture is
// scaled down to fit (never up) and one constant-rate-factor for its encoder; a preset's
// estimated output is its nominal bit rate times the video's length. The picture is
// turned upright by hand from the stream's display matrix, so the copy needs no
// rotation flag. Output goes through an OutputFile: a failed or stopped export leaves
// nothing behind.

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane::VideoCompressor {

enum class Codec { hevc, h264 };
enum class Container { mov, mp4 };
enum class Resolution { original, p4K, p1080, p720 };

inline constexpr std::array<Codec, 2> allCodecs = {Codec::hevc, Codec::h264};
inline constexpr std::array<Container, 2> allContainers = {Container::mov, Container::mp4};
inline constexpr std::array<Resolution, 4> allResolutions = {Resolution::original, Resolution::p4K, Resolution::p1080,
                                                             Resolution::p720};

std::string_view rawValue(Codec codec);            // "HEVC", "H.264"
std::string_view rawValue(Container container);    // "MOV", "MP4"
std::string_view rawValue(Resolution resolution);  // "Original", "4K", "1080p", "720p"
std::optional<Codec> codecFromRawValue(std::string_view text);
std::optional<Container> containerFromRawValue(std::string_view text);
std::optional<Resolution> resolutionFromRawValue(std::string_view text);
std::string_view fileExtension(Container container);  // "mov", "mp4"
// Whether this machine has the encoder behind the codec family.
bool isAvailable(Codec codec);

// One export preset: the encoder, the box the picture must fit (0 × 0: as it is) and the
// constant rate factor.
struct Preset {
    std::string_view name;
    Codec codec;
    int boxWidth;
    int boxHeight;
    int crf;
    double bitsPerPixel;  // nominal bits per pixel and frame, for the estimate
};

// The preset by name; none for an unknown name.
std::optional<Preset> presetNamed(std::string_view name);

struct Options {
    Codec codec = Codec::hevc;
    Container container = Container::mov;
    Resolution resolution = Resolution::original;
    std::optional<std::int64_t> targetBytes;  // none: no estimating
    std::optional<std::string> folder;        // none: the source's folder

    // The preset used without a size target.
    std::string_view preset() const;
    // Five presets, best first, for the size-target search; by codec only.
    std::array<std::string_view, 5> ladder() const;
};

// The first preset whose estimate is at least 1 byte and at most the target; else the
// last one estimated; none for an empty list.
std::optional<std::string> choosePreset(const std::vector<std::pair<std::string, std::int64_t>>& estimates,
                                        std::int64_t target);

// Writes the copy and returns its path. Throws CompressionError::exportFailed. A set
// `stop` ends the export early (the partial copy is dropped).
std::string compress(const std::string& source, const Options& options, const std::atomic<bool>* stop = nullptr);
std::string compress(const std::string& source);

// 15 from quality 0.85 up, 12 from 0.6 up, else 8 (also for a quality that is no number).
int gifFramesPerSecond(double quality);

// Turns the first `maxSeconds` of the video into a looping GIF whose frames fit a
// `maxWidth` square, and returns its path. Throws CompressionError::writeFailed, or
// std::runtime_error with FFmpeg's sentence when the video cannot be read.
std::string makeGIF(const std::string& source, int framesPerSecond = 10, int maxWidth = 480, double maxSeconds = 20.0,
                    const std::optional<std::string>& folder = std::nullopt, const std::atomic<bool>* stop = nullptr);

}  // namespace korvane::VideoCompressor
