#pragma once

// Small UTF-8 text helpers for names read as raw bytes from the disk or the index.

#include <string>
#include <string_view>

namespace korvane {

// Unicode lowercase mapping, character by character (the simple mapping of the C.UTF-8
// locale). Bytes that are not well-formed UTF-8 pass through unchanged.
std::string lowercased(std::string_view utf8);

// The form in which names are compared without regard to letter case, in any script:
// each character's lowercase mapping (as `find -iname` lowers it), then its simple case
// folding (final sigma meets sigma, "ẞ" meets "ß", "İ" meets "i"). Folding a folded text
// changes nothing. Bytes that are not well-formed UTF-8 pass through unchanged.
std::string foldedCase(std::string_view bytes);
void appendFoldedCase(std::string& out, std::string_view bytes);

// Only "A"-"Z" become "a"-"z"; every other byte is kept.
std::string asciiLowercased(std::string_view bytes);

// The bytes decoded as UTF-8, each maximal ill-formed subsequence replaced by one U+FFFD
// (a name cut inside a character ends in a single U+FFFD).
std::string replacingInvalidUtf8(std::string_view bytes);

}  // namespace korvane
