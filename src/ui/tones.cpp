/*
 * Fixed colour tables, each a function-local static built on the first call and returned by
 * reference, so callers can keep references for the program's lifetime. The status functions
 * return one colour per Status value for the light or the dark appearance.
 */
#include "ui/tones.h"

namespace korvane::Tones {

const std::array<RGB, 12>& hues() {
    // The index into this table is stored meaning elsewhere, so entries may change colour but must
    // not move.
    static const std::array<RGB, 12> table{
        RGB::fromHex(0x3172D5), RGB::fromHex(0x5E5CE6), RGB::fromHex(0x9656CA), RGB::fromHex(0xC54282),
        RGB::fromHex(0xC05241), RGB::fromHex(0xE39639), RGB::fromHex(0xE6C443), RGB::fromHex(0x39834A),
        RGB::fromHex(0x248177), RGB::fromHex(0x247CA7), RGB::fromHex(0x8E6F56), RGB::fromHex(0x66768D),
    };
    return table;
}

const RGB& file() {
    static const RGB colour = RGB::fromHex(0x747479);
    return colour;
}

const std::array<RGB, 3>& lightSurfaces() {
    static const std::array<RGB, 3> table{RGB::fromHex(0xFFFFFF), RGB::fromHex(0xF2F2F2), RGB::fromHex(0xE3E3E3)};
    return table;
}

const std::array<RGB, 3>& darkSurfaces() {
    static const std::array<RGB, 3> table{RGB::fromHex(0x1E1E1E), RGB::fromHex(0x2A2A2A), RGB::fromHex(0x3A3A3A)};
    return table;
}

// Returned by value, unlike the tables above.
RGB light(Status status) {
    switch (status) {
        case Status::success:
            return RGB::fromHex(0x166B37);
        case Status::warning:
            return RGB::fromHex(0xA34A00);
        case Status::danger:
            return RGB::fromHex(0xC41E1E);
    }
    // Reached only by a value outside the enum; it falls back to the danger colour, as does the
    // dark variant.
    return RGB::fromHex(0xC41E1E);
}

RGB dark(Status status) {
    switch (status) {
        case Status::success:
            return RGB::fromHex(0x4CD964);
        case Status::warning:
            return RGB::fromHex(0xFFB340);
        case Status::danger:
            return RGB::fromHex(0xFF8278);
    }
    return RGB::fromHex(0xFF8278);
}

}  // namespace korvane::Tones
