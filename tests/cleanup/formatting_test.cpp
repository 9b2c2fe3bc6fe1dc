/*
 * Checks the text formatters against tables of inputs and expected strings: decimal and binary
 * byte sizes in long and short forms, transfer-rate suffixes, home folders shown as a tilde,
 * relative dates, and singular or plural counts. The byte tests share one case type and a helper
 * that runs any formatter taking a 64-bit count. The other tests declare their own case structs
 * and loop the same way, streaming the input into each failure message.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "cleanup/byte_format.h"
#include "cleanup/counted.h"
#include "cleanup/path_display.h"
#include "cleanup/relative_date.h"
#include "platform/xdg.h"

namespace korvane {
namespace {

struct Case {
    std::int64_t value;
    const char* text;
};

// The 64-bit extremes check that rounding and sign handling never overflow. kMin has no positive
// counterpart in int64, yet it must print as the mirror of kMax.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t MiB = 1 << 20;
constexpr std::int64_t GiB = std::int64_t{1} << 30;

// Takes a plain function pointer, so every ByteFormat formatter with this signature can be run
// against its own table.
void expectTexts(std::string (*format)(std::int64_t), const std::vector<Case>& cases) {
    for (const auto& [value, text] : cases) EXPECT_EQ(format(value), text) << "value " << value;
}

// Decimal units step by 1000: bytes and kilobytes are whole, megabytes get one decimal, and
// gigabytes and up get two, with trailing zeros dropped. So 1'050'000 rounds to 1.0 and prints as
// 1 MB. Negative sizes print as the positive text with a minus sign, and -1 keeps the singular
// byte.
TEST(ByteFormat, LongTextAtEveryUnitBoundary) {
    // Rounding is half to even: 2500 gives 2 KB but 3500 gives 4 KB, and 1'015'000'000 gives 1.02
    // GB. A value whose rounded text would reach 1000 of a unit moves to the next unit, so 999'500
    // is 1 MB.
    expectTexts(ByteFormat::longText, {
                                          {0, "0 bytes"},
                                          {1, "1 byte"},
                                          {999, "999 bytes"},
                                          {1000, "1 KB"},
                                          {1499, "1 KB"},
                                          {1500, "2 KB"},
                                          {2500, "2 KB"},  // an exact half goes to the even digit
                                          {2501, "3 KB"},
                                          {3500, "4 KB"},
                                          {999'499, "999 KB"},
                                          {999'500, "1 MB"},  // would be 1000 KB: the next unit instead
                                          {1'000'000, "1 MB"},
                                          {1'049'999, "1 MB"},
                                          {1'050'000, "1 MB"},
                                          {1'050'001, "1.1 MB"},
                                          {1'250'000, "1.2 MB"},
                                          {1'350'000, "1.4 MB"},
                                          {1'500'000, "1.5 MB"},
                                          {999'949'999, "999.9 MB"},
                                          {999'950'000, "1 GB"},
                                          {1'234'567'890, "1.23 GB"},
                                          {1'005'000'000, "1 GB"},
                                          {1'015'000'000, "1.02 GB"},
                                          {1'025'000'001, "1.03 GB"},
                                          {999'994'999'999, "999.99 GB"},
                                          {999'995'000'000, "1 TB"},
                                          {1'000'000'000'000'000, "1 PB"},
                                          {kMax, "9.22 EB"},
                                          {-1, "-1 byte"},
                                          {-999, "-999 bytes"},
                                          {-1500, "-2 KB"},
                                          {-2500, "-2 KB"},
                                          {-1'500'000, "-1.5 MB"},
                                          {kMin, "-9.22 EB"},
                                      });
}

// The same rounding rules in steps of 1024: 1536 (1.5 KB) and 2560 (2.5 KB) both give 2 KB. MiB -
// 1 is 1023.999 KB, which would round to 1024 KB, so it prints as 1 MB; 1'048'000 is 1023.4 KB and
// stays in kilobytes.
TEST(ByteFormat, MemoryUsesBinaryUnits) {
    expectTexts(ByteFormat::memory, {
                                        {0, "0 bytes"},
                                        {1023, "1023 bytes"},
                                        {1024, "1 KB"},
                                        {1536, "2 KB"},
                                        {2560, "2 KB"},
                                        {1'048'000, "1023 KB"},
                                        {MiB - 1, "1 MB"},
                                        {MiB, "1 MB"},
                                        {MiB + MiB / 2, "1.5 MB"},
                                        {8 * GiB, "8 GB"},
                                        {GiB + GiB / 4, "1.25 GB"},
                                        {-MiB, "-1 MB"},
                                    });
}

// Below 1'000'000'000 bytes the text is whole megabytes, and from there whole gigabytes; halves
// round up, so 500'000 is 1 MB. The unit is chosen from the unrounded value, so 999'600'000 prints
// as 1000 MB with no promotion, and any negative size stays in megabytes.
TEST(ByteFormat, ShortTextIsWholeMegabytesOrGigabytes) {
    expectTexts(ByteFormat::shortText, {
                                           {0, "0 MB"},
                                           {499'999, "0 MB"},
                                           {500'000, "1 MB"},
                                           {12'400'000, "12 MB"},
                                           {999'499'999, "999 MB"},
                                           {999'600'000, "1000 MB"},
                                           {1'000'000'000, "1 GB"},
                                           {1'499'999'999, "1 GB"},
                                           {1'500'000'000, "2 GB"},
                                           {kMax, "9223372037 GB"},
                                           {-2'000'000, "-2 MB"},
                                           {-5'000'000'000, "-5000 MB"},  // below 1 GB, so megabytes
                                       });
}

// GiB - 1 prints as 1024 MB because the gigabyte unit starts only at GiB itself; GiB + GiB / 2
// rounds to 2 GB.
TEST(ByteFormat, MemoryShortIsWholeBinaryUnits) {
    expectTexts(ByteFormat::memoryShort, {
                                             {0, "0 MB"},
                                             {512 * MiB, "512 MB"},
                                             {GiB - 1, "1024 MB"},
                                             {GiB, "1 GB"},
                                             {GiB + GiB / 2, "2 GB"},
                                             {8 * GiB, "8 GB"},
                                         });
}

// Counts below 1000, negatives included, print bare, and thousands are whole with a K and never
// promoted, so 999'999 is 1000K. Millions and billions keep one decimal, even a zero, while the
// unrounded quotient is below ten: 9'990'000 is 9.99, so 10.0M, but 10'000'000 is 10M.
TEST(ByteFormat, RateSuffixes) {
    expectTexts(ByteFormat::rate, {
                                      {-5, "-5"},
                                      {0, "0"},
                                      {999, "999"},
                                      {1000, "1K"},
                                      {1499, "1K"},
                                      {1500, "2K"},
                                      {999'600, "1000K"},
                                      {999'999, "1000K"},
                                      {1'000'000, "1.0M"},
                                      {2'500'000, "2.5M"},
                                      {9'990'000, "10.0M"},  // quotient below ten keeps one decimal
                                      {10'000'000, "10M"},
                                      {12'400'000, "12M"},
                                      {999'999'999, "1000M"},
                                      {1'000'000'000, "1.0G"},
                                      {25'000'000'000, "25G"},
                                  });
}

// The home prefix becomes a tilde only when the path is the home itself or continues with a
// separator, so /home/anna is left alone. A trailing separator on home is ignored, and a relative
// path, a root home or an empty home leave the path unchanged.
TEST(PathDisplay, HomeBecomesTilde) {
    struct PathCase {
        const char* home;
        const char* path;
        const char* shown;
    };
    const std::vector<PathCase> cases = {
        {"/home/ann", "/home/ann", "~"},
        {"/home/ann", "/home/ann/Downloads/big.iso", "~/Downloads/big.iso"},
        {"/home/ann", "/home/ann/", "~/"},
        {"/home/ann/", "/home/ann/.cache", "~/.cache"},
        {"/home/ann", "/home/anna/notes", "/home/anna/notes"},  // a sibling sharing the prefix
        {"/home/ann", "/etc/fstab", "/etc/fstab"},
        {"/home/ann", "home/ann/x", "home/ann/x"},
        {"/", "/etc/fstab", "/etc/fstab"},
        {"", "/etc/fstab", "/etc/fstab"},
    };
    for (const auto& [home, path, shown] : cases) EXPECT_EQ(PathDisplay::tilde(path, home), shown) << path;

    // The one-argument forms fall back to currentHome(), which these two lines use as the
    // reference.
    EXPECT_EQ(PathText::tilde(currentHome() + "/Music"), "~/Music");
    EXPECT_EQ(PathDisplay::tilde(currentHome()), "~");
}

// The text uses the largest unit that reaches one, truncating toward zero: -1.5 days is 1 day ago,
// -29 days is 4 weeks ago, and -364 days is 11 months ago. Offsets from zero down to just above -1
// second read "in 0 seconds".
TEST(RelativeDate, LargestUnitReached) {
    const Date now = Date::fromReference(800'000'000);
    constexpr double day = 86400;
    struct DateCase {
        double offset;
        const char* text;
    };
    const std::vector<DateCase> cases = {
        {0, "in 0 seconds"},           {-0.5, "in 0 seconds"},     {-1, "1 second ago"},
        {-59, "59 seconds ago"},       {-60, "1 minute ago"},      {-7200, "2 hours ago"},
        {5400, "in 1 hour"},           {-1.5 * day, "1 day ago"},  {3 * day, "in 3 days"},
        {-10 * day, "1 week ago"},     {-29 * day, "4 weeks ago"}, {-45 * day, "1 month ago"},
        {-364 * day, "11 months ago"}, {-400 * day, "1 year ago"}, {3 * 365 * day, "in 3 years"},
    };
    for (const auto& [offset, text] : cases) EXPECT_EQ(RelativeDate::string(now.adding(offset), now), text) << offset;

    // Without a reference the current time is used. The clock moving between the two calls only
    // lengthens the offset, which stays at 2 hours.
    EXPECT_EQ(RelativeDate::string(Date::now().adding(-7200.5)), "2 hours ago");
}

// Only a count of 1 or -1 takes the singular. An empty plural means the singular with an s
// appended, and countedNoun returns the chosen noun without the number.
TEST(Counted, OneIsSingularEverythingElsePlural) {
    struct Noun {
        std::int64_t count;
        const char* singular;
        const char* plural;
        const char* expected;
    };
    const Noun cases[] = {
        {0, "file", "", "0 files"},   {1, "file", "", "1 file"},       {2, "file", "", "2 files"},
        {1, "copy", "copies", "1 copy"}, {3, "copy", "copies", "3 copies"}, {-1, "day", "", "-1 day"},
    };
    for (const Noun& c : cases) {
        EXPECT_EQ(counted(c.count, c.singular, c.plural), c.expected) << c.count << " " << c.singular;
    }
    EXPECT_EQ(countedNoun(1, "result"), "result");
    EXPECT_EQ(countedNoun(40, "result"), "results");
}

}  // namespace
}  // namespace korvane
