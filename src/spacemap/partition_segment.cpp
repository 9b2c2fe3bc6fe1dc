#include "spacemap/partition_segment.h"

#include <array>
#include <charconv>

namespace korvane {

namespace {

// The shortest text that reads back as the same double, with ".0" on whole numbers.
std::string shortestDecimal(double value) {
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    std::string text = error == std::errc{} ? std::string(buffer.data(), end) : std::string("nan");
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

}  // namespace

std::string PartitionSegment::id() const {
    return std::to_string(depth) + ":" + url + ":" + shortestDecimal(start);
}

}  // namespace korvane
