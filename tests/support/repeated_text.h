#pragma once

#include <string>
#include <string_view>

namespace korvane::test {

// `piece` over and over, at most `bytes` bytes of it: the body of a hostile file.
inline std::string repeated(std::string_view piece, std::size_t bytes) {
    std::string text;
    text.reserve(bytes + piece.size());
    while (text.size() + piece.size() <= bytes) text += piece;
    return text;
}

}  // namespace korvane::test
