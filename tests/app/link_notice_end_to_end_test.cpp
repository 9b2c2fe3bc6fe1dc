// A link is anyone's text: its category id reaches the desktop's notice as plain text,
// never as the markup (links, pictures) that notification servers read in a body.

#include <gtest/gtest.h>

#include "support/process.h"
#include "support/temp_tree.h"

namespace korvane::test {
namespace {

TEST(LinkNoticeEndToEndTest, AHostileCategoryIdIsShownAsText) {
    for (const char* tool : {"dbus-run-session", "dbus-monitor", "timeout"}) {
        if (!hasProgram(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup --test installs it)";
    }
    TempTree tree;
    const auto result = run(
        {"dbus-run-session", "--", KORVANE_SOURCE_DIR "/tests/app/link_notice_end_to_end.sh", KORVANE_EXE, tree.path()},
        {"DISPLAY=", "WAYLAND_DISPLAY="});
    const std::string& out = result.output;
    EXPECT_NE(out.find("handover status 0"), std::string::npos) << out;
    EXPECT_NE(out.find("There's no cache called &lt;a href=\"https://example.com/x\"&gt;Update&lt;/a&gt; &amp; "
                       "&lt;img src=\"/etc/hostname\"&gt; to clean."),
              std::string::npos)
        << out << readFile(tree / "app.log");
}

}  // namespace
}  // namespace korvane::test
