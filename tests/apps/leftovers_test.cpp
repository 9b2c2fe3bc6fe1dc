#include "apps/leftovers.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include "apps/app_inventory.h"
#include "fake_desktop.h"

namespace korvane::test {

// As the checks expect, a valid name has at least three non-empty dotted parts and no spaces.
// vendor lower-cases the first two parts and skips empty ones: "..a..b.c" gives "a.b", and a
// one-part name gives itself in lower case.
TEST(Leftovers, NameRuleAndVendor) {
    for (const char* name : {"org.vendor.Tool", "com.x.y.z", "io.a-b.c_d"})
        EXPECT_TRUE(Leftovers::followsNameRule(name)) << name;
    for (const char* name : {"vendor.tool", "org.x", "org.vendor.My Tool", ".DS_Store", "org..x.y", "org.x.y.", "tool"})
        EXPECT_FALSE(Leftovers::followsNameRule(name)) << name;
    EXPECT_EQ(Leftovers::vendor("org.Vendor.App"), "org.vendor");
    EXPECT_EQ(Leftovers::vendor("Tool"), "tool");
    EXPECT_EQ(Leftovers::vendor("..a..b.c"), "a.b");
}

// Installed ids come from four sources here: a system entry, a user Flatpak entry with X-Flatpak,
// a hidden entry, and an app folder under the system Flatpak root. Every other folder tests one
// reason a dotted name is or isn't reported.
TEST(Leftovers, FindsFilesOfUninstalledIdsOnly) {
    FakeDesktop desktop;
    auto& tree = desktop.tree;
    const auto home = desktop.home();
    desktop.entry(desktop.systemEntries(), "org.kept.Viewer.desktop", "Name=Viewer\n");
    desktop.entry(desktop.userFlatpakEntries(), "io.present.App.desktop", "Name=App\nX-Flatpak=io.present.App\n");
    desktop.entry(desktop.systemEntries(), "Tool.desktop", "Name=Tool\nNoDisplay=true\n");
    tree.mkdir("flatpak-system/app/net.installed.Game");

    // The three Editor folders hold 9'000, 1'000 and 30'000 bytes, so its group totals 40'000
    // against the Player's 20'000, which sets the group order checked below.
    tree.writeSize("home/.cache/org.gone.Editor/cache", 9'000);
    tree.writeSize("home/.config/org.gone.Editor/settings", 1'000);
    tree.writeSize("home/.var/app/org.gone.Editor/data", 30'000);
    tree.writeSize("home/.var/app/net.installed.Game/data", 5'000);  // installed system-wide
    tree.writeSize("home/.var/app/io.present.App/data", 5'000);      // installed
    tree.writeSize("home/.config/org.kept.Other/x", 100);            // vendor still has an app
    tree.writeSize("home/.local/share/org.Kept.Again/x", 100);       // same vendor, other case
    tree.writeSize("home/.local/share/Tool.agent.cache/x", 100);     // begins with an installed id
    tree.writeSize("home/.local/share/org.gnome.Old/x", 100);        // the desktop's own
    tree.writeSize("home/.config/oldtool/x", 100);                   // plain names are never guessed
    tree.writeSize("home/.config/vendor.tool/x", 100);               // two parts only
    tree.writeSize("home/.local/state/com.gone.Player/log", 20'000);
    tree.writeSize("elsewhere/com.linked.Away/x", 70'000);
    // The link leads outside the home's .cache folder, and the expected list leaves it out
    // although its id is not installed.
    tree.symlink(tree / "elsewhere/com.linked.Away", "home/.cache/com.linked.Away");  // leads out of its place

    // The entry folders and Flatpak roots are passed explicitly, so only the tree decides what is
    // installed; net.installed.Game is known only through its app folder under the second root.
    auto installed = Leftovers::installedBundleIDs(
        home, {desktop.userEntries(), desktop.systemEntries(), desktop.userFlatpakEntries()},
        {home + "/.local/share/flatpak", tree / "flatpak-system"});
    EXPECT_TRUE(installed.contains("io.present.App"));
    EXPECT_TRUE(installed.contains("net.installed.Game"));
    EXPECT_TRUE(installed.contains("Tool"));  // hidden entries are installed too

    // Folders come largest first: 30'000 (.var/app), 20'000 (.local/state), 9'000 (.cache), 1'000
    // (.config). The two org.kept folders are dropped because their vendor, compared in lower
    // case, still has the installed org.kept.Viewer.
    const auto found = Leftovers::orphans(home, installed);
    std::vector<std::string> paths;
    for (const auto& leftover : found) paths.push_back(leftover.url.substr(home.size()));
    EXPECT_EQ(paths, (std::vector<std::string>{"/.var/app/org.gone.Editor", "/.local/state/com.gone.Player",
                                               "/.cache/org.gone.Editor", "/.config/org.gone.Editor"}));
    EXPECT_EQ(found[0].bundleID, "org.gone.Editor");
    // Only a lower bound is checked, since the measured size may count more than the file's own
    // bytes.
    EXPECT_GE(found[0].bytes, 30'000);

    // Groups are ordered by their total (40'000 before 20'000). Inside a group the items are
    // sorted by path, so .cache comes before .config and .var even though .var is the largest.
    auto groups = Leftovers::grouped(found);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].first, "org.gone.Editor");
    ASSERT_EQ(groups[0].second.size(), 3u);
    EXPECT_EQ(groups[0].second[0].url, home + "/.cache/org.gone.Editor");  // by path
    EXPECT_EQ(groups[0].second[2].url, home + "/.var/app/org.gone.Editor");
    EXPECT_EQ(groups[1].first, "com.gone.Player");
}

// Both groups total 10, so the tie falls back to id order, and "a.x.y" comes first although it was
// given second.
TEST(Leftovers, EqualGroupsComeInIdOrder) {
    std::vector<Leftover> items = {{"/h/.cache/b.x.y", "b.x.y", 10}, {"/h/.cache/a.x.y", "a.x.y", 10}};
    auto groups = Leftovers::grouped(items);
    EXPECT_EQ(groups[0].first, "a.x.y");
    EXPECT_EQ(groups[1].first, "b.x.y");
}

// looksLikeAppId is stricter than followsNameRule: in these cases a part that begins with a digit,
// or a first part with a hyphen, is enough to reject a dotted name.
TEST(Leftovers, OnlyNamesThatReadAsAppIdsCount) {
    for (const char* name : {"org.vendor.Tool", "com.x.y.z", "io.github.a_b.C-d"})
        EXPECT_TRUE(Leftovers::looksLikeAppId(name)) << name;
    // The desktop's own cache files and other dotted names that no app id looks like.
    for (const char* name : {"event-sound-cache.tdb.0123456789abcdef0123456789abcdef.x86_64-pc-linux-gnu",
                             "org.x.0123456789abcdef0123", "1password.x.y", "org.x.2y", "x-y.z.w"})
        EXPECT_FALSE(Leftovers::looksLikeAppId(name)) << name;

    FakeDesktop desktop;
    auto& tree = desktop.tree;
    tree.writeSize("home/.cache/event-sound-cache.tdb.0123456789abcdef0123456789abcdef.x86_64-pc-linux-gnu", 9'000);
    tree.writeSize("home/.cache/org.gone.Editor/x", 1'000);
    // The sound-cache file has a dotted name but is not counted, so the single result is the
    // Editor folder.
    const auto found = Leftovers::orphans(desktop.home(), Leftovers::installedBundleIDs(desktop.home()));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].bundleID, "org.gone.Editor");
}

// A mode of 0 stops any non-root reader, so as root the test has nothing to show.
TEST(Leftovers, AnInstalledAppWhoseEntryCantBeReadIsNoLeftover) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    FakeDesktop desktop;
    auto& tree = desktop.tree;
    const auto entry = desktop.entry(desktop.systemEntries(), "org.private.Tool.desktop", "Name=Tool\n");
    // The entry is made unreadable through its tree-relative path, yet its id still keeps its
    // settings folder from being reported.
    tree.chmod(entry.substr(tree.path().size() + 1), 0);
    tree.writeSize("home/.config/org.private.Tool/settings", 1'000);
    tree.writeSize("home/.config/org.gone.Editor/settings", 1'000);
    const auto found = Leftovers::orphans(desktop.home(), Leftovers::installedBundleIDs(desktop.home()));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].bundleID, "org.gone.Editor");
}

// Both changes make one folder reachable under two names, and each leftover must still appear
// once. Sorting the paths keeps the check free of the order orphans reports in.
TEST(Leftovers, TwoPlacesThatAreOneFolderAreSearchedOnce) {
    FakeDesktop desktop;
    auto& tree = desktop.tree;
    const auto home = desktop.home();
    tree.writeSize("home/.local/share/org.gone.Editor/x", 1'000);
    tree.writeSize("home/.cache/com.gone.Player/x", 1'000);
    // The state folder set to the data folder, and the config folder a link to the cache.
    desktop.environment.set("XDG_STATE_HOME", home + "/.local/share");
    tree.symlink(home + "/.cache", "home/.config");
    const auto found = Leftovers::orphans(home, Leftovers::installedBundleIDs(home));
    std::vector<std::string> paths;
    for (const auto& leftover : found) paths.push_back(leftover.url.substr(home.size()));
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"/.cache/com.gone.Player", "/.local/share/org.gone.Editor"}));

    // The inventory gives an app its folder once, and keeps it as the app's own.
    desktop.entry(desktop.userEntries(), "org.example.Tool.desktop", "Name=Tool\nExec=tool\n");
    tree.writeSize("home/.cache/tool/x", 1'000);
    // AppInventory matches the entry's Exec name "tool" to .cache/tool, which the .config link
    // also reaches; the single expected leftover is spelled through .config.
    const auto apps = AppInventory::apps(AppInventory::defaultFolders(home), home, false, tree / "snaps");
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].leftovers, std::vector<std::string>{home + "/.config/tool"});
}

TEST(Leftovers, AContainersFolderLinkedToAPersonalFolderIsNotSearched) {
    // The empty target links .var/app to the home itself, so both a personal folder and the whole
    // home stand where Flatpak data would be searched.
    for (const char* target : {"Documents", ""}) {
        FakeDesktop desktop;
        auto& tree = desktop.tree;
        const auto home = desktop.home();
        tree.writeSize("home/Documents/com.acme.Report/draft.odt", 1'000);  // the user's own work
        tree.writeSize("home/Documents/org.example.Editor/notes.txt", 1'000);
        tree.writeSize("home/com.acme.Project/x", 1'000);
        tree.mkdir("home/.var");
        tree.symlink(*target ? home + "/" + target : home, "home/.var/app");
        desktop.entry(desktop.userFlatpakEntries(), "org.example.Editor.desktop", "Name=Editor\n");
        // The flatpak list answer marks the editor as an installed user Flatpak for the
        // AppInventory call below, which passes true.
        desktop.answer("flatpak", "list", "org.example.Editor\tuser\t1.0\t1 MB\n");

        // Neither the user's own dotted folders nor the installed editor's folder reached through
        // the link may be reported, here or as the app's leftovers.
        EXPECT_TRUE(Leftovers::orphans(home, Leftovers::installedBundleIDs(home)).empty()) << target;
        const auto apps = AppInventory::apps(AppInventory::defaultFolders(home), home, true, tree / "snaps");
        ASSERT_EQ(apps.size(), 1u);
        EXPECT_TRUE(apps[0].leftovers.empty()) << target;
    }
}

}  // namespace korvane::test
