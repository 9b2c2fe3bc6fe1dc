// The desktop entry and file-manager actions written for a temporary home.

#include "platform/desktop_entries.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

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
