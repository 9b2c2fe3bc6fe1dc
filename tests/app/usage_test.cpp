/*
 * Runs the executable with display and session bus variables emptied, expecting exit status 0 and
 * a usage line.
 */
#include <gtest/gtest.h>

#include "support/process.h"

namespace korvane::test {

TEST(Executable, StartsWithoutADisplayAndPrintsUsage) {
    const auto result = run({KORVANE_EXE}, {"DISPLAY=", "WAYLAND_DISPLAY=", "DBUS_SESSION_BUS_ADDRESS="});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.output.find("Usage: korvane"), std::string::npos);
}

}  // namespace korvane::test
