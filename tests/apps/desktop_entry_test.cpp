#include "platform/desktop_entry.h"

#include <gtest/gtest.h>

#include "apps/desktop_apps.h"
#include "fake_desktop.h"

namespace korvane::test {

TEST(DesktopEntry, ReadsTheMainGroupOnlyWithEscapesUndone) {
    auto entry = parseDesktopEntry(
        "# comment\n[Other]\nName=Wrong\n[Desktop Entry]\nName = Text Editor \nName[de]=Texteditor\n"
        "Comment=line\\none\\stwo\nName=Second\nNoDisplay=true\nHidden=True\n[Desktop Action new]\nExec=other\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->value("Name"), "Text Editor");  // a repeated key keeps its first value
    EXPECT_EQ(entry->value("Name[de]"), "Texteditor");
    EXPECT_EQ(entry->value("Comment"), "line\none two");
    EXPECT_FALSE(entry->value("Exec"));  // the action's key is not the entry's
    EXPECT_TRUE(entry->isTrue("NoDisplay"));
    EXPECT_FALSE(entry->isTrue("Hidden"));  // only "true" is true
    EXPECT_FALSE(parseDesktopEntry("[Other]\nName=x\n"));
}

TEST(DesktopEntry, ExecWordsFollowTheQuotingAndDropFieldCodes) {
    struct Case {
        const char* exec;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"gimp-2.10 %U", {"gimp-2.10"}},
        {"\"/opt/My App/run\" --file %f", {"/opt/My App/run", "--file"}},
        {"prog --rate=%%d %i %c %k", {"prog", "--rate=%d"}},
        {"\"a \\\"quoted\\\" \\$word\"", {"a \"quoted\" $word"}},
        {"  spaced\targs  ", {"spaced", "args"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(execWords(c.exec), c.words) << c.exec;
    EXPECT_EQ(execProgram("/usr/bin/flatpak run org.gimp.GIMP"), "/usr/bin/flatpak");
    EXPECT_FALSE(execProgram("%U"));
}

TEST(DesktopEntry, IdsThatCouldLeaveAFolderAreNeverFileNames) {
    for (const std::string& id : std::vector<std::string>{"", ".", "..", "a/b", "/etc", std::string("a\0b", 3)})
        EXPECT_FALSE(isSafeFileName(id)) << id;
    for (std::string id : {"org.gnome.Calculator", "..hidden", "vim", "a..b"}) EXPECT_TRUE(isSafeFileName(id)) << id;
    EXPECT_FALSE(DesktopApps::isPackageName("org.x.Y;rm"));
    EXPECT_TRUE(DesktopApps::isPackageName("org.x.Y_2-beta"));
}

TEST(DesktopEntry, BareProgramNamesAreFoundOnPathNotInTheWorkingFolder) {
    FakeDesktop desktop;
    EXPECT_EQ(resolveProgram("flatpak"), desktop.tree / "bin/flatpak");
    EXPECT_EQ(resolveProgram("./relative/tool"), "./relative/tool");
    EXPECT_FALSE(resolveProgram("no-such-program-anywhere"));
}

TEST(DesktopApps, TheFirstEntryOfAnIdWinsAndSubfoldersJoinTheId) {
    FakeDesktop desktop;
    desktop.entry(desktop.userEntries(), "editor.desktop", "Name=Mine\nExec=editor\n");
    desktop.entry(desktop.systemEntries(), "editor.desktop", "Name=System\nExec=editor\n");
    desktop.entry(desktop.userEntries(), "gone.desktop", "Hidden=true\n");
    desktop.entry(desktop.systemEntries(), "gone.desktop", "Name=Gone\nExec=gone\n");
    desktop.entry(desktop.systemEntries() + "/kde4", "tool.desktop", "Name=Tool\nExec=/opt/tool %u\n");
    desktop.entry(desktop.systemEntries(), "nameless.desktop", "Exec=x\n");
    desktop.entry(desktop.userFlatpakEntries(), "org.example.Draw.desktop",
                  "Name=Draw\nExec=/usr/bin/flatpak run org.example.Draw\n");
    desktop.entry(desktop.snapEntries(), "chat_chat.desktop", "Name=Chat\nExec=/snap/bin/chat\n");

    const auto home = desktop.home();
    const auto entries = DesktopApps::entries(DesktopApps::applicationFolders(home), home);
    std::map<std::string, DesktopApp> byId;
    for (const auto& entry : entries) byId[entry.id] = entry;
    ASSERT_EQ(byId.size(), 6u);
    EXPECT_EQ(byId["editor"].name, "Mine");
    EXPECT_FALSE(byId["gone"].visible);  // the user's Hidden copy stands for the id
    EXPECT_EQ(byId["kde4-tool"].program, "/opt/tool");
    EXPECT_EQ(byId["nameless"].name, "nameless");
    EXPECT_EQ(byId["org.example.Draw"].flatpakId, "org.example.Draw");
    EXPECT_TRUE(byId["org.example.Draw"].flatpakUser);
    EXPECT_EQ(byId["chat_chat"].snapName, "chat");
}

}  // namespace korvane::test
