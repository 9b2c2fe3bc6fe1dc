#include "platform/launch_at_login.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "support/process.h"
#include "support/temp_tree.h"

namespace korvane::test {

namespace {

// Points XDG_CONFIG_HOME elsewhere (or nowhere) for one test.
class ConfigHome {
public:
    explicit ConfigHome(const std::string& value) {
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_ = old;
        if (value.empty())
            ::unsetenv("XDG_CONFIG_HOME");
        else
            ::setenv("XDG_CONFIG_HOME", value.c_str(), 1);
    }
    ~ConfigHome() {
        if (saved_)
            ::setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }

private:
    std::optional<std::string> saved_;
};

}  // namespace

TEST(LaunchAtLogin, AutostartEntryIsWrittenAndRemoved) {
    TempTree home;
    ConfigHome unset("");
    AutostartLaunchAtLogin login(home.path(), "/opt/Korvane Apps/korvane");
    EXPECT_EQ(login.entryPath(), home / ".config/autostart/korvane.desktop");
    EXPECT_FALSE(login.isEnabled());
    EXPECT_FALSE(login.needsApproval());

    login.set(true);
    EXPECT_TRUE(login.isEnabled());
    EXPECT_FALSE(login.needsApproval());
    const std::string entry = readFile(login.entryPath());
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u) << entry;
    EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nExec=\"/opt/Korvane Apps/korvane\"\n"), std::string::npos) << entry;
    login.set(true);  // switching on twice leaves one whole entry
    EXPECT_EQ(readFile(login.entryPath()), entry);
    EXPECT_EQ(run({"ls", "-A", home / ".config/autostart"}).output, "korvane.desktop\n");

    login.set(false);
    EXPECT_FALSE(login.isEnabled());
    EXPECT_FALSE(exists(login.entryPath()));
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
    for (const auto& [text, enabled] : cases) {
        home.write(".config/autostart/korvane.desktop", text);
        EXPECT_EQ(login.isEnabled(), enabled) << text;
    }
}

TEST(LaunchAtLogin, FollowsXdgConfigHomeAndThrowsWhenItCannotWrite) {
    TempTree tree;
    ConfigHome moved(tree / "elsewhere");
    AutostartLaunchAtLogin login(tree / "home");
    login.set(true);
    EXPECT_TRUE(exists(tree / "elsewhere/autostart/korvane.desktop"));
    EXPECT_NE(readFile(login.entryPath()).find("Exec=" + AutostartLaunchAtLogin::runningExecutable()),
              std::string::npos);

    tree.write("blocked", "a file where the folder should be");
    ConfigHome blocked(tree / "blocked");
    AutostartLaunchAtLogin refused(tree / "home");
    EXPECT_THROW(refused.set(true), std::runtime_error);
    EXPECT_FALSE(refused.isEnabled());
}

TEST(LaunchAtLogin, ExecWordQuoting) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/usr/bin/korvane", "/usr/bin/korvane"},
        {"/opt/My Apps/korvane", "\"/opt/My Apps/korvane\""},
        {"/opt/$HOME/k`x`", "\"/opt/\\\\$HOME/k\\\\`x\\\\`\""},
        {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
        {"/opt/100%/korvane", "/opt/100%%/korvane"},
    };
    for (const auto& [program, word] : cases) EXPECT_EQ(AutostartLaunchAtLogin::execWord(program), word) << program;
}

}  // namespace korvane::test
