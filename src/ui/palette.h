#pragma once

// The stable colour of every named item (a folder, an app, a file kind, a category): a
// hash of the name picks one of the twelve hues, and nesting deepens it. The hash runs
// over the name's Unicode scalars exactly as given (case-sensitive, untrimmed, not
// normalised), so "café" with a precomposed é and with a combining accent differ.
// colors.h gives the same colours as QColor (Colors::forName).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ui/rgb.h"

namespace korvane::Palette {

// h = 5381, then h = h × 33 + scalar for every scalar, modulo 2^32.
std::uint32_t nameHash(std::u32string_view scalars);
// The index into Tones::hues() of a name: nameHash modulo 12.
std::size_t hueIndex(std::u32string_view scalars);

RGB rgb(std::u32string_view name, int depth);
// The same for UTF-8 text; ill-formed bytes count as U+FFFD each.
RGB rgb(std::string_view utf8Name, int depth);

// UTF-8 decoded to scalars, each maximal ill-formed subsequence one U+FFFD.
std::u32string scalarsOf(std::string_view utf8);

}  // namespace korvane::Palette
