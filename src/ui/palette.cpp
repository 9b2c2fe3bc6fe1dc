/*
 * Turns a name into one of the shared hues. The name is decoded to scalars, hashed, and reduced to
 * an index into Tones::hues(); the hue there is then deepened by nesting depth.
 */
#include "ui/palette.h"

#include <string>

#include "platform/utf8_text.h"
#include "ui/tones.h"

namespace korvane::Palette {

std::uint32_t nameHash(std::u32string_view scalars) {
    std::uint32_t hash = 5381;
    // Unsigned arithmetic wraps on its own, so no overflow check is needed. For example, "A" (65)
    // gives 5381 × 33 + 65 = 177638.
    for (const char32_t scalar : scalars) hash = hash * 33 + static_cast<std::uint32_t>(scalar);
    return hash;
}

std::size_t hueIndex(std::u32string_view scalars) {
    return nameHash(scalars) % Tones::hues().size();
}

RGB rgb(std::u32string_view name, int depth) {
    return Tones::hues()[hueIndex(name)].deeper(depth);
}

RGB rgb(std::string_view utf8Name, int depth) {
    return rgb(scalarsOf(utf8Name), depth);
}

std::u32string scalarsOf(std::string_view utf8) {
    // After the replacement the text is well-formed, so the lead byte alone gives the length.
    const std::string text = replacingInvalidUtf8(utf8);
    std::u32string scalars;
    // Each scalar takes at least one byte, so the byte count is an upper bound and the loop never
    // reallocates.
    scalars.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Only lead bytes reach here, since the index always steps by a whole sequence.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t scalar = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        // The bound on i + k keeps a sequence cut short at the end from reading past the text. For
        // example, bytes C3 A9 give (0xC3 & 0x1F) << 6 | (0xA9 & 0x3F) = 0xE9, which is é.
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
            scalar = (scalar << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        scalars.push_back(scalar);
        i += length;
    }
    return scalars;
}

}  // namespace korvane::Palette
