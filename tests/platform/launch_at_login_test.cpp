/*
 * Checks AutostartLaunchAtLogin, which turns start at login on by writing a desktop entry into the
 * autostart folder of the config home, and off by deleting that entry. Switching on also installs
 * an icon under the data home. XdgVariable pins XDG_CONFIG_HOME and XDG_DATA_HOME for each test
 * and restores them afterwards. install lays out the korvane and korvane-desktop scripts, and
 * set(true) demands both. The tests cover the entry's text and repeat calls, how isEnabled reads
 * the entry's keys, refusal when nothing runnable would start, throwing when the folder can't be
 * written, and Exec quoting.
 */
#include "platform/launch_at_login.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "support/process.h"
#include "support/temp_tree.h"

namespace korvane::test {

namespace {

// Points an XDG variable elsewhere (or nowhere) for one test, so nothing lands in the
// real user's folders.
class XdgVariable {
public:
    XdgVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        if (value.empty())
            ::unsetenv(name);
        else
            ::setenv(name, value.c_str(), 1);
    }
    ~XdgVariable() {
        if (saved_)
            ::setenv(name_, saved_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Kept as a pointer to the caller's text; every caller here passes a string literal, which
    // outlives the object.
    const char* name_;
    std::optional<std::string> saved_;
};

}  // namespace

// Korvane's two programs in `folder` of `tree`, as an installation lays them out.
std::string install(TempTree& tree, const std::string& folder) {
    // Both programs are shell scripts that exit with 0 and are marked executable, since the
    // refusal test shows that set(true) checks both. The returned path is the korvane one, which
    // is what AutostartLaunchAtLogin is handed.
    for (const char* name : {"korvane", "korvane-desktop"}) {
        tree.write(folder + "/" + name, "#!/bin/sh\nexit 0\n");
        tree.chmod(folder + "/" + name, 0755);
    }
    return tree / (folder + "/korvane");
}

TEST(LaunchAtLogin, AutostartEntryIsWrittenAndRemoved) {
    TempTree home;
    TempTree programs;
    // With both variables unset, the entry goes under home/.config and the icon under
    // home/.local/share.
    XdgVariable config("XDG_CONFIG_HOME", "");
    XdgVariable data("XDG_DATA_HOME", "");
    const std::string program = install(programs, "Korvane Apps");
    AutostartLaunchAtLogin login(home.path(), program);
    EXPECT_EQ(login.entryPath(), home / ".config/autostart/korvane.desktop");
    EXPECT_FALSE(login.isEnabled());
    EXPECT_FALSE(login.needsApproval());

    login.set(true);
    EXPECT_TRUE(login.isEnabled());
    EXPECT_FALSE(login.needsApproval());
    const std::string entry = readFile(login.entryPath());
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u) << entry;
    EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nExec=\"" + program + "\"\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=korvane\n"), std::string::npos) << entry;
    EXPECT_TRUE(exists(home / ".local/share/icons/hicolor/scalable/apps/korvane.svg"));
    // A second switch-on gives a byte-identical entry. Listing the folder shows only
    // korvane.desktop, so no temporary or second file is left beside it.
    login.set(true);  // switching on twice leaves one whole entry
    EXPECT_EQ(readFile(login.entryPath()), entry);
    EXPECT_EQ(run({"ls", "-A", home / ".config/autostart"}).output, "korvane.desktop\n");

    login.set(false);
    EXPECT_FALSE(login.isEnabled());
    EXPECT_FALSE(exists(login.entryPath()));
    // Switching off an entry that is already gone must not throw.
    login.set(false);  // already off: nothing to do, no error

    // A desktop's settings switch an entry off by hiding it.
    home.write(".config/autostart/korvane.desktop", "[Desktop Entry]\nType=Application\nExec=korvane\nHidden=true\n");
    EXPECT_FALSE(login.isEnabled());
    home.write(".config/autostart/korvane.desktop",
               "[Desktop Entry]\nExec=korvane\nHidden=false\n[Other]\nHidden=true\n");
    EXPECT_TRUE(login.isEnabled());
    // Read as GLib reads it, as the desktop then starts it or not.
    const std::pair<const char*, bool> cases[] = {
        {"[Desktop Entry]\nExec=korvane\nHidden=true\nHidden=false\n", true},
        {"[Desktop Entry]\nExec=korvane\nHidden=false\n[Other]\nA=b\n[Desktop Entry]\nHidden=true\n", false},
        {"[Desktop Entry]\nExec=korvane\n  Hidden = 1\n", false},
        {"[Desktop Entry]\nExec=korvane\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nExec=korvane\nX-GNOME-Autostart-enabled=true\n", true},
        {"[Desktop Entry]\nExec=korvane\nnot a key\n", false},
    };
    // The last Hidden in the group wins, and a group that comes back later still counts. "Hidden =
    // 1" with spaces reads as true. X-GNOME-Autostart-enabled=false turns the entry off. A line
    // that is not a key makes the file unreadable, which counts as off.
    for (const auto& [text, enabled] : cases) {
        home.write(".config/autostart/korvane.desktop", text);
        EXPECT_EQ(login.isEnabled(), enabled) << text;
    }
}

TEST(LaunchAtLogin, FollowsXdgConfigHomeAndThrowsWhenItCannotWrite) {
    TempTree tree;
    XdgVariable moved("XDG_CONFIG_HOME", tree / "elsewhere");
    XdgVariable data("XDG_DATA_HOME", "");
    const std::string program = install(tree, "bin");
    AutostartLaunchAtLogin login(tree / "home", program);
    login.set(true);
    EXPECT_TRUE(exists(tree / "elsewhere/autostart/korvane.desktop"));
    EXPECT_NE(readFile(login.entryPath()).find("Exec=" + program), std::string::npos);

    // A plain file named blocked stands where the config home should be, so the autostart folder
    // can't be made. set(true) throws runtime_error and leaves nothing enabled.
    tree.write("blocked", "a file where the folder should be");
    XdgVariable blocked("XDG_CONFIG_HOME", tree / "blocked");
    AutostartLaunchAtLogin refused(tree / "home", program);
    EXPECT_THROW(refused.set(true), std::runtime_error);
    EXPECT_FALSE(refused.isEnabled());
}

// An entry is written only when what it starts is there: the program, and the tray app
// beside it that the program becomes.
TEST(LaunchAtLogin, RefusesAnEntryThatWouldStartNothing) {
    TempTree tree;
    XdgVariable config("XDG_CONFIG_HOME", "");
    XdgVariable data("XDG_DATA_HOME", "");
    const std::string home = tree.mkdir("home");
    tree.write("alone/korvane", "#!/bin/sh\nexit 0\n");
    tree.chmod("alone/korvane", 0755);
    tree.write("unrunnable/korvane", "#!/bin/sh\nexit 0\n");
    tree.chmod("unrunnable/korvane", 0755);
    tree.write("unrunnable/korvane-desktop", "not a program");
    tree.chmod("unrunnable/korvane-desktop", 0644);
    // Folders pass an execute-permission check, yet start nothing.
    tree.write("folder/korvane", "#!/bin/sh\nexit 0\n");
    tree.chmod("folder/korvane", 0755);
    tree.mkdir("folder/korvane-desktop");
    tree.chmod("folder/korvane-desktop", 0755);
    tree.write("linked/korvane", "#!/bin/sh\nexit 0\n");
    tree.chmod("linked/korvane", 0755);
    tree.symlink(tree / "folder/korvane-desktop", "linked/korvane-desktop");
    tree.mkdir("itself a folder/korvane");
    tree.chmod("itself a folder/korvane", 0755);
    // A korvane-desktop that is missing, not executable, a folder or a link to a folder all give
    // the "no korvane-desktop beside" sentence. A missing korvane, or one that is a folder, gives
    // "no program at".
    const std::pair<std::string, std::string> cases[] = {
        {tree / "alone/korvane",
         "There is no korvane-desktop beside " + (tree / "alone/korvane") + ", so nothing would start at login."},
        {tree / "unrunnable/korvane",
         "There is no korvane-desktop beside " + (tree / "unrunnable/korvane") + ", so nothing would start at login."},
        {tree / "folder/korvane",
         "There is no korvane-desktop beside " + (tree / "folder/korvane") + ", so nothing would start at login."},
        {tree / "linked/korvane",
         "There is no korvane-desktop beside " + (tree / "linked/korvane") + ", so nothing would start at login."},
        {tree / "missing/korvane", "There is no program at " + (tree / "missing/korvane") + " to start at login."},
        {tree / "itself a folder/korvane",
         "There is no program at " + (tree / "itself a folder/korvane") + " to start at login."},
    };
    for (const auto& [program, sentence] : cases) {
        AutostartLaunchAtLogin login(home, program);
        try {
            login.set(true);
            ADD_FAILURE() << program << " was accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), sentence);
        }
        EXPECT_FALSE(login.isEnabled()) << program;
        EXPECT_FALSE(exists(login.entryPath())) << program;
        // Neither the entry nor the icons folder exists after a refusal, so the checks run before
        // any file is written.
        EXPECT_FALSE(exists(home + "/.local/share/icons")) << program;
    }
}

TEST(LaunchAtLogin, ExecWordQuoting) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/usr/bin/korvane", "/usr/bin/korvane"},
        {"/opt/My Apps/korvane", "\"/opt/My Apps/korvane\""},
        {"/opt/$HOME/k`x`", "\"/opt/\\\\$HOME/k\\\\`x\\\\`\""},
        {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
        {"/opt/100%/korvane", "/opt/100%%/korvane"},
    };
    // A plain path stays as it is, and a space brings double quotes. Inside the quotes, $,
    // backtick and backslash are escaped twice over: /opt/back\slash is written as four
    // backslashes in the file. A percent sign is doubled even without quotes, so 100% becomes
    // 100%%.
    for (const auto& [program, word] : cases) EXPECT_EQ(AutostartLaunchAtLogin::execWord(program), word) << program;
}

}  // namespace korvane::test
