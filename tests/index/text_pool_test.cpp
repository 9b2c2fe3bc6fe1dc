#include "index/text_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace korvane {
namespace {

// Texts of every size a folder path can take, from empty to longer than a whole block.
std::vector<std::string> texts() {
    std::vector<std::string> made;
    for (int i = 0; i < 5000; ++i) made.push_back(std::string(static_cast<std::size_t>(i % 300), 'a' + i % 26));
    made.push_back(std::string(200'000, 'z'));
    made.push_back("");
    made.push_back(std::string("bad\xff\xfe and a \0 zero", 19));
    return made;
}

TEST(TextPool, ViewsStayValidThroughGrowthAdoptionAndMoves) {
    const std::vector<std::string> originals = texts();
    std::vector<std::string_view> views;
    TextPool first;
    TextPool second;
    for (std::size_t i = 0; i < originals.size(); ++i) views.push_back((i % 2 ? first : second).keep(originals[i]));

    TextPool moved(std::move(first));
    second.adopt(std::move(moved));
    TextPool last;
    last = std::move(second);
    {
        // Pools given away or moved from are empty and may be used again without touching
        // the blocks they gave away.
        const std::string_view again = first.keep("reused");
        EXPECT_EQ(again, "reused");
        EXPECT_EQ(moved.keep("x"), "x");
    }
    for (std::size_t i = 0; i < originals.size(); ++i) EXPECT_EQ(views[i], originals[i]) << i;
}

}  // namespace
}  // namespace korvane
