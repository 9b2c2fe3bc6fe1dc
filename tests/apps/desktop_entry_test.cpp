#include "platform/desktop_entry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>

#include "apps/desktop_apps.h"
#include "fake_desktop.h"

namespace korvane::test {

TEST(DesktopEntry, ReadsTheMainGroupOnlyWithEscapesUndone) {
    auto entry = parseDesktopEntry(
        "# comment\n[Other]\nName=Wrong\n[Desktop Entry]\nName = Text Editor \nName[de]=Texteditor\n"
        "Comment=line\\none\\stwo\nName=Second\nNoDisplay=true\nHidden=True\n[Desktop Action new]\nExec=other\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->value("Name"), "Second");  // a repeated key takes its last value, as GLib does
    EXPECT_EQ(entry->value("Name[de]"), "Texteditor");
    EXPECT_EQ(entry->value("Comment"), "line\none two");
    EXPECT_FALSE(entry->value("Exec"));  // the action's key is not the entry's
    EXPECT_TRUE(entry->isTrue("NoDisplay"));
    EXPECT_FALSE(entry->isTrue("Hidden"));  // only "true" is true
    EXPECT_FALSE(parseDesktopEntry("[Other]\nName=x\n"));
}

// Each case was also read with GLib's g_key_file_load_from_file (2.74) and
// g_key_file_get_string/get_boolean; the expectations are what GLib answered.
TEST(DesktopEntry, ReadsMalformedAndRepeatedEntriesAsGLibDoes) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::map<std::string, std::string>> keys;  // absent: GLib refuses the file
    };
    using Keys = std::map<std::string, std::string>;
    const Case cases[] = {
        {"repeated key", "[Desktop Entry]\nExec=/usr/bin/true\nExec=/home/u/agent\n", Keys{{"Exec", "/home/u/agent"}}},
        {"repeated group", "[Desktop Entry]\nHidden=true\n[Desktop Action x]\nExec=y\n[Desktop Entry]\nHidden=false\n",
         Keys{{"Hidden", "false"}}},
        {"junk line", "[Desktop Entry]\nName=A\njunk line\n", std::nullopt},
        {"junk in another group", "[Desktop Entry]\nName=A\n[Other]\njunk\n", std::nullopt},
        {"unclosed group", "[Desktop Entry]\nName=A\n[Desktop Entry\nExec=z\n", std::nullopt},
        {"text after a group", "[Desktop Entry] trailing\nName=A\n", std::nullopt},
        {"blanks after a group", "[Desktop Entry] \t\nName=A\n", Keys{{"Name", "A"}}},
        {"empty key", "[Desktop Entry]\nName=A\n=empty key\n", std::nullopt},
        {"bracket in a key", "[Desktop Entry]\nName=A\nBad]Key=1\n", std::nullopt},
        {"unclosed locale", "[Desktop Entry]\nName[de=A\n", std::nullopt},
        {"key before any group", "Name=before\n[Desktop Entry]\nName=A\n", std::nullopt},
        {"indented comment and group", "# c\n\n  [Desktop Entry]\n  # note\n  Name = Spaced  \nName[sr@latin]=B\r\n",
         Keys{{"Name", "Spaced  "}, {"Name[sr@latin]", "B"}}},
        {"escapes", "[Desktop Entry]\nComment=a\\sb\\nc\\td\\\\e\\;f\\xg\nTail=a\\\n",
         Keys{{"Comment", "a b\nc\td\\e\\;f\\xg"}, {"Tail", "a"}}},
        {"no text", "[Desktop Entry]\nName=Good\nName=A\xff\nExec=x\n", Keys{{"Exec", "x"}}},
        {"no line end", "[Desktop Entry]\nExec=prog", Keys{{"Exec", "prog"}}},
        {"other group first", "[Other]\nName=O\n[Desktop Entry]\nName=A\n", Keys{{"Name", "A"}}},
        {"form feeds are blanks", "\f[Desktop Entry]\n\fHidden\f=\ftrue\n", Keys{{"Hidden", "true"}}},
        {"a vertical tab is no blank", "[Desktop Entry]\n\vHidden=true\nX-Key\v=\vx\n",
         Keys{{"\vHidden", "true"}, {"X-Key\v", "\vx"}}},
    };
    for (const auto& c : cases) {
        auto entry = parseDesktopEntry(c.text);
        ASSERT_EQ(entry.has_value(), c.keys.has_value()) << c.name;
        if (entry) {
            EXPECT_EQ((Keys(entry->values.begin(), entry->values.end())), *c.keys) << c.name;
        }
    }
}

TEST(DesktopEntry, BooleansReadAsGLibReadsThem) {
    const std::pair<const char*, std::optional<bool>> cases[] = {
        {"true", true}, {"true \t", true}, {"1", true},        {"false", false}, {"0", false},
        {"True", {}},   {"yes", {}},        {"", std::nullopt}, {"true\f", true}, {"true\v", {}},
    };
    for (const auto& [text, expected] : cases) {
        auto entry = parseDesktopEntry(std::string("[Desktop Entry]\nHidden=") + text + "\n");
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->boolean("Hidden"), expected) << text;
        EXPECT_EQ(entry->isTrue("Hidden"), expected == true) << text;
        EXPECT_EQ(entry->isNotFalse("Hidden"), expected != false) << text;
    }
}

TEST(DesktopEntry, LargeEntriesAreReadAndEndlessOnesAreNot) {
    TempTree tree;
    // Comments and values past a mebibyte: GLib reads these files, so they count.
    const std::string padded = tree.write(
        "padded.desktop", "[Desktop Entry]\n#" + std::string(2 << 20, 'x') + "\nExec=/opt/agent\nX-Pad=" +
                              std::string(2 << 20, 'y') + "\nName=Agent\n");
    auto entry = readDesktopEntry(padded);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->value("Exec"), "/opt/agent");
    EXPECT_EQ(entry->value("Name"), "Agent");
    EXPECT_FALSE(readDesktopEntry(padded, 1 << 20));  // the reading stops at the limit
    // A pipe never ends and a device may not; neither is read.
    ASSERT_EQ(::mkfifo((tree / "pipe.desktop").c_str(), 0600), 0);
    EXPECT_FALSE(readDesktopEntry(tree / "pipe.desktop"));
    tree.symlink("/dev/zero", "zero.desktop");
    EXPECT_FALSE(readDesktopEntry(tree / "zero.desktop"));
    tree.symlink(padded, "link.desktop");
    EXPECT_TRUE(readDesktopEntry(tree / "link.desktop"));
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
        // The launcher splits the expanded line with the shell's rules.
        {"'/opt/My App/run' %U", {"/opt/My App/run"}},
        {"/opt/My\\ App/run --x", {"/opt/My App/run", "--x"}},
        {"it\\'s 'a \"b\"'", {"it's", "a \"b\""}},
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
