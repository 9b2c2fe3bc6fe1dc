#pragma once

// The stored or shown text of a small enumeration, kept as one table per enumeration so
// the text and the value are read from the same row in both directions.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace korvane {

template <typename Enum, std::size_t Count>
using EnumTexts = std::array<std::pair<Enum, std::string_view>, Count>;

template <typename Enum, std::size_t Count>
constexpr std::string_view textOf(const EnumTexts<Enum, Count>& table, Enum value) {
    for (const auto& [entry, text] : table)
        if (entry == value) return text;
    return {};
}

// Exact, case-sensitive match of the whole text; absent for any other text.
template <typename Enum, std::size_t Count>
constexpr std::optional<Enum> valueOf(const EnumTexts<Enum, Count>& table, std::string_view text) {
    for (const auto& [entry, entryText] : table)
        if (entryText == text) return entry;
    return std::nullopt;
}

}  // namespace korvane
