#include "platform/utf8_text.h"

#include <gtest/gtest.h>

#include "platform/name_search.h"

namespace korvane {
namespace {

TEST(Utf8Text, LowercasingAndRepair) {
    EXPECT_EQ(lowercased("Annual REPORT"), "annual report");
    EXPECT_EQ(lowercased("ÉTÉ Ça"), "été ça");
    EXPECT_EQ(lowercased("bad\xFFNAME"), "bad\xFFname");  // ill-formed bytes pass through
    EXPECT_EQ(asciiLowercased("ÉTÉ AB"), "ÉtÉ ab");
    EXPECT_EQ(replacingInvalidUtf8("ok\xFFok"), "ok\xEF\xBF\xBDok");
    EXPECT_EQ(replacingInvalidUtf8("été"), "été");
    const std::string replacement = "\xEF\xBF\xBD";
    EXPECT_EQ(replacingInvalidUtf8("cut\xE2\x82"), "cut" + replacement);  // cut inside a character
    EXPECT_EQ(replacingInvalidUtf8("\xE2\x82X"), replacement + "X");
    EXPECT_EQ(replacingInvalidUtf8("\xC0\xAF"), replacement + replacement);  // overlong: no valid start
    EXPECT_EQ(replacingInvalidUtf8("\xED\xA0\x80"), replacement + replacement + replacement);  // surrogate
}

TEST(NameSearch, TooShortQueriesAndZeroLimitsRunNothing) {
    EXPECT_TRUE(NameSearch::search("a", "/").empty());
    EXPECT_TRUE(NameSearch::search("  \n ", "/").empty());
    EXPECT_TRUE(NameSearch::search(" é ", "/").empty());
    EXPECT_TRUE(NameSearch::search("passwd", "/", 0).empty());
    // Without plocate there is nothing to ask; with it, every result lies below the folder.
    for (const auto& path : NameSearch::search("passwd", "/etc", 5)) EXPECT_TRUE(path.starts_with("/etc/"));
}

}  // namespace
}  // namespace korvane
