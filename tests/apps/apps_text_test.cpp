/*
 * Tests the AppsText helpers that turn apps, activity summaries, leftover groups and counts into
 * the strings the Apps page shows, and that compute a sparkline's points.
 */
#include "apps/apps_text.h"

#include <gtest/gtest.h>

namespace korvane::test {

TEST(AppsText, SizeLineCountsSupportItems) {
    InstalledApp app;
    app.bundleBytes = 1'200'000'000;
    // Sizes use decimal units: 1,200,000,000 bytes read 1.2 GB, 45,000,000 read 45 MB.
    EXPECT_EQ(AppsText::sizeLine(app), "App 1.2 GB \u00b7 no support files");
    app.leftovers = {"/h/.config/a"};
    app.leftoverBytes = 45'000'000;
    EXPECT_EQ(AppsText::sizeLine(app), "App 1.2 GB \u00b7 1 support item 45 MB");
    app.leftovers.push_back("/h/.cache/a");
    app.bundleBytes = 0;
    // The item count and the noun follow leftovers.size(); leftoverBytes is shown as set, not
    // summed.
    EXPECT_EQ(AppsText::sizeLine(app), "App 0 bytes \u00b7 2 support items 45 MB");
}

TEST(AppsText, ActivityLines) {
    AppActivity::Summary summary;
    // CPU average (2.4 + 3.6) / 2 = 3 shows as 3%, the 3.6 peak rounds to 4%.
    summary.samples = {{Date{}, 2.4, 100}, {Date{}, 3.6, 512 * 1024 * 1024}};
    summary.diskRead = 1'000'000;
    summary.hosts = {"a"};
    // 512 × 1024 × 1024 bytes of memory show as 512 MB while the disk line's 1,000,000 bytes show
    // as 1 MB, so the two lines count megabytes differently.
    EXPECT_EQ(AppsText::activityLine(summary), "Last 24 h: CPU avg 3%, peak 4% \u00b7 memory peak 512 MB");
    EXPECT_EQ(AppsText::diskLine(summary), "Disk: read 1 MB, wrote 0 bytes \u00b7 1 network host");
    summary.hosts.clear();
    EXPECT_EQ(AppsText::diskLine(summary), "Disk: read 1 MB, wrote 0 bytes \u00b7 0 network hosts");
}

TEST(AppsText, HostsShowTwelveAtMost) {
    std::vector<std::string> hosts;
    for (int i = 1; i <= 12; ++i) hosts.push_back("h" + std::to_string(i));
    EXPECT_EQ(AppsText::hostsText(hosts), "h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11, h12");
    hosts.push_back("h13");
    // A thirteenth host is dropped and an ellipsis marks the cut.
    EXPECT_EQ(AppsText::hostsText(hosts), "h1, h2, h3, h4, h5, h6, h7, h8, h9, h10, h11, h12\u2026");
    EXPECT_EQ(AppsText::hostsText({}), "None seen");
}

TEST(AppsText, LeftoverGroupsNameEachFolderOnce) {
    EXPECT_EQ(AppsText::leftoverGroupDetail({{"/h/.cache/a.b.c", "a.b.c", 1}}, "/h"), "1 item in ~/.cache");
    // ~/.config holds two of the three items yet is named once, after ~/.cache in the order first
    // seen.
    EXPECT_EQ(
        AppsText::leftoverGroupDetail(
            {{"/h/.cache/a.b.c", "a.b.c", 1}, {"/h/.config/a.b.c", "a.b.c", 1}, {"/h/.config/a.b.c.conf", "a.b.c", 1}},
            "/h"),
        "3 items in ~/.cache, ~/.config");
}

TEST(AppsText, HeadlinesAndDrops) {
    EXPECT_EQ(AppsText::startupHeadline(0), "Nothing unusual");
    EXPECT_EQ(AppsText::startupHeadline(1), "1 thing worth a look");
    EXPECT_EQ(AppsText::startupHeadline(3), "3 things worth a look");
    EXPECT_EQ(AppsText::updatesHeader(1), "1 update available.");
    EXPECT_EQ(AppsText::updatesHeader(0), "0 updates available.");
    EXPECT_EQ(AppsText::dropRefusal("/home/u/notes.txt"), "Drop an app (.desktop) to uninstall it.");
    // The extension match is case-sensitive: Tool.DESKTOP gets the same refusal as a text file.
    EXPECT_EQ(AppsText::dropRefusal("/home/u/Tool.DESKTOP"), "Drop an app (.desktop) to uninstall it.");
    // A .desktop path outside the applications folders is named by its file stem.
    EXPECT_EQ(AppsText::dropRefusal("/usr/share/applications/vim.desktop"),
              "vim isn't in an applications folder, or it's part of the system, so it can't be uninstalled here.");
}

TEST(AppsText, UninstallConfirmationNamesEveryFile) {
    InstalledApp app;
    app.name = "Notes";
    app.bundle = "/h/.local/share/applications/notes.desktop";
    EXPECT_EQ(AppsText::uninstallTitle(app), "Move Notes and its support files to the Trash?");
    EXPECT_EQ(AppsText::uninstallMessage(app, "/h"), "~/.local/share/applications/notes.desktop");
    app.leftovers = {"/h/.config/notes"};
    app.origin = AppOrigin::flatpak;
    // A Flatpak is removed by its package manager, so only its support files are said to go to the
    // Trash.
    EXPECT_EQ(AppsText::uninstallTitle(app), "Remove Notes and move its support files to the Trash?");
    EXPECT_EQ(AppsText::uninstallMessage(app, "/h"), "~/.local/share/applications/notes.desktop\n~/.config/notes");
    EXPECT_EQ(AppsText::uninstallButton(app), "Remove");
}

TEST(AppsText, SparklinePoints) {
    using Points = std::vector<std::pair<double, double>>;
    // Fewer than two values, or all zeros, give no line.
    EXPECT_TRUE(AppsText::sparklinePoints({5}, 70, 18).empty());
    EXPECT_TRUE(AppsText::sparklinePoints({0, 0, 0}, 70, 18).empty());
    // The largest value touches the top: 4 of 4 sits at y 0, 2 of 4 at half of 18, 9; the two
    // points span the 70 wide.
    EXPECT_EQ(AppsText::sparklinePoints({2, 4}, 70, 18), (Points{{0, 9}, {70, 0}}));
    // Three points spread evenly over 70 wide: 0, 35, 70.
    EXPECT_EQ(AppsText::sparklinePoints({3, 3, 3}, 70, 18), (Points{{0, 0}, {35, 0}, {70, 0}}));
}

}  // namespace korvane::test
