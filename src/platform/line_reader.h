#pragma once

// Reads a text file a piece at a time and hands it over line by line, so a file of any
// size costs one buffer and its longest line, never the whole file.

#include <cstddef>
#include <functional>
#include <limits>
#include <string_view>

namespace korvane {

enum class LinesRead {
    whole,    // every line was handed over
    stopped,  // `line` said stop, or a line grew past `lineLimit`
    failed,   // the file could not be read, or held more than `byteLimit` bytes
};

// Hands `line` each line of the open file `descriptor` without its line feed, the last
// one even without a line feed; `line` returns false to stop. A line that grows past
// `lineLimit` bytes is handed over as it stands, longer than the limit, and the reading
// stops there.
LinesRead readLines(int descriptor, const std::function<bool(std::string_view line)>& line,
                    std::size_t byteLimit = std::numeric_limits<std::size_t>::max(),
                    std::size_t lineLimit = std::numeric_limits<std::size_t>::max());

}  // namespace korvane
