#pragma once

// Small parsing helpers shared by the readers of the kernel's text files.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::ProcText {

// The words of a line, runs of blanks and tabs counting as one separator.
std::vector<std::string_view> words(std::string_view line);

// The text without blanks, tabs and line ends at either end.
std::string trimmed(std::string_view text);

// The lines of a text, line feeds dropped, empty lines skipped.
std::vector<std::string_view> lines(std::string_view text);

template <typename Number>
std::optional<Number> number(std::string_view text, int base = 10) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// A whole number read from the first line of a file under the root; absent when the
// file is missing or holds something else.
std::optional<std::int64_t> integerFile(const std::string& path);

// The value of "Key:" in a "Key: value unit" file such as /proc/meminfo, in the file's
// own unit; absent when the key is missing.
std::optional<std::int64_t> keyedValue(std::string_view text, std::string_view key);

}  // namespace korvane::ProcText
