#pragma once

// Reading the text that developer tools print: lines, blocks, trimmed values and the
// members of their JSON listings.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace korvane::ToolOutput {

// The pieces of `text` between occurrences of `separator`, empty pieces included.
std::vector<std::string_view> split(std::string_view text, std::string_view separator);

// The lines of `text` split at "\n", empty lines dropped.
std::vector<std::string_view> nonEmptyLines(std::string_view text);

// `text` without white space and line ends at either end.
std::string_view trimmed(std::string_view text);

// `text` with every occurrence of `piece` taken out.
std::string removingAll(std::string_view text, std::string_view piece);

// The whole text read as a number (a decimal, as git prints times); absent when any
// character is left over or there is nothing to read.
std::optional<double> number(std::string_view text);

// The member `key` of a JSON object when it is text; absent when missing or of another type.
std::optional<std::string> textMember(const nlohmann::json& object, const char* key);

}  // namespace korvane::ToolOutput
