#include "apps/unit_cost.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/repeated_text.h"

namespace korvane::test {

// systemctl's parser spends about as much on each line as on a byte of empty lines, and on
// a line continued with "\" it scans all that was joined so far again for each piece:
// what a unit costs grows with the square of such a line, not with its bytes.
TEST(UnitCost, WhatSystemctlSpendsOnAUnitsText) {
    const std::string head = "[Service]\nExecStart=/usr/bin/true\n";
    const std::size_t size = std::size_t{64} << 10;
    enum class Cost { itsBytes, aLittleMore, pastTheLimit };
    struct Case {
        std::string name;
        std::string text;
        Cost cost;
    };
    std::string realistic = head + "ExecStart=/usr/bin/env \\\n";
    for (int i = 0; i < 20; ++i)
        realistic += "    --option-" + std::to_string(i) + "=" + std::string(60, 'v') + " \\\n";
    realistic += "    --last\n";
    const std::vector<Case> cases = {
        {"a plain unit", head + "[Install]\nWantedBy=default.target\n", Cost::itsBytes},
        {"64 KiB of empty lines", head + repeated("\n", size - head.size()), Cost::itsBytes},
        {"64 KiB of holes", head + std::string(size - head.size(), '\0'), Cost::itsBytes},
        {"a few long lines continued, as real units have them", realistic, Cost::aLittleMore},
        {"a lone \\ a line", head + "Environment=\\\n" + repeated("\\\n", size - head.size() - 14), Cost::pastTheLimit},
        {"a lone \\ a line ended by carriage returns", head + "X=\\\r\n" + repeated("\\\r\n", size - head.size() - 5),
         Cost::pastTheLimit},
        {"a lone \\ a line ended by NULs", head + "X=\\" + repeated(std::string("\0\\", 2), size - head.size() - 3),
         Cost::pastTheLimit},
        {"short words continued", head + "X=\\\n" + repeated("word \\\n", size - head.size() - 4), Cost::pastTheLimit},
        {"comments inside a continued line are skipped whole",
         head + "X=\\\n" + repeated("# \\\n", size - head.size() - 4), Cost::itsBytes},
        {"an escaped \\ ends its line", head + repeated("X=a\\\\\n", size - head.size()), Cost::itsBytes},
        {"a \\ followed by a blank ends its line", head + repeated("X=a\\ \n", size - head.size()), Cost::itsBytes},
    };
    for (const auto& c : cases) {
        const std::uintmax_t cost = UnitCost::ofText(c.text);
        switch (c.cost) {
            case Cost::itsBytes:
                EXPECT_EQ(cost, c.text.size()) << c.name;
                break;
            case Cost::aLittleMore:
                EXPECT_GT(cost, c.text.size()) << c.name;
                EXPECT_LT(cost, 2 * c.text.size()) << c.name;
                break;
            case Cost::pastTheLimit:
                EXPECT_LE(c.text.size(), UnitCost::unitLimit) << c.name;
                EXPECT_GT(cost, UnitCost::unitLimit) << c.name;
                break;
        }
    }
}

}  // namespace korvane::test
