/*
 * Converts UTF-8 byte strings one code point at a time. decode checks one sequence and gives its
 * code point, and encode writes a code point back. foldedCase and lowercased copy a byte that
 * starts no valid sequence unchanged and go on at the next byte. foldedCase maps through a sorted
 * table of pairs, while lowercased asks the C library through a UTF-8 locale made once for the
 * process. replacingInvalidUtf8 checks byte ranges itself and puts U+FFFD in place of bad bytes.
 */
#include "platform/utf8_text.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace korvane {

namespace {

// The locale is made once and never freed: it is shared by every thread for the life
// of the process, and towlower_l only reads it.
locale_t utf8Locale() {
    static const locale_t locale = [] {
        // When "C.UTF-8" cannot be made the second locale is tried; if neither exists the result
        // is the null locale, and lowercased then leaves non-ASCII characters as they are.
        locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
        return made != locale_t{} ? made : newlocale(LC_CTYPE_MASK, "en_US.UTF-8", locale_t{});
    }();
    return locale;
}

// Decodes one well-formed UTF-8 sequence at `at`; gives its length, 0 when ill-formed.
std::size_t decode(std::string_view text, std::size_t at, char32_t& out) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t value = 0;
    // An ASCII byte is a whole character and returns before any bounds check, so `at` must already
    // lie inside `text`.
    if (lead < 0x80) return out = lead, 1;
    if ((lead & 0xE0) == 0xC0)
        length = 2, value = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, value = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0)
        length = 4, value = lead & 0x07;
    else
        return 0;
    // A sequence that runs past the end of the text counts as ill-formed rather than being read
    // out of bounds.
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong forms are refused by the smallest value each length may carry: C0 80 decodes to 0,
    // below 0x80 for length 2, so it gives 0. Surrogates and values above 0x10FFFF are refused
    // too.
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    out = value;
    return length;
}

// Writes the shortest form of the value; the caller must pass at most 0x10FFFF, since the last
// branch has no upper check.
void encode(char32_t value, std::string& out) {
    if (value < 0x80) {
        out += static_cast<char>(value);
    } else if (value < 0x800) {
        out += static_cast<char>(0xC0 | (value >> 6));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        out += static_cast<char>(0xE0 | (value >> 12));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (value >> 18));
        out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    }
}

struct FoldPair {
    char32_t from;
    char32_t to;
};

constexpr FoldPair foldPairs[] = {
#include "platform/case_fold_table.inc"
};

char32_t foldedCharacter(char32_t value) {
    if (value < 0x80) return value >= 'A' && value <= 'Z' ? value + 32 : value;
    // lower_bound needs the table sorted by ascending `from`; a character not in it folds to
    // itself.
    const auto* found = std::lower_bound(std::begin(foldPairs), std::end(foldPairs), value,
                                         [](const FoldPair& pair, char32_t wanted) { return pair.from < wanted; });
    return found != std::end(foldPairs) && found->from == value ? found->to : value;
}

}  // namespace

void appendFoldedCase(std::string& out, std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        if (lead < 0x80) {
            out += static_cast<char>(lead >= 'A' && lead <= 'Z' ? lead + 32 : lead);
            ++at;
            continue;
        }
        char32_t value = 0;
        const std::size_t length = decode(bytes, at, value);
        if (length == 0) {
            out += bytes[at++];  // a byte that starts no well-formed sequence stays as it is
            continue;
        }
        // Folding may change the byte length, so `at` advances by the input sequence's length, not
        // by what was written.
        encode(foldedCharacter(value), out);
        at += length;
    }
}

std::string foldedCase(std::string_view bytes) {
    std::string folded;
    folded.reserve(bytes.size());
    appendFoldedCase(folded, bytes);
    return folded;
}

std::string lowercased(std::string_view utf8) {
    const locale_t locale = utf8Locale();
    std::string result;
    result.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        char32_t value = 0;
        const std::size_t length = decode(utf8, at, value);
        if (length == 0) {
            result += utf8[at++];  // a byte that starts no well-formed sequence
            continue;
        }
        if (value < 0x80) {
            result += static_cast<char>(value >= 'A' && value <= 'Z' ? value + 32 : value);
        } else if (locale != locale_t{}) {
            encode(static_cast<char32_t>(towlower_l(static_cast<wint_t>(value), locale)), result);
        } else {
            result.append(utf8.substr(at, length));
        }
        at += length;
    }
    return result;
}

std::string asciiLowercased(std::string_view bytes) {
    std::string result(bytes);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return result;
}

// One U+FFFD for each maximal ill-formed subsequence (a lead byte with the valid start
// of its continuation), the way system string decoders repair text.
std::string replacingInvalidUtf8(std::string_view bytes) {
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            text += static_cast<char>(lead);
            ++i;
            continue;
        }
        std::size_t need = 0;
        unsigned char low = 0x80, high = 0xBF;  // range of the first continuation byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            need = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            need = 2;
            // The narrower first-continuation ranges keep E0 from overlong forms, ED from
            // surrogates, F0 from overlong forms and F4 from values above 0x10FFFF.
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            need = 3;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            // C0, C1, leads above F4 and stray continuation bytes start no sequence, so each such
            // byte becomes one U+FFFD on its own.
            text += replacement;
            ++i;
            continue;
        }
        std::size_t length = 1;
        // Stops at the first byte outside its range or at the end of the text; length counts the
        // lead plus the continuation bytes accepted.
        for (; length <= need && i + length < bytes.size(); ++length) {
            const auto next = static_cast<unsigned char>(bytes[i + length]);
            const unsigned char from = length == 1 ? low : 0x80;
            const unsigned char to = length == 1 ? high : 0xBF;
            if (next < from || next > to) break;
        }
        if (length == need + 1) {
            text.append(bytes.substr(i, length));
        } else {
            // Example: E2 82 at the end of the text accepts 82, reaches the end with length 2
            // instead of 3, and gives one U+FFFD for both bytes; E0 80 breaks at length 1, so E0
            // alone is replaced and 80 is then replaced as a lone byte.
            text += replacement;
        }
        i += length;
    }
    return text;
}

}  // namespace korvane
