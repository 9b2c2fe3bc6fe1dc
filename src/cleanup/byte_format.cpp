#include "cleanup/byte_format.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace korvane::ByteFormat {

namespace {

// Products of a 64-bit count and a unit scale need more than 64 bits.
__extension__ typedef __int128 Wide;

// Whole-number quotient rounded to the nearest, halves away from zero.
std::int64_t roundedQuotient(std::int64_t count, std::int64_t divisor) {
    const Wide quotient = Wide{count} / divisor;
    const Wide remainder = Wide{count} % divisor;
    const Wide twice = (remainder < 0 ? -remainder : remainder) * 2;
    if (twice >= divisor) return static_cast<std::int64_t>(quotient + (count < 0 ? -1 : 1));
    return static_cast<std::int64_t>(quotient);
}

// Adaptive units in the manner of the desktop's byte-count texts: the largest unit that
// the count reaches, kilobytes whole, megabytes with one decimal, larger units with two,
// trailing zeros dropped. Rounding is the number formatter's default, to the nearest with
// an exact half going to the even digit (1,250,000 bytes are "1.2 MB", 1,350,000 are
// "1.4 MB"), unlike the fixed short forms. A value that rounds up to a whole next unit is
// written in that unit ("1 MB", never "1000 KB"). Exact integer arithmetic, so boundaries
// are where they look: 999,499 bytes are "999 KB" and 999,500 are "1 MB".
std::string adaptive(std::int64_t bytes, std::int64_t base) {
    if (bytes == 0) return "0 bytes";
    const Wide magnitude = bytes < 0 ? -Wide{bytes} : Wide{bytes};
    const std::string sign = bytes < 0 ? "-" : "";
    if (magnitude < base)
        return sign + std::to_string(static_cast<std::int64_t>(magnitude)) + (magnitude == 1 ? " byte" : " bytes");

    static constexpr std::array<std::string_view, 6> units = {"KB", "MB", "GB", "TB", "PB", "EB"};
    static constexpr std::array<int, 6> decimals = {0, 1, 2, 2, 2, 2};
    std::size_t unit = 0;
    Wide unitBytes = base;
    while (unit + 1 < units.size() && magnitude >= unitBytes * base) {
        unitBytes *= base;
        ++unit;
    }
    for (;;) {
        Wide scale = 1;
        for (int i = 0; i < decimals[unit]; ++i) scale *= 10;
        Wide scaled = magnitude * scale / unitBytes;
        const Wide twiceRemainder = magnitude * scale % unitBytes * 2;
        if (twiceRemainder > unitBytes || (twiceRemainder == unitBytes && scaled % 2 != 0)) ++scaled;
        if (scaled >= base * scale && unit + 1 < units.size()) {
            unitBytes *= base;
            ++unit;
            continue;
        }
        std::string text = std::to_string(static_cast<std::int64_t>(scaled / scale));
        std::string fraction = std::to_string(static_cast<std::int64_t>(scaled % scale + scale)).substr(1);
        while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
        if (!fraction.empty()) text += "." + fraction;
        return sign + text + " " + std::string(units[unit]);
    }
}

// One decimal below ten ("2.5M", "10.0M" for 9.99), whole numbers from ten on ("12M").
std::string shortRate(double quantity, const char* suffix) {
    if (quantity < 10) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.1f%s", quantity, suffix);
        return buffer;
    }
    return std::to_string(std::llround(quantity)) + suffix;
}

}  // namespace

std::string longText(std::int64_t bytes) {
    return adaptive(bytes, 1000);
}

std::string memory(std::int64_t bytes) {
    return adaptive(bytes, 1024);
}

std::string shortText(std::int64_t bytes) {
    if (bytes < 1'000'000'000) return std::to_string(roundedQuotient(bytes, 1'000'000)) + " MB";
    return std::to_string(roundedQuotient(bytes, 1'000'000'000)) + " GB";
}

std::string memoryShort(std::int64_t bytes) {
    const double count = static_cast<double>(bytes);
    const double gibibytes = count / 1073741824.0;
    if (gibibytes >= 1) return std::to_string(std::llround(gibibytes)) + " GB";
    return std::to_string(std::llround(count / 1048576.0)) + " MB";
}

std::string rate(std::int64_t perSecond) {
    if (perSecond <= 999) return std::to_string(perSecond);
    if (perSecond <= 999'999) return std::to_string(roundedQuotient(perSecond, 1000)) + "K";
    if (perSecond <= 999'999'999) return shortRate(static_cast<double>(perSecond) / 1e6, "M");
    return shortRate(static_cast<double>(perSecond) / 1e9, "G");
}

}  // namespace korvane::ByteFormat
