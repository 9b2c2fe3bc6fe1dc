/*
 * Splits and trims tool output into views of the caller's text, so each returned piece is valid
 * only while that text lives. split is the base that nonEmptyLines builds on. number and
 * textMember turn single values into optionals rather than throwing.
 */
#include "cleanup/tool_output.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

namespace korvane {

// Example: "a||b" split at "|" gives "a", "", "b". Text without the separator gives one piece, the
// whole text, and empty text gives one empty piece.
std::vector<std::string_view> ToolOutput::split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) break;
        pieces.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// "a\n\nb\n" gives "a" and "b". A "\r" before a line end stays on its line, since only "\n"
// splits.
std::vector<std::string_view> ToolOutput::nonEmptyLines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::string_view line : split(text, "\n")) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

std::string_view ToolOutput::trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\n\r\v\f";
    std::size_t first = text.find_first_not_of(space);
    // Text made only of white space gives an empty view.
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

std::string ToolOutput::removingAll(std::string_view text, std::string_view piece) {
    std::string result;
    std::size_t start = 0;
    // Each pass copies the text before the match and then jumps past it, so taking " " out of "a
    // b" gives "ab".
    for (std::size_t at; (at = text.find(piece, start)) != std::string_view::npos; start = at + piece.size()) {
        result.append(text.substr(start, at - start));
    }
    result.append(text.substr(start));
    return result;
}

std::optional<double> ToolOutput::number(std::string_view text) {
    // strtod would skip leading white space on its own, so it is refused here. Trailing white
    // space fails the end check below.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    // The view need not end in a null character, and strtod needs one.
    std::string copy(text);
    char* end = nullptr;
    double value = std::strtod(copy.c_str(), &end);
    // strtod reads "inf" and "nan". isfinite turns both into absent.
    if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::string> ToolOutput::textMember(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace korvane
