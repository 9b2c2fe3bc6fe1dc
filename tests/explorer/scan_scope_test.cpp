/*
 * Tests the three kinds of scan scope: home, whole system and a volume at a path. It checks their
 * titles, the folder each scan starts from and each one's index file name. It also checks how
 * scopes compare and hash, the folders each kind leaves out, and the order of available().
 */
#include "explorer/scan_scope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_set>

#include "support/scoped_environment.h"
#include "support/temp_tree.h"

namespace korvane {
namespace {

TEST(ScanScope, TitlesRootsAndIndexFiles) {
    const std::string data = "/data/Korvane";
    EXPECT_EQ(ScanScope::home().title(), "Home folder");
    EXPECT_EQ(ScanScope::wholeMac().title(), "Whole System");
    EXPECT_EQ(ScanScope::volume("/media/me/Backup Disk").title(), "Backup Disk");
    // Only home takes its root from the argument; the other two kinds ignore it.
    EXPECT_EQ(ScanScope::home().root("/home/me"), "/home/me");
    EXPECT_EQ(ScanScope::wholeMac().root("/home/me"), "/");
    EXPECT_EQ(ScanScope::volume("/mnt/data").root("/home/me"), "/mnt/data");
    EXPECT_EQ(ScanScope::home().indexFile(data), "/data/Korvane/index.bin");
    EXPECT_EQ(ScanScope::wholeMac().indexFile(data), "/data/Korvane/index-mac.bin");
    // A volume's index name is built from its title, so the space in "Backup Disk" stays in the
    // file name.
    EXPECT_EQ(ScanScope::volume("/media/me/Backup Disk").indexFile(data), "/data/Korvane/index-volume-Backup Disk.bin");
    EXPECT_EQ(ScanScope::volume("/mnt/data").indexFile(data), "/data/Korvane/index-volume-data.bin");
    // The trailing slash is dropped before the last component is taken, although the scope itself
    // keeps it (see below).
    EXPECT_EQ(ScanScope::volume("/mnt/data/").title(), "data");
    // The root folder's last component is "/" itself, which the file name cannot hold.
    EXPECT_EQ(ScanScope::volume("/").title(), "/");
    EXPECT_EQ(ScanScope::volume("/").indexFile(data), "/data/Korvane/index-volume-_.bin");
    // URLs compare as given: a trailing slash makes another scope.
    EXPECT_NE(ScanScope::volume("/mnt/data"), ScanScope::volume("/mnt/data/"));
    // Six entries fold to four: the repeated home and the repeated "/mnt/data" hash and compare
    // equal, while "/mnt/data/" stays a scope of its own.
    const std::unordered_set<ScanScope> scopes = {ScanScope::home(),
                                                  ScanScope::home(),
                                                  ScanScope::wholeMac(),
                                                  ScanScope::volume("/mnt/data"),
                                                  ScanScope::volume("/mnt/data"),
                                                  ScanScope::volume("/mnt/data/")};
    EXPECT_EQ(scopes.size(), 4u);
}

TEST(ScanScope, HomeSkipListFollowsTheContainersSettingAtEachCall) {
    test::TempTree home;
    const auto scope = ScanScope::home();
    test::ScopedEnvironment environment;
    // Points the settings lookup into the temporary home, so the test writes
    // home/.config/Korvane/Korvane.conf below and the scope reads that file.
    environment.set("XDG_CONFIG_HOME", home / ".config");
    // One scope object is asked three times. Its answer follows the file as written before each
    // call: three entries with no file, the two trash folders with containers included, and
    // ".var/app" first again with them excluded.
    EXPECT_EQ(scope.skipped(home.path()).size(), 3u);
    home.write(".config/Korvane/Korvane.conf", "[General]\nincludeContainers=true\n");
    EXPECT_EQ(scope.skipped(home.path()), (std::vector<std::string>{".Trash", ".local/share/Trash"}));
    home.write(".config/Korvane/Korvane.conf", "[General]\nincludeContainers=false\n");
    EXPECT_EQ(scope.skipped(home.path()).front(), ".var/app");
}

TEST(ScanScope, WholeSystemLeavesOutKernelTreesAndOtherDrives) {
    const auto skipped = ScanScope::wholeMac().skipped("/home/me");
    for (const char* name : {"proc", "sys", "dev", "run", "media", "mnt"}) {
        EXPECT_NE(std::find(skipped.begin(), skipped.end(), name), skipped.end()) << name;
    }
}

TEST(ScanScope, AvailableStartsWithHomeAndSystemAndNeverListsTheRootVolume) {
    const auto scopes = ScanScope::available();
    // Guards the two indexed reads that follow; any entries after them must be volumes other than
    // the root folder.
    ASSERT_GE(scopes.size(), 2u);
    EXPECT_EQ(scopes[0], ScanScope::home());
    EXPECT_EQ(scopes[1], ScanScope::wholeMac());
    for (std::size_t i = 2; i < scopes.size(); ++i) {
        EXPECT_EQ(scopes[i].kind, ScanScope::Kind::volume);
        EXPECT_NE(scopes[i].volumePath, "/");
    }
}

}  // namespace
}  // namespace korvane
