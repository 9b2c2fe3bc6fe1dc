// The desktop entry and file-manager actions written for a temporary home.

#include "platform/desktop_entries.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/theme_icon.h"
#include "support/process.h"
#include "support/scoped_environment.h"
#include "support/temp_tree.h"

namespace korvane::test {
namespace {

TEST(DesktopEntriesTest, ExecArgumentsAreQuotedForTheDesktopEntryFormat) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/usr/bin/korvane", "/usr/bin/korvane"},       {"/opt/My Apps/korvane", "\"/opt/My Apps/korvane\""},
        {"/opt/a$b/korvane", "\"/opt/a\\$b/korvane\""}, {"/opt/100%/korvane", "/opt/100%%/korvane"},
        {"/opt/it's/korvane", "\"/opt/it's/korvane\""},
    };
    for (const auto& [path, quoted] : cases) EXPECT_EQ(DesktopEntries::execArgument(path), quoted) << path;
    EXPECT_FALSE(DesktopEntries::execArgument("/opt/a\nb"));
}

TEST(DesktopEntriesTest, WritesMissingOrStaleFilesOnceAndMakesThemExecutable) {
    TempTree tree;
    ScopedEnvironment environment;
    environment.useHome(tree / "home");
    environment.set("PATH", tree.mkdir("empty"));  // no xdg-mime: nothing outside the home changes
    const std::string executable = tree / "bin/korvane";
    EXPECT_EQ(DesktopEntries::install(tree / "home", executable).written, 3);
    EXPECT_EQ(DesktopEntries::install(tree / "home", executable).written, 0);
    const auto files = DesktopEntries::files(tree / "home");
    for (const auto& path : {files.applicationEntry, files.dolphinAction, files.nautilusScript}) {
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0) << path;
        EXPECT_TRUE(info.st_mode & S_IXUSR) << path;
    }
    EXPECT_NE(readFile(files.applicationEntry).find("MimeType=x-scheme-handler/korvane;"), std::string::npos);
    EXPECT_NE(readFile(files.applicationEntry).find("Exec=" + executable + " %u"), std::string::npos);
    // Another executable makes every file stale.
    EXPECT_EQ(DesktopEntries::install(tree / "home", tree / "other/korvane").written, 3);
}

// A temporary home whose data folder is set apart, as XDG_DATA_HOME may set it, and no
// xdg-mime, so nothing outside the tree changes.
class DesktopEntriesInHome : public ::testing::Test {
protected:
    TempTree tree;
    ScopedEnvironment environment;

    DesktopEntriesInHome() {
        environment.useHome(tree / "home");
        environment.set("XDG_DATA_HOME", tree / "data");
        environment.set("PATH", tree.mkdir("empty"));
    }

    DesktopEntries::Outcome install() const { return DesktopEntries::install(tree / "home", tree / "bin/korvane"); }
    DesktopEntries::Files files() const { return DesktopEntries::files(tree / "home"); }
};

// The menu entry and the file managers' action name Korvane's own icon, and it is there
// where a desktop looks it up, also when it went missing after the entries were written.
TEST_F(DesktopEntriesInHome, TheEntriesNameKorvanesIconInstalledWithThem) {
    const std::string icon = tree / "data/icons/hicolor/scalable/apps/korvane.svg";
    ASSERT_EQ(install().written, 3);
    EXPECT_EQ(files().applicationEntry, tree / "data/applications/korvane.desktop");
    EXPECT_EQ(test::iconOfEntry(readFile(files().applicationEntry)), "korvane");
    EXPECT_EQ(test::iconOfEntry(readFile(files().dolphinAction)), "korvane");
    const QImage picture = test::hicolorIcon("korvane", tree / "data/icons");
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(test::opaquePixels(picture), 64 * 64 / 2) << "the icon draws something";

    ASSERT_EQ(::unlink(icon.c_str()), 0);
    const auto again = install();
    EXPECT_EQ(again.written, 0);
    EXPECT_FALSE(again.error) << *again.error;
    EXPECT_TRUE(exists(icon));
}

// Where the icon cannot be installed, no entry that would name a missing icon is written.
TEST_F(DesktopEntriesInHome, NoEntryNamesAnIconThatCouldNotBeInstalled) {
    tree.write("data/icons", "a file where the folder should be");
    const auto outcome = install();
    EXPECT_TRUE(outcome.error);
    EXPECT_FALSE(exists(files().applicationEntry));
    EXPECT_FALSE(exists(files().dolphinAction));
    // The script names no icon and still hands folders over.
    EXPECT_EQ(outcome.written, 1);
    EXPECT_TRUE(exists(files().nautilusScript));
}

TEST(DesktopEntriesTest, TheNautilusScriptHandsTheFirstItemOverUnchanged) {
    TempTree tree;
    const std::string fake = tree.write("bin/it's korvane", "#!/bin/sh\nprintf '%s|' \"$@\"\n");
    tree.chmod("bin/it's korvane", 0755);
    const std::string script = tree.write("script", DesktopEntries::nautilusScriptText(fake));
    tree.chmod("script", 0755);
    const auto result = run({script, "/home/me/a folder; rm -rf x", "/second"});
    EXPECT_EQ(result.output, "--analyze|/home/me/a folder; rm -rf x|");
}

}  // namespace
}  // namespace korvane::test
