// GLib first: Qt's keywords would otherwise rename its fields.
#include <gio/gdesktopappinfo.h>

#include "platform/desktop_entry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "apps/desktop_apps.h"
#include "fake_desktop.h"

namespace korvane::test {

TEST(DesktopEntry, ReadsTheMainGroupOnlyWithEscapesUndone) {
    // The text puts a keyed group before [Desktop Entry] and an action group after it, so only the
    // keys between the main header and the next header may end up in the entry.
    auto entry = parseDesktopEntry(
        "# comment\n[Other]\nName=Wrong\n[Desktop Entry]\nName = Text Editor \nName[de]=Texteditor\n"
        "Comment=line\\none\\stwo\nName=Second\nNoDisplay=true\nHidden=True\n[Desktop Action new]\nExec=other\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->value("Name"), "Second");  // a repeated key takes its last value, as GLib does
    EXPECT_EQ(entry->value("Name[de]"), "Texteditor");
    // The escapes are undone when the value is read: "line\\none\\stwo" becomes "line", a line
    // end, then "one two".
    EXPECT_EQ(entry->value("Comment"), "line\none two");
    // Exec= appears only under [Desktop Action new], so the main group has no Exec key and value()
    // returns an empty optional.
    EXPECT_FALSE(entry->value("Exec"));  // the action's key is not the entry's
    EXPECT_TRUE(entry->isTrue("NoDisplay"));
    EXPECT_FALSE(entry->isTrue("Hidden"));  // only "true" is true
    // Text with no [Desktop Entry] group gives an empty optional, not an entry with no keys.
    EXPECT_FALSE(parseDesktopEntry("[Other]\nName=x\n"));
}

// Each case was also read with GLib's g_key_file_load_from_file (2.74) and
// g_key_file_get_string/get_boolean; the expectations are what GLib answered.
TEST(DesktopEntry, ReadsMalformedAndRepeatedEntriesAsGLibDoes) {
    // Each row holds one input text and the exact key map expected for it, so a row checks both
    // whether parsing succeeds and every value kept.
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::map<std::string, std::string>> keys;  // absent: GLib refuses the file
    };
    using Keys = std::map<std::string, std::string>;
    // The rows pin several rules. A second [Desktop Entry] header merges into the first, so
    // Hidden=false overrides. A line that is no key, group or comment rejects the whole file, even
    // inside another group. Blanks after "]" are allowed but text is not. Leading blanks are
    // trimmed and trailing value blanks kept. \; and \x keep their backslash, and a lone trailing
    // backslash is dropped. A later value that is not text removes the key, including an earlier
    // good Name. \f counts as a blank but \v does not.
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
        // ASSERT rather than EXPECT, because the next line dereferences c.keys and would read an
        // empty optional if the answers differed.
        ASSERT_EQ(entry.has_value(), c.keys.has_value()) << c.name;
        if (entry) {
            // The values are copied into a std::map, so the comparison goes by sorted key and
            // ignores the order entry->values yields.
            EXPECT_EQ((Keys(entry->values.begin(), entry->values.end())), *c.keys) << c.name;
        }
    }
}

TEST(DesktopEntry, BooleansReadAsGLibReadsThem) {
    // GLib accepts exactly "true", "false", "1" and "0" after trimming trailing blanks, where \f
    // is a blank and \v is not. Anything else, including "True", "yes" and the empty value, gives
    // no boolean.
    const std::pair<const char*, std::optional<bool>> cases[] = {
        {"true", true}, {"true \t", true}, {"1", true},        {"false", false}, {"0", false},
        {"True", {}},   {"yes", {}},        {"", std::nullopt}, {"true\f", true}, {"true\v", {}},
    };
    for (const auto& [text, expected] : cases) {
        auto entry = parseDesktopEntry(std::string("[Desktop Entry]\nHidden=") + text + "\n");
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->boolean("Hidden"), expected) << text;
        // isTrue holds only for a parsed true. isNotFalse holds unless the value parses as false.
        // For "yes", boolean is empty, isTrue is false and isNotFalse is true.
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
    EXPECT_TRUE(entry->readWhole);
    // One past the read limit (a sparse run of NULs, a comment line to GLib, a few KiB of
    // disk) is read up to the limit, and says so: what lies further on is unknown.
    const std::string sparse = tree.write("sparse.desktop", "[Desktop Entry]\nType=Application\nExec=/opt/agent\n");
    // truncate grows the file with a hole to desktopEntryReadLimit plus 1 MiB. Everything past the
    // three written lines reads as NULs, while little disk is used.
    ASSERT_EQ(::truncate(sparse.c_str(), static_cast<off_t>(desktopEntryReadLimit) + (1 << 20)), 0);
    {
        // With O_APPEND the tail is written at the end, past the hole, so the Name line lies
        // wholly beyond the read limit.
        const int file = ::open(sparse.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(file, 0);
        const std::string tail = "\nName=Sparse\n";
        EXPECT_EQ(::write(file, tail.data(), tail.size()), static_cast<ssize_t>(tail.size()));
        ::close(file);
    }
    entry = readDesktopEntry(sparse);
    ASSERT_TRUE(entry);
    // readWhole is false because reading stopped at the limit. Exec, which comes before the limit,
    // is kept. Name, which comes after it, is not.
    EXPECT_FALSE(entry->readWhole);
    EXPECT_EQ(entry->value("Exec"), "/opt/agent");
    EXPECT_FALSE(entry->value("Name"));
    // Exactly at the limit it is still read whole.
    ASSERT_EQ(::truncate(sparse.c_str(), static_cast<off_t>(desktopEntryReadLimit)), 0);
    entry = readDesktopEntry(sparse);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->readWhole);
    EXPECT_EQ(entry->value("Exec"), "/opt/agent");
    // A pipe never ends and a device may not; neither is read.
    ASSERT_EQ(::mkfifo((tree / "pipe.desktop").c_str(), 0600), 0);
    EXPECT_FALSE(readDesktopEntry(tree / "pipe.desktop"));
    // The link points at a character device, and is refused as well. The next link, to a regular
    // file, is read, so the check looks at what a link points to, not at the link itself.
    tree.symlink("/dev/zero", "zero.desktop");
    EXPECT_FALSE(readDesktopEntry(tree / "zero.desktop"));
    tree.symlink(padded, "link.desktop");
    EXPECT_TRUE(readDesktopEntry(tree / "link.desktop"));
}

namespace {

struct GLibReading {
    // The defaults stand when GLib refuses the file: loads and hidden are false and commandLine is
    // empty.
    bool loads = false;
    bool hidden = false;
    std::string commandLine;
};

// What GLib itself builds from the file.
GLibReading readWithGLib(const std::string& path) {
    GLibReading reading;
    // GLib returns null when it will not build app info from the file. That null is taken as the
    // file not loading.
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(path.c_str());
    if (info == nullptr) return reading;
    reading.loads = true;
    reading.hidden = g_desktop_app_info_get_is_hidden(info) != 0;
    // The command line may be null, for example with no Exec=. commandLine then stays empty,
    // matching the "" expected in such rows.
    if (const char* line = g_app_info_get_commandline(G_APP_INFO(info))) reading.commandLine = line;
    // The string from get_commandline belongs to info, so it is copied into reading before this
    // unref drops the reference from the constructor.
    g_object_unref(info);
    return reading;
}

}  // namespace

// Hostile entries, each read here and by GLib (2.74 on Debian 12) from the same file:
// GLib decides what a session starts and what a menu lists. `loads` is what GLib answered
// when this was written; the test also asks the GLib on this machine.
TEST(DesktopEntry, EntriesLoadExactlyWhenGLibLoadsThem) {
    using namespace std::string_literals;
    TempTree tree;
    // The path lies inside the fresh temporary tree and is never created, so it names an absolute
    // program that does not exist.
    const std::string missing = tree / "no/such/program";
    struct Case {
        std::string name;
        std::string text;
        bool loads;
        std::string exec;  // Exec= as read, when it loads
    };
    // head is the main header plus Type=Application, which GLib needs before it loads an entry.
    // head.substr(16) skips the 15-character "[Desktop Entry]" and its line end, leaving only the
    // Type line.
    const std::string head = "[Desktop Entry]\nType=Application\n";
    // Rows built with the s suffix are std::string literals, so embedded NULs stay in the text; a
    // plain char pointer would stop at the first NUL. Type must match "Application" exactly after
    // leading blanks only. Exec must name an existing program that is not a folder, with bare
    // names looked up on PATH. An empty Exec, or one that is not text, still loads.
    const std::vector<Case> cases = {
        {"plain", head + "Exec=/usr/bin/true %U\n", true, "/usr/bin/true %U"},
        {"a line that starts with NUL is a comment", head + "\0garbage\nExec=/usr/bin/true\n"s, true, "/usr/bin/true"},
        {"NUL after blanks", head + " \t\0garbage\nExec=/usr/bin/true\n"s, true, "/usr/bin/true"},
        {"a NUL ends the value", head + "Exec=/usr/bin/true\0 junk\n"s, true, "/usr/bin/true"},
        {"a NUL inside the key", head + "Ex\0ec=/usr/bin/true\n"s, false, ""},
        {"a NUL inside a group name", head + "Exec=/usr/bin/true\n[Other\0x]\nA=b\n"s, false, ""},
        {"a NUL after a group", "[Desktop Entry]\0junk\nType=Application\nExec=/usr/bin/true\n"s, true,
         "/usr/bin/true"},
        {"a NUL before the first group", "\0[Desktop Entry]\nType=Application\nExec=/usr/bin/true\n"s, false, ""},
        {"a NUL after a return", head + "\r\0x\nExec=/usr/bin/true\n"s, true, "/usr/bin/true"},
        {"no Type", "[Desktop Entry]\nExec=/usr/bin/true\n", false, ""},
        {"Type=Link", "[Desktop Entry]\nType=Link\nURL=https://example.com\nExec=/usr/bin/true\n", false, ""},
        {"Type with blanks after it", "[Desktop Entry]\nType=Application  \nExec=/usr/bin/true\n", false, ""},
        {"Type with blanks before it", "[Desktop Entry]\nType= Application\nExec=/usr/bin/true\n", true,
         "/usr/bin/true"},
        {"a missing program", head + "Exec=" + missing + " --x\n", false, ""},
        {"a missing bare name", head + "Exec=korvane-no-such-program\n", false, ""},
        {"a folder", head + "Exec=/usr/bin\n", false, ""},
        {"a field code alone", head + "Exec=%f\n", false, ""},
        {"an unclosed quote", head + "Exec=/usr/bin/true \"open\n", false, ""},
        {"a comment only", head + "Exec=#/usr/bin/true\n", false, ""},
        {"a comment after the program", head + "Exec=/usr/bin/true #x \"\n", true, "/usr/bin/true #x \""},
        {"a quoted program", head + "Exec=\"/usr/bin/true\" x\n", true, "\"/usr/bin/true\" x"},
        {"a bare name on PATH", head + "Exec=true\n", true, "true"},
        {"no Exec", head + "Name=x\n", true, ""},
        {"an empty Exec", head + "Exec=  \n", true, ""},
        {"an Exec that is no text", head + "Exec=/usr/bin/tr\xffue\n", true, ""},
        {"another group first", "[Other]\nA=b\n" + head + "Exec=/usr/bin/true\n", false, ""},
        {"a legacy encoding", "[Desktop Entry]\nEncoding=Legacy-Mixed\nType=Application\nExec=/usr/bin/true\n", false,
         ""},
        {"UTF-8 in small letters", "[Desktop Entry]\nEncoding=utf-8\nType=Application\nExec=/usr/bin/true\n", true,
         "/usr/bin/true"},
        {"an encoding with a blank", "[Desktop Entry]\nEncoding =UTF-8 \n" + head.substr(16) + "Exec=/usr/bin/true\n",
         false, ""},
        {"an encoding in a repeated group",
         head + "Exec=/usr/bin/true\n[X]\nA=b\n[Desktop Entry]\nEncoding=Legacy-Mixed\n", false, ""},
        {"an encoding in another group", head + "Exec=/usr/bin/true\n[X]\nEncoding=Legacy-Mixed\n", true,
         "/usr/bin/true"},
        {"a localized encoding", head + "Encoding[de]=x\nExec=/usr/bin/true\n", true, "/usr/bin/true"},
        // Long lines, each in its own shape.
        {"a long comment", head + "#" + std::string(3 << 20, 'c') + "\nExec=/usr/bin/true\n", true, "/usr/bin/true"},
        {"a long run of NULs", head + std::string(3 << 20, '\0') + "\nExec=/usr/bin/true\n", true, "/usr/bin/true"},
        {"a long value elsewhere", head + "Exec=/usr/bin/true\n[X]\nA=" + std::string(3 << 20, 'v') + "\n", true,
         "/usr/bin/true"},
        {"a long key elsewhere", head + "Exec=/usr/bin/true\n[X]\n" + std::string(3 << 20, 'k') + "[de]=v\n", true,
         "/usr/bin/true"},
        {"a long bad key", head + "Exec=/usr/bin/true\n[X]\n" + std::string(3 << 20, 'k') + "]=v\n", false, ""},
        {"a long line without =", head + "Exec=/usr/bin/true\n" + std::string(3 << 20, 'k') + "\n", false, ""},
        {"a long group name", head + "Exec=/usr/bin/true\n[" + std::string(3 << 20, 'g') + "]  \nA=b\n", true,
         "/usr/bin/true"},
        {"a long group name with text after it",
         head + "Exec=/usr/bin/true\n[" + std::string(3 << 20, 'g') + "] x\nA=b\n", false, ""},
        {"a group with long blanks after it",
         "[Desktop Entry]" + std::string(3 << 20, ' ') + "\nType=Application\nExec=/usr/bin/true\n", true,
         "/usr/bin/true"},
        {"a long encoding",
         "[Desktop Entry]\nEncoding=UTF-8" + std::string(3 << 20, ' ') + "\n" + head.substr(16) +
             "Exec=/usr/bin/true\n",
         false, ""},
        {"long blanks before a key", head + std::string(3 << 20, ' ') + "Exec=/usr/bin/true\n", true, "/usr/bin/true"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Each case gets its own file, so GLib reads exactly the bytes that readDesktopEntry read.
        const std::string path = tree.write("entry" + std::to_string(i) + ".desktop", c.text);
        const auto entry = readDesktopEntry(path);
        // An entry loads only when it parses and loadsAsApplication accepts it. A failed read
        // counts as not loading.
        const bool loads = entry && loadsAsApplication(*entry);
        EXPECT_EQ(loads, c.loads) << c.name;
        const GLibReading glib = readWithGLib(path);
        // The same expectation is checked against the GLib installed here, so a GLib that answers
        // differently fails this line rather than passing unseen.
        EXPECT_EQ(glib.loads, c.loads) << c.name << " (GLib)";
        // Exec is compared only when both sides load, because a refused entry has no command line
        // to compare.
        if (loads && glib.loads) {
            EXPECT_EQ(entry->value("Exec").value_or(""), c.exec) << c.name;
            EXPECT_EQ(glib.commandLine, c.exec) << c.name << " (GLib)";
        }
    }
}

// Lines far past a mebibyte, as a hostile entry writes them. GLib reads every line whole,
// so the program it starts and whether it hides the entry are what count; each case was
// read with GLib 2.74, and the test also asks the GLib on this machine.
TEST(DesktopEntry, LongLinesAreReadWholeAsGLibReadsThem) {
    TempTree tree;
    const std::string head = "[Desktop Entry]\nType=Application\n";
    // Just past a mebibyte, where a line used to be cut short.
    const std::string words((1 << 20) + 1024, 'a');
    const std::string blanks((1 << 20) + 1024, ' ');
    struct Case {
        std::string name;
        std::string text;
        bool hidden;
        std::string exec;  // Exec= as read
    };
    // The rows cover several rules: a later Exec= overrides a long one, Hidden=true followed by a
    // mebibyte of blanks still hides, a long comment or padding line does not hide the keys after
    // it, and a long "false" overrides an earlier true.
    const std::vector<Case> cases = {
        {"a long Exec= line", head + "Exec=/usr/bin/true " + words + "\n", false, "/usr/bin/true " + words},
        {"a long quoted word", head + "Exec=\"/usr/bin/true\" \"" + words + "\"\n", false,
         "\"/usr/bin/true\" \"" + words + "\""},
        {"a long Exec= line without a line end", head + "Exec=/usr/bin/true " + words, false, "/usr/bin/true " + words},
        {"a long Exec= line written over", head + "Exec=/usr/bin/true " + words + "\nExec=/usr/bin/env\n", false,
         "/usr/bin/env"},
        {"Hidden=true padded with blanks", head + "Exec=/usr/bin/true\nHidden=true" + blanks + "\n", true,
         "/usr/bin/true"},
        {"Hidden=true after a long line", head + "X-Pad=" + words + "\nExec=/usr/bin/true\nHidden=true\n", true,
         "/usr/bin/true"},
        {"Hidden=true after long blanks", head + "Exec=/usr/bin/true\n" + blanks + "Hidden=true\n", true,
         "/usr/bin/true"},
        {"Hidden=true after a long comment", head + "#" + words + "\nExec=/usr/bin/true\nHidden=true\n", true,
         "/usr/bin/true"},
        {"Hidden=true undone by a long false", head + "Exec=/usr/bin/true\nHidden=true\nHidden=false" + blanks + "\n",
         false, "/usr/bin/true"},
        {"a long Name=", head + "Name=" + words + "\nExec=/usr/bin/true\nHidden=true\n", true, "/usr/bin/true"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string path = tree.write("entry" + std::to_string(i) + ".desktop", c.text);
        const auto entry = readDesktopEntry(path);
        ASSERT_TRUE(entry) << c.name;
        // Every row is expected to be read to its end, so readWhole must stay true despite the
        // long lines.
        EXPECT_TRUE(entry->readWhole) << c.name;
        EXPECT_TRUE(loadsAsApplication(*entry)) << c.name;
        // isSwitchedOff must match GLib's hidden flag in every row, including a true padded with a
        // mebibyte of blanks.
        EXPECT_EQ(isSwitchedOff(*entry), c.hidden) << c.name;
        EXPECT_TRUE(entry->value("Exec") == c.exec) << c.name;  // no mebibyte texts in the log
        // execProgram takes the first word of Exec. Only the "written over" row ends in
        // /usr/bin/env, so the expected program is chosen by the exec prefix.
        const auto program = execProgram(entry->value("Exec").value_or(""));
        EXPECT_EQ(program, c.exec.starts_with("/usr/bin/env") ? "/usr/bin/env" : "/usr/bin/true") << c.name;
        const GLibReading glib = readWithGLib(path);
        EXPECT_TRUE(glib.loads) << c.name << " (GLib)";
        EXPECT_EQ(glib.hidden, c.hidden) << c.name << " (GLib)";
        EXPECT_TRUE(glib.commandLine == c.exec) << c.name << " (GLib)";
    }
    // A value of any length is kept whole.
    const auto entry = parseDesktopEntry(head + "Name=" + words + "\nExec=/usr/bin/true\n");
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->value("Name") == words);
}

TEST(DesktopEntry, TheFirstWordAsGLibSplitsTheLine) {
    // shellFirstWord splits by shell rules. Single quotes keep text literally. Inside double
    // quotes a backslash escapes only some characters, so \" becomes a quote but \x stays \x.
    // Outside quotes a backslash escapes the next character. # starts a comment only at the start
    // of a word and runs to the line end. Field codes such as %f are kept. An unclosed quote, a
    // trailing backslash or no word gives nullopt.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/usr/bin/true %U", "/usr/bin/true"},
        {"  'my prog' x", "my prog"},
        {"\"a \\\"b\\\" \\x\" y", "a \"b\" \\x"},
        {"a\\ b c", "a b"},
        {"#comment\nprog", "prog"},
        {"a#b", "a#b"},
        {"\t#b", "#b"},
        {"%f", "%f"},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"#only", std::nullopt},
        {"'open", std::nullopt},
        {"\"open", std::nullopt},
        {"ends\\", std::nullopt},
    };
    for (const auto& [exec, word] : cases) EXPECT_EQ(shellFirstWord(exec), word) << exec;
}

TEST(DesktopEntry, ExecWordsFollowTheQuotingAndDropFieldCodes) {
    struct Case {
        const char* exec;
        std::vector<std::string> words;
    };
    // Field codes are dropped as whole words and %% becomes %. Quotes and backslashes follow the
    // shell: "\\$" inside double quotes becomes "$", and "it\\'s" outside quotes keeps the
    // apostrophe. An empty line gives no words.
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
    // With field codes removed, "%U" leaves no word, so there is no program. In "%U /usr/bin/true"
    // the first remaining word is the program.
    EXPECT_FALSE(execProgram("%U"));
    EXPECT_EQ(execProgram("%U /usr/bin/true"), "/usr/bin/true");
}

// Only the first words are split, and whether more follow is told: blanks and field codes
// after the last word kept are no more words.
TEST(DesktopEntry, TheFirstExecWordsAndWhetherMoreFollow) {
    struct Case {
        const char* exec;
        std::size_t limit;
        std::vector<std::string> words;
        bool cut;
    };
    // cut is true when a word follows the last one kept. Trailing blanks and field codes are not
    // words, so "a b   \t" with limit 2 is not cut. With limit 0, "prog" is cut but "" is not. In
    // "%U prog %f x" with limit 1, %U is dropped, prog is kept, and x after the dropped %f makes
    // it cut.
    const Case cases[] = {
        {"a 'b c' d", 2, {"a", "b c"}, true},
        {"a 'b c' d", 3, {"a", "b c", "d"}, false},
        {"a b   \t", 2, {"a", "b"}, false},
        {"a \"b\"\"c\" d", 2, {"a", "bc"}, true},
        {"%U prog %f x", 1, {"prog"}, true},
        {"prog", 0, {}, true},
        {"", 0, {}, false},
    };
    for (const auto& c : cases) {
        const auto split = firstExecWords(c.exec, c.limit);
        EXPECT_EQ(split.words, c.words) << c.exec << " " << c.limit;
        EXPECT_EQ(split.cut, c.cut) << c.exec << " " << c.limit;
    }
    // Millions of words: the first ones, as the whole line splits.
    std::string many = "/usr/bin/true";
    // One million " w" pairs make a line of 2,000,013 characters.
    for (int i = 0; i < 1'000'000; ++i) many += " w";
    // Only three words are asked for. The answer equals the first three words of the whole line,
    // and cut reports that more follow.
    const auto split = firstExecWords(many, 3);
    EXPECT_EQ(split.words, (std::vector<std::string>{"/usr/bin/true", "w", "w"}));
    EXPECT_TRUE(split.cut);
    // The shell's split keeps one word of them, and still fails a line that ends open.
    EXPECT_EQ(shellFirstWord(many), "/usr/bin/true");
    // The unclosed quote sits at the very end, yet the first word is refused. The whole line is
    // checked, not only up to the first word.
    EXPECT_FALSE(shellFirstWord(many + " 'open"));
}

TEST(DesktopEntry, IdsThatCouldLeaveAFolderAreNeverFileNames) {
    // Refused ids include the empty string, "." and "..", any with a slash, and one holding a NUL.
    // The explicit length 3 keeps the NUL inside the string.
    for (const std::string& id : std::vector<std::string>{"", ".", "..", "a/b", "/etc", std::string("a\0b", 3)})
        EXPECT_FALSE(isSafeFileName(id)) << id;
    // "..hidden" and "a..b" pass, so only ids exactly "." or ".." are refused for their dots.
    for (std::string id : {"org.gnome.Calculator", "..hidden", "vim", "a..b"}) EXPECT_TRUE(isSafeFileName(id)) << id;
    // A semicolon makes the name fail. Letters, digits, dots, underscores and hyphens, as in
    // "org.x.Y_2-beta", pass.
    EXPECT_FALSE(DesktopApps::isPackageName("org.x.Y;rm"));
    EXPECT_TRUE(DesktopApps::isPackageName("org.x.Y_2-beta"));
}

TEST(DesktopEntry, BareProgramNamesAreFoundOnPathNotInTheWorkingFolder) {
    FakeDesktop desktop;
    // A bare name is searched for in a folder list that, going by the expected answer, includes
    // desktop.tree/bin. A name with a slash is returned as given, even when relative. A bare name
    // found nowhere gives nothing.
    EXPECT_EQ(resolveProgram("flatpak"), desktop.tree / "bin/flatpak");
    EXPECT_EQ(resolveProgram("./relative/tool"), "./relative/tool");
    EXPECT_FALSE(resolveProgram("no-such-program-anywhere"));
}

TEST(DesktopApps, TheFirstEntryOfAnIdWinsAndSubfoldersJoinTheId) {
    FakeDesktop desktop;
    // The same id appears in the user and system folders. Going by the expectations below, the
    // user folder is read first and its copy wins.
    desktop.entry(desktop.userEntries(), "editor.desktop", "Name=Mine\nExec=editor\n");
    desktop.entry(desktop.systemEntries(), "editor.desktop", "Name=System\nExec=editor\n");
    desktop.entry(desktop.userEntries(), "gone.desktop", "Hidden=true\n");
    desktop.entry(desktop.systemEntries(), "gone.desktop", "Name=Gone\nExec=gone\n");
    // An entry in a subfolder gets an id of the subfolder name, a hyphen and the file stem:
    // kde4/tool.desktop becomes "kde4-tool".
    desktop.entry(desktop.systemEntries() + "/kde4", "tool.desktop", "Name=Tool\nExec=/opt/tool %u\n");
    // With no Name key, the name falls back to the id, "nameless".
    desktop.entry(desktop.systemEntries(), "nameless.desktop", "Exec=x\n");
    // An entry in the user Flatpak folder takes its flatpakId from the file stem and has
    // flatpakUser set.
    desktop.entry(desktop.userFlatpakEntries(), "org.example.Draw.desktop",
                  "Name=Draw\nExec=/usr/bin/flatpak run org.example.Draw\n");
    // A snap entry takes its snapName from the part of the stem before the underscore: "chat_chat"
    // gives "chat".
    desktop.entry(desktop.snapEntries(), "chat_chat.desktop", "Name=Chat\nExec=/snap/bin/chat\n");

    const auto home = desktop.home();
    const auto entries = DesktopApps::entries(DesktopApps::applicationFolders(home), home);
    std::map<std::string, DesktopApp> byId;
    for (const auto& entry : entries) byId[entry.id] = entry;
    // Six ids are expected: editor, gone, kde4-tool, nameless, org.example.Draw and chat_chat. The
    // two copies of editor and of gone each collapse to one.
    ASSERT_EQ(byId.size(), 6u);
    EXPECT_EQ(byId["editor"].name, "Mine");
    EXPECT_FALSE(byId["gone"].visible);  // the user's Hidden copy stands for the id
    EXPECT_EQ(byId["kde4-tool"].program, "/opt/tool");
    EXPECT_EQ(byId["nameless"].name, "nameless");
    EXPECT_EQ(byId["org.example.Draw"].flatpakId, "org.example.Draw");
    EXPECT_TRUE(byId["org.example.Draw"].flatpakUser);
    EXPECT_EQ(byId["chat_chat"].snapName, "chat");
}

// A menu lists an entry only when GLib takes it: not when another group comes first, nor
// when it declares an encoding other than UTF-8 (the file is then unreadable to GLib).
TEST(DesktopApps, EntriesNoMenuShowsAreNotListedAsApps) {
    using namespace std::string_literals;
    FakeDesktop desktop;
    // Only the user application folder under home is scanned. The entries() call below is given
    // just that folder.
    desktop.tree.write("home/.local/share/applications/shown.desktop",
                       "[Desktop Entry]\nType=Application\nName=Shown\nExec=shown\n");
    desktop.tree.write("home/.local/share/applications/second.desktop",
                       "[Other]\nA=b\n[Desktop Entry]\nType=Application\nName=Second\nExec=second\n");
    desktop.tree.write("home/.local/share/applications/legacy.desktop",
                       "[Desktop Entry]\nEncoding=Legacy-Mixed\nType=Application\nName=Legacy\nExec=legacy\n");
    desktop.tree.write("home/.local/share/applications/nul.desktop",
                       "[Desktop Entry]\nType=Application\n\0junk\nName=Nul\nExec=nul\n"s);
    const auto home = desktop.home();
    std::map<std::string, bool> visible;
    for (const auto& entry : DesktopApps::entries({home + "/.local/share/applications"}, home))
        visible[entry.id] = entry.visible;
    // The legacy entry gets no record at all, while "second" is listed but not visible. The nul
    // entry stays visible because a line starting with NUL reads as a comment.
    EXPECT_EQ(visible, (std::map<std::string, bool>{{"nul", true}, {"second", false}, {"shown", true}}));
}

}  // namespace korvane::test
