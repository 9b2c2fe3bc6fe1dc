#include "system/proc_text.h"

#include "platform/small_file.h"

namespace korvane::ProcText {

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> result;
    std::size_t index = 0;
    while (index < line.size()) {
        while (index < line.size() && (line[index] == ' ' || line[index] == '\t')) ++index;
        const std::size_t start = index;
        while (index < line.size() && line[index] != ' ' && line[index] != '\t') ++index;
        if (index > start) result.push_back(line.substr(start, index - start));
    }
    return result;
}

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

std::optional<std::int64_t> integerFile(const std::string& path) {
    const auto line = readFirstLine(path);
    if (!line) return std::nullopt;
    const auto parts = words(*line);
    if (parts.size() != 1) return std::nullopt;
    return number<std::int64_t>(parts.front());
}

std::optional<std::int64_t> keyedValue(std::string_view text, std::string_view key) {
    for (std::string_view line : lines(text)) {
        if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 || line[key.size()] != ':') continue;
        const auto parts = words(line.substr(key.size() + 1));
        if (parts.empty()) return std::nullopt;
        return number<std::int64_t>(parts.front());
    }
    return std::nullopt;
}

}  // namespace korvane::ProcText
