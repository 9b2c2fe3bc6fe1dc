/*
 * Tests the rules that select cleanup candidates. The cases cover which paths count as noise, how
 * OldFiles picks large files untouched for a given age, which Downloads items count as old
 * installers, and where the Downloads folder is taken from. The date checks either use a fixed
 * clock or set file times with touch and utimensat. The installer age checks branch on whether the
 * file system records birth times.
 */
#include "index/old_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "index/disk_index.h"
#include "index/downloads_scanner.h"
#include "index/noise_paths.h"
#include "support/temp_tree.h"

namespace korvane {
namespace {

// A fixed clock makes the cutoffs exact. year is 365 × 86,400 seconds.
const Date now = Date::fromReference(800'000'000);
const double year = 31'536'000;

// Per these cases, a path is noise only when a marked folder sits above the item. A marked name as
// the last component, a lowercase variant, or a lone "." does not count.
TEST(NoisePaths, OnlyTheFoldersAboveAnItemCount) {
    struct Case {
        std::string path;
        bool noise;
    };
    const Case cases[] = {
        {"/home/ann/project/node_modules/pkg/big.bin", true},
        {"/home/ann/.local/share/Trash/files/movie.mkv", true},
        {"/home/ann/work/Library/deep/file", true},
        {"/home/ann/Apps/Tool.app/Contents/blob", true},
        {"/home/ann/Frameworks/Kit.framework/Kit", true},
        {"/home/ann/miniconda3/pkgs/x.tar", true},
        {"/home/ann/.bashrc", false},              // a hidden file in an ordinary folder
        {"/home/ann/Movies/node_modules", false},  // its own name is never tested
        {"/home/ann/Movies/Library", false},
        {"/home/ann/a/library/file", false},  // case-sensitive
        {"/home/ann/./file", false},          // "." alone is not hidden
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(NoisePaths::isNoise(c.path), c.noise);
    }
}

// a sits exactly one year back and stays out, while b, one second older, is in. d has no date and
// is left out. e was opened last week, and that newer date outweighs its old modification time. f
// lies under node_modules. The two survivors, b and g, both have 60,000,000 bytes, so their order
// comes from the input.
TEST(OldFiles, NewestOfTheThreeDatesDecides) {
    const auto noDate = [](const std::string&) { return std::optional<Date>{}; };
    const std::vector<IndexedFile> files = {
        {"/home/ann/a", 50'000'000, std::nullopt, now.adding(-year)},                 // exactly at the cutoff
        {"/home/ann/b", 60'000'000, std::nullopt, now.adding(-year - 1)},             // one second older
        {"/home/ann/c", 49'999'999, std::nullopt, now.adding(-2 * year)},             // too small
        {"/home/ann/d", 70'000'000, std::nullopt, std::nullopt},                      // no date at all
        {"/home/ann/e", 80'000'000, now.adding(-7 * 86'400), now.adding(-2 * year)},  // opened last week
        {"/home/ann/node_modules/f", 90'000'000, std::nullopt, now.adding(-2 * year)},
        {"/home/ann/g", 60'000'000, std::nullopt, now.adding(-3 * year)},
    };
    const auto old = OldFiles::find(files, OldFiles::defaultMinSize, year, now, noDate);
    ASSERT_EQ(old.size(), 2u);
    EXPECT_EQ(old[0].url, "/home/ann/b");  // equal sizes keep input order
    EXPECT_EQ(old[1].url, "/home/ann/g");

    // The lookup callback is the third date source. Giving b a use from last week removes it,
    // which leaves only g.
    const auto usedLastWeek = [](const std::string& path) {
        return path == "/home/ann/b" ? std::optional(now.adding(-7 * 86'400)) : std::nullopt;
    };
    EXPECT_EQ(OldFiles::find(files, OldFiles::defaultMinSize, year, now, usedLastWeek).size(), 1u);
}

// The two-argument find reads each file's date from disk. With a minimum size of 1, the 4096-byte
// entries pass the size test, so only the dates decide.
TEST(OldFiles, DefaultLookupReadsTheAccessTime) {
    test::TempTree tree;
    tree.writeSize("old.bin", 1'000);
    tree.writeSize("fresh.bin", 1'000);
    const auto twoYearsAgo = static_cast<std::int64_t>(Date::now().unixSeconds() - 2 * year);
    tree.touch("old.bin", twoYearsAgo);
    tree.touch("fresh.bin", twoYearsAgo);
    // Read recently: only the access time says so.
    const timespec times[2] = {{static_cast<time_t>(Date::now().unixSeconds()), 0}, {twoYearsAgo, 0}};
    // times[0] is the access time (now) and times[1] the modification time (two years ago).
    // fresh.bin then differs from old.bin only by its access time.
    ASSERT_EQ(::utimensat(AT_FDCWD, (tree / "fresh.bin").c_str(), times, 0), 0);
    const std::vector<IndexedFile> files = {{tree / "old.bin", 4096, std::nullopt, Date::fromUnix(twoYearsAgo)},
                                            {tree / "fresh.bin", 4096, std::nullopt, Date::fromUnix(twoYearsAgo)}};
    const auto old = OldFiles::find(files, 1);
    ASSERT_EQ(old.size(), 1u);
    EXPECT_EQ(old[0].url, tree / "old.bin");
}

// Extensions match regardless of case, as with Setup.DMG. A name that is only an extension, like
// ".deb", is hidden rather than a package. A longer suffix like ".debx" does not match.
TEST(DownloadsScanner, LinuxPackagesAndInstallersCountAsInstallers) {
    const struct {
        const char* name;
        bool installer;
    } cases[] = {
        {"tool_1.2_amd64.deb", true},
        {"tool-1.2.x86_64.rpm", true},
        {"Editor-3.0.AppImage", true},
        {"app.flatpak", true},
        {"org.app.flatpakref", true},
        {"tool_42.snap", true},
        {"NVIDIA-Linux-x86_64.run", true},
        {"Setup.DMG", true},
        {"notes.txt", false},
        {"archive.tar.gz", false},
        {"debian", false},
        {".deb", false},
        {"runner.sh", false},
        {"package.debx", false},
    };
    for (const auto& c : cases) EXPECT_EQ(DownloadsScanner::isInstallerName(c.name), c.installer) << c.name;

    test::TempTree tree;
    const std::int64_t monthsAgo = static_cast<std::int64_t>(Date::now().unixSeconds()) - 86'400 * 90;
    for (const char* name : {"a.deb", "b.AppImage", "c.run", "d.txt"}) {
        tree.write(std::string("Downloads/") + name, "x");
        tree.touch(std::string("Downloads/") + name, monthsAgo);
    }
    std::set<std::string> found;
    // Far enough ahead that birth times, where recorded, lie before the cutoff too.
    for (const auto& item : DownloadsScanner::oldInstallers(tree / "Downloads", 30, Date::now().adding(31 * 86'400))) {
        found.insert(item.url);
    }
    EXPECT_EQ(found, (std::set<std::string>{tree / "Downloads/a.deb", tree / "Downloads/b.AppImage",
                                            tree / "Downloads/c.run"}));
}

// Only items directly in the folder are scanned, so sub/inside.pkg never appears. Tool.app is a
// folder yet still counts. recent.dmg is 29 days old and misses the 30-day cutoff.
TEST(DownloadsScanner, InstallersOlderThanTheCutoffInTheFolderItself) {
    test::TempTree tree;
    const std::int64_t today = static_cast<std::int64_t>(Date::now().unixSeconds());
    const auto make = [&](const std::string& name, int daysAgo) {
        if (name.ends_with(".app")) {
            tree.mkdir("Downloads/" + name);
        } else {
            tree.write("Downloads/" + name, "x");
        }
        tree.touch("Downloads/" + name, today - 86'400 * daysAgo);
    };
    make("Installer.DMG", 31);
    make("recent.dmg", 29);
    make("paper.pdf", 365);
    make("Tool.app", 40);
    make(".hidden.zip", 40);
    make(".zip", 40);  // a hidden name, not an extension
    tree.write("Downloads/sub/inside.pkg", "x");
    tree.touch("Downloads/sub/inside.pkg", today - 86'400 * 90);

    // A Downloads folder that does not exist yields no items rather than an error.
    EXPECT_TRUE(DownloadsScanner::oldInstallers(tree / "missing").empty());
    std::set<std::string> found;
    for (const auto& item : DownloadsScanner::oldInstallers(tree / "Downloads", 30, Date::now())) {
        found.insert(item.url);
        EXPECT_LT(item.added, Date::now().adding(-30 * 86'400));
    }
    // STATX_BTIME is only a request. stx_mask tells whether this file system actually returned a
    // birth time.
    struct statx info {};
    const bool birthTimes = ::statx(AT_FDCWD, (tree / "Downloads/Installer.DMG").c_str(), 0, STATX_BTIME, &info) == 0 &&
                            (info.stx_mask & STATX_BTIME) != 0;
    if (!birthTimes) {
        // Without birth times the modification time stands in.
        EXPECT_EQ(found, (std::set<std::string>{tree / "Downloads/Installer.DMG", tree / "Downloads/Tool.app",
                                                tree / "Downloads/.hidden.zip"}));
        return;
    }
    // The items were born just now, whatever their modification times say: none is old
    // yet, and a month from now every installer-like item directly in the folder is.
    EXPECT_TRUE(found.empty());
    std::set<std::string> later;
    for (const auto& item :
         DownloadsScanner::oldInstallers(tree / "Downloads", 30, Date::now().adding(30.5 * 86'400))) {
        later.insert(item.url);
    }
    EXPECT_EQ(later, (std::set<std::string>{tree / "Downloads/Installer.DMG", tree / "Downloads/recent.dmg",
                                            tree / "Downloads/Tool.app", tree / "Downloads/.hidden.zip"}));
}

TEST(DownloadsScanner, TheLiteralFolderComesFirstThenTheUserDirsOne) {
    ::unsetenv("XDG_CONFIG_HOME");
    // With XDG_CONFIG_HOME unset, the lookup reads home/.config/user-dirs.dirs.
    test::TempTree home;
    using Folders = std::vector<std::string>;
    EXPECT_EQ(DownloadsScanner::downloadsFolders(home.path()), Folders{home / "Downloads"});
    home.write(".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
    // An entry that expands to the literal folder is not listed twice. A trailing slash is dropped
    // before the comparison.
    EXPECT_EQ(DownloadsScanner::downloadsFolders(home.path()), Folders{home / "Downloads"});
    home.write(".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Telechargements\"\n");
    EXPECT_EQ(DownloadsScanner::downloadsFolders(home.path()), (Folders{home / "Downloads", home / "Telechargements"}));
    home.write(".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Telechargements/\"\n");
    EXPECT_EQ(DownloadsScanner::downloadsFolders(home.path()), (Folders{home / "Downloads", home / "Telechargements"}));
}

// A Downloads folder the user deleted is set to the home itself: archives lying in the
// home are no downloads, and nothing is spelled with "//".
TEST(DownloadsScanner, ADownloadsFolderSetToTheHomeAddsNothing) {
    ::unsetenv("XDG_CONFIG_HOME");
    test::TempTree home;
    const std::string downloaded = home.write("Downloads/setup.zip", "zip");
    home.write("backup.zip", "zip");
    home.write("tool.deb", "deb");
    const Date later = Date::now().adding(40 * 86'400.0);
    // Each value expands to the home itself. That folder is dropped, so backup.zip and tool.deb in
    // the home are not reported.
    for (const char* value : {"$HOME", "$HOME/", "$HOME/Downloads/.."}) {
        SCOPED_TRACE(value);
        home.write(".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"" + std::string(value) + "\"\n");
        // Only the literal Downloads folder remains, and only setup.zip inside it is 40 days past
        // the 30-day cutoff.
        EXPECT_EQ(DownloadsScanner::downloadsFolders(home.path()), std::vector<std::string>{home / "Downloads"});
        std::vector<std::string> found;
        for (const auto& item : DownloadsScanner::oldInstallersOfHome(home.path(), 30, later))
            found.push_back(item.url);
        EXPECT_EQ(found, std::vector<std::string>{downloaded});
    }
}

}  // namespace
}  // namespace korvane
