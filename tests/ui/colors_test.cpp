/*
 * Checks the colour arithmetic of RGB, Palette, Tones and Colors against fixed cases and against
 * the same formulas run separately in Python. The script prints one line per colour, with
 * luminance, contrast with white and with ink, the readable text choice and luminance at depth 3,
 * and one NAME line per name with the hex of its UTF-8 bytes and its hue index; the first test
 * parses those lines and recomputes each value in C++. The others pin hue naming, depth shading,
 * clamped mixing, contrast edges, the readability minimum of every table entry and the status
 * colours of each appearance.
 */
#include <gtest/gtest.h>

#include <QPalette>

#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "ui/appearance.h"
#include "ui/colors.h"
#include "ui/palette.h"
#include "ui/readability.h"
#include "ui/rgb.h"
#include "ui/tones.h"

namespace korvane::test {

namespace {

// The same arithmetic written again, independently, in Python: luminance, contrast with
// white and ink, the readable text choice, depth 3 shading and the hue of a name.
const char* independentScript = R"PY(
def lin(c): return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
def rgb(h): return [((h >> s) & 255) / 255 for s in (16, 8, 0)]
def lum(c): return 0.2126 * lin(c[0]) + 0.7152 * lin(c[1]) + 0.0722 * lin(c[2])
def con(a, b):
    x, y = lum(a), lum(b)
    return (max(x, y) + 0.05) / (min(x, y) + 0.05)
ink = rgb(0x1C1C1E)
white = [1.0, 1.0, 1.0]
for h in (0x3172D5, 0x5E5CE6, 0x9656CA, 0xC54282, 0xC05241, 0xE39639, 0xE6C443, 0x39834A,
          0x248177, 0x247CA7, 0x8E6F56, 0x66768D, 0x747479, 0x000000, 0xFFFFFF, 0x808080, 0x0A0B0C):
    c = rgb(h)
    readable = 'white' if con(c, ink) <= con(c, white) else 'ink'
    deep = [v * 0.8 for v in c]
    print('%06X %.17g %.17g %.17g %s %.17g' % (h, lum(c), con(c, white), con(c, ink), readable, lum(deep)))
for name in ['', 'a', 'Documents', 'Library', 'caf\u00e9', 'cafe\u0301', 'node_modules', 'Videos', '\U0001F4C1 Photos']:
    h = 5381
    for ch in name:
        h = (h * 33 + ord(ch)) % 2 ** 32
    print('NAME %s %d' % (name.encode('utf-8').hex(), h % 12))
)PY";

// Turns each pair of hex digits into one byte, so "41" gives "A"; an odd trailing digit is dropped
// and an empty string gives an empty result.
std::string fromHexText(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

}  // namespace

TEST(Colours, ArithmeticMatchesAnIndependentComputation) {
    // Skipped rather than failed without python3, since the reference values come only from its
    // output.
    if (!hasProgram("python3")) GTEST_SKIP() << "python3 is not installed";
    const ProcessResult answer = run({"python3", "-c", independentScript});
    ASSERT_EQ(answer.status, 0) << answer.output;
    std::istringstream lines(answer.output);
    std::string line;
    int colours = 0;
    int names = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (first == "NAME") {
            // "NAME <hex of the UTF-8 bytes> <hue>"; the hex is empty for the empty name.
            const std::size_t lastSpace = line.rfind(' ');
            // "NAME " is five characters, so the hex starts at 5 and runs to the last space; for
            // the empty name the line is "NAME  5", the last space sits at 5 and the hex is empty.
            const std::string hex = line.substr(5, lastSpace - 5);
            const std::size_t hue = std::stoul(line.substr(lastSpace + 1));
            const std::string name = fromHexText(hex);
            // The scalars of the decoded text must hash to the script's index, and the UTF-8 path
            // of Palette::rgb at depth 0 must give the table hue at that index.
            EXPECT_EQ(Palette::hueIndex(Palette::scalarsOf(name)), hue) << name;
            EXPECT_EQ(Palette::rgb(std::string_view(name), 0), Tones::hues()[hue]) << name;
            ++names;
            continue;
        }
        double luminance = 0, withWhite = 0, withInk = 0, deepLuminance = 0;
        std::string readable;
        fields >> luminance >> withWhite >> withInk >> readable >> deepLuminance;
        // The first field of a colour line is its six-digit hex, read back as the input colour.
        const RGB colour = RGB::fromHex(static_cast<std::uint32_t>(std::stoul(first, nullptr, 16)));
        EXPECT_NEAR(colour.luminance(), luminance, 1e-12) << first;
        EXPECT_NEAR(colour.contrast(RGB::white), withWhite, 1e-12) << first;
        EXPECT_NEAR(colour.contrast(RGB::ink), withInk, 1e-12) << first;
        // The script picks white when contrast with ink is no greater than with white, so a tie
        // counts for white.
        EXPECT_EQ(colour.readableText(), readable == "white" ? RGB::white : RGB::ink) << first;
        EXPECT_NEAR(colour.deeper(3).luminance(), deepLuminance, 1e-12) << first;
        ++colours;
    }
    // Fixed counts make the test fail if the script prints fewer lines, which would otherwise pass
    // unnoticed.
    EXPECT_EQ(colours, 17);
    EXPECT_EQ(names, 9);
}

TEST(Colours, NamedHues) {
    struct Case {
        std::u32string name;
        std::size_t hue;
    };
    const std::vector<Case> cases = {
        {U"", 5}, {U"a", 10}, {U"Documents", 7}, {U"Library", 10}, {U"caf\u00e9", 4}, {U"cafe\u0301", 9},
    };
    for (const Case& c : cases) EXPECT_EQ(Palette::hueIndex(c.name), c.hue);
    EXPECT_EQ(Palette::nameHash(U""), 5381u);
    // UTF-8 text and the Qt form give the same colour as the scalars.
    EXPECT_EQ(Palette::rgb(std::string_view("caf\xC3\xA9"), 0), Tones::hues()[4]);
    // The precomposed and the combining accent are different scalar sequences, so they land on
    // different hues, 4 and 9.
    EXPECT_EQ(Colors::forName(QStringLiteral("cafe\u0301")), Colors::fromRgb(Tones::hues()[9]));
    // Case and spaces count.
    EXPECT_NE(Palette::nameHash(U"Documents"), Palette::nameHash(U"documents"));
    EXPECT_NE(Palette::nameHash(U"Documents"), Palette::nameHash(U"Documents "));
}

TEST(Colours, DepthShading) {
    const RGB hue = Tones::hues()[0];
    // Depth 1 and below, negative included, leave the hue as it is.
    for (const int depth : {0, 1, -3}) EXPECT_EQ(Palette::rgb(U"a", depth), Tones::hues()[10]);
    struct Case {
        int depth;
        double factor;
    };
    // Depths 2, 3 and 4 scale every component by 0.9, 0.8 and 0.7, and depth 9 gives the same 0.7
    // as depth 4.
    for (const Case c : {Case{2, 0.9}, Case{3, 0.8}, Case{4, 0.7}, Case{9, 0.7}}) {
        const RGB deep = hue.deeper(c.depth);
        EXPECT_NEAR(deep.r, hue.r * c.factor, 1e-15) << c.depth;
        EXPECT_NEAR(deep.g, hue.g * c.factor, 1e-15) << c.depth;
        EXPECT_NEAR(deep.b, hue.b * c.factor, 1e-15) << c.depth;
    }
}

TEST(Colours, MixingClampsTheFraction) {
    const RGB a{0.2, 0.4, 0.6};
    const RGB b{1.0, 0.0, 0.5};
    // Fractions below 0 and above 1 are clamped and give the ends exactly; halfway each component
    // is the mean, e.g. (0.2 + 1.0) / 2 = 0.6.
    EXPECT_EQ(a.mixed(b, -0.5), a);
    EXPECT_EQ(a.mixed(b, 1.5), b);
    const RGB middle = a.mixed(b, 0.5);
    EXPECT_NEAR(middle.r, 0.6, 1e-15);
    EXPECT_NEAR(middle.g, 0.2, 1e-15);
    EXPECT_NEAR(middle.b, 0.55, 1e-15);
    // The QColor form is opaque whatever the inputs' alpha.
    const QColor mixed = Colors::mix(QColor(255, 0, 0, 10), QColor(0, 0, 255, 200), 0.5);
    EXPECT_EQ(mixed.alpha(), 255);
    // QColor keeps 16 bits per component.
    EXPECT_NEAR(mixed.redF(), 0.5, 1e-4);
    EXPECT_NEAR(mixed.blueF(), 0.5, 1e-4);
    // An invalid colour counts as mid grey.
    EXPECT_EQ(Colors::rgbOf(QColor()), (RGB{0.5, 0.5, 0.5}));
}

TEST(Colours, ReadableTextAndContrastEdges) {
    EXPECT_EQ(RGB::white.readableText(), RGB::ink);
    EXPECT_EQ((RGB{0, 0, 0}).readableText(), RGB::white);
    EXPECT_EQ(RGB::fromHex(0xE6C443).readableText(), RGB::ink);
    EXPECT_EQ(RGB::fromHex(0x3172D5).readableText(), RGB::white);
    // White against black gives (1 + 0.05) / (0 + 0.05) = 21.
    EXPECT_NEAR(RGB::white.contrast(RGB{0, 0, 0}), 21.0, 1e-12);
    for (const RGB& hue : Tones::hues()) EXPECT_DOUBLE_EQ(hue.contrast(hue), 1.0);
    // The top byte is ignored: only the low 24 bits set the colour.
    EXPECT_EQ(RGB::fromHex(0xFF3172D5), RGB::fromHex(0x003172D5));
    for (std::size_t index = 0; index < Tones::hues().size(); ++index) {
        // Of the table hues, only indexes 5 and 6 take ink text; every other one takes white.
        const bool inkExpected = index == 5 || index == 6;
        EXPECT_EQ(Tones::hues()[index].readableText(), inkExpected ? RGB::ink : RGB::white) << index;
    }
}

// Every text the interface draws on one of its own fills keeps the text minimum: the
// readable text on every hue at every depth and on the file colour, and the status
// colours and the secondary text on every surface of their appearance.
TEST(Colours, EveryTableEntryMeetsTheTextMinimum) {
    // Each hue must carry its own readable text at every depth from 0 to 6.
    for (std::size_t index = 0; index < Tones::hues().size(); ++index) {
        for (int depth = 0; depth <= 6; ++depth) {
            const RGB fill = Tones::hues()[index].deeper(depth);
            EXPECT_GE(fill.contrast(fill.readableText()), Readability::text) << "hue " << index << " depth " << depth;
        }
    }
    EXPECT_GE(Tones::file().contrast(Tones::file().readableText()), Readability::text);
    // Each status colour must read against every surface of its own appearance and also carry
    // readable text when used as a fill.
    for (const Tones::Status status : Tones::allStatuses) {
        for (const RGB& surface : Tones::lightSurfaces()) {
            EXPECT_GE(Tones::light(status).contrast(surface), Readability::text) << static_cast<int>(status);
            EXPECT_GE(Tones::light(status).contrast(Tones::light(status).readableText()), Readability::text);
        }
        for (const RGB& surface : Tones::darkSurfaces()) {
            EXPECT_GE(Tones::dark(status).contrast(surface), Readability::text) << static_cast<int>(status);
            EXPECT_GE(Tones::dark(status).contrast(Tones::dark(status).readableText()), Readability::text);
        }
    }
    for (const bool dark : {false, true}) {
        const QPalette palette = Appearance::palette(dark);
        for (int level = 0; level < 3; ++level) {
            const RGB surface = Colors::rgbOf(Colors::surface(level, palette));
            for (const Tone tone : {Tone::primary, Tone::secondary, Tone::heading, Tone::accent, Tone::success,
                                    Tone::warning, Tone::danger}) {
                EXPECT_GE(Colors::rgbOf(Colors::of(tone, palette)).contrast(surface), Readability::text)
                    << (dark ? "dark" : "light") << " level " << level << " tone " << static_cast<int>(tone);
            }
            // The tertiary tone is held only to the graphic minimum, not the text one.
            EXPECT_GE(Colors::rgbOf(Colors::of(Tone::tertiary, palette)).contrast(surface), Readability::graphic)
                << (dark ? "dark" : "light") << " level " << level << " tertiary";
        }
        // Selected text must read on the highlight fill of each palette.
        const QColor accent = palette.color(QPalette::Highlight);
        EXPECT_GE(Colors::rgbOf(accent).contrast(Colors::rgbOf(palette.color(QPalette::HighlightedText))),
                  Readability::text);
    }
}

TEST(Colours, StatusColoursFollowThePaletteTheyAreDrawnIn) {
    const QPalette light = Appearance::palette(false);
    const QPalette dark = Appearance::palette(true);
    EXPECT_FALSE(Colors::isDark(light));
    EXPECT_TRUE(Colors::isDark(dark));
    EXPECT_EQ(Colors::success(light), QColor(0x16, 0x6B, 0x37));
    EXPECT_EQ(Colors::success(dark), QColor(0x4C, 0xD9, 0x64));
    EXPECT_EQ(Colors::warning(light), QColor(0xA3, 0x4A, 0x00));
    EXPECT_EQ(Colors::warning(dark), QColor(0xFF, 0xB3, 0x40));
    EXPECT_EQ(Colors::danger(light), QColor(0xC4, 0x1E, 0x1E));
    EXPECT_EQ(Colors::danger(dark), QColor(0xFF, 0x82, 0x78));
    // A high-contrast dark palette of the user's own still counts as dark.
    QPalette black = dark;
    black.setColor(QPalette::Window, Qt::black);
    // Same value as for the unchanged dark palette, though only the window colour was changed.
    EXPECT_EQ(Colors::success(black), QColor(0x4C, 0xD9, 0x64));
    EXPECT_EQ(Colors::hues().size(), 12);
    EXPECT_EQ(Colors::file(), QColor(0x74, 0x74, 0x79));
}

}  // namespace korvane::test
