#include "apps/startup_items.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "apps/launch_control.h"
#include "apps/security_check.h"
#include "apps/unit_cost.h"
#include "fake_desktop.h"
#include "platform/desktop_entry.h"
#include "platform/xdg.h"
#include "support/process.h"

namespace korvane {

// Lets gtest print a finding in a failed check as its severity and message, for example "warning:
// Program isn't from a package".
void PrintTo(const SecurityFinding& finding, std::ostream* out) {
    *out << (finding.severity == SecurityFinding::Severity::warning ? "warning: " : "info: ") << finding.message;
}

}  // namespace korvane

namespace korvane::test {

namespace {

// A temporary tree reached through a descriptor this process holds open
// ("/proc/self/fd/N/..."): test trees live in /var/tmp, itself a shared folder, and the
// checks read a program's path as written, so this path lies outside every shared folder.
class TreeOutsideSharedFolders {
public:
    // The directory is opened before any path is built. O_CLOEXEC keeps the descriptor out of the
    // tools the tests start, and a /proc/self/fd path built from it names this tree only inside
    // this process.
    TreeOutsideSharedFolders() : folder_(::open(tree_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (folder_ < 0) throw std::runtime_error("can't open " + tree_.path());
    }
    // The object owns the descriptor and closes it once; copying is deleted because two copies
    // would close the same number twice.
    ~TreeOutsideSharedFolders() { ::close(folder_); }
    TreeOutsideSharedFolders(const TreeOutsideSharedFolders&) = delete;
    TreeOutsideSharedFolders& operator=(const TreeOutsideSharedFolders&) = delete;

    // With folder_ at 7, "home/apps/tool" becomes "/proc/self/fd/7/home/apps/tool", a path that
    // reaches the file through the open directory.
    std::string operator/(std::string_view relative) const {
        return "/proc/self/fd/" + std::to_string(folder_) + "/" + std::string(relative);
    }
    // Returns the /proc path rather than the temp tree's own, so the programs handed to the checks
    // never sit under the shared temp folder.
    std::string write(std::string_view relative, std::string_view content) {
        tree_.write(relative, content);
        return *this / relative;
    }
    void chmod(std::string_view relative, unsigned mode) { tree_.chmod(relative, mode); }

private:
    TempTree tree_;
    int folder_;
};

// Builds a fixed set of sources. The user's autostart folder holds a plain entry, two hidden ones,
// a non-entry and an upper-case ".DESKTOP" name, and two user units sit beside it. An all-users
// autostart folder has one entry the user's tracker file hides. A system unit is enabled by a
// .wants link. systemctl reports sync as enabled and idle as disabled.
struct StartupFixture {
    FakeDesktop desktop;
    std::string home = desktop.home();
    std::vector<StartupItems::Folder> folders;

    StartupFixture() {
        auto& tree = desktop.tree;
        tree.write("home/.config/autostart/zeal.desktop", "[Desktop Entry]\nType=Application\nExec=zeal --hide %U\n");
        // zeal exists on the fake PATH so that its bare Exec name can be looked up.
        tree.write("bin/zeal", "#!/bin/sh\n");
        tree.chmod("bin/zeal", 0755);
        tree.write("home/.config/autostart/Backup.desktop", "[Desktop Entry]\nExec=/opt/backup/run\nHidden=true\n");
        tree.write("home/.config/autostart/tracker.desktop", "[Desktop Entry]\nHidden=true\n");  // hides the system one
        tree.write("home/.config/autostart/notes.txt", "not an entry");
        tree.write("home/.config/autostart/old.DESKTOP", "[Desktop Entry]\nExec=x\n");
        tree.write("home/.config/systemd/user/sync.service",
                   "[Unit]\nDescription=Sync\n[Service]\nExecStart=-/usr/bin/sync-daemon --quiet\n");
        tree.write("home/.config/systemd/user/idle.service", "[Service]\nType=oneshot\n");
        tree.mkdir("home/.config/systemd/user/default.target.wants");
        tree.write("etc/xdg/autostart/tracker.desktop", "[Desktop Entry]\nExec=tracker-miner\n");
        tree.write("etc/xdg/autostart/org.gnome.Settings.desktop",
                   "[Desktop Entry]\nExec=/usr/libexec/gsd\nX-GNOME-Autostart-enabled=false\n");
        tree.write("etc/systemd/system/web.service", "[Service]\nExecStart=/usr/sbin/webd\n");
        tree.write("etc/systemd/system/multi-user.target.wants/.keep", "");
        tree.symlink(tree / "etc/systemd/system/web.service", "etc/systemd/system/multi-user.target.wants/web.service");
        desktop.answer("systemctl", "list-unit-files", "sync.service enabled enabled\nidle.service disabled enabled\n");
        // Index 2 is the all-users autostart folder and index 3 the system units, as the labels
        // below show; both are moved into the tree, so nothing under the real /etc is read.
        folders = StartupItems::defaultFolders(home);
        folders[2].path = tree / "etc/xdg/autostart";
        folders[3].path = tree / "etc/systemd/system";
    }
};

}  // namespace

// Items come folder by folder, and within a folder by label in byte order, so "Backup" sorts
// before "tracker". notes.txt and old.DESKTOP are not read as entries. The all-users tracker entry
// is absent because the user's file of the same name hides it.
TEST(StartupItems, ReadsAutostartEntriesAndUnitsFolderByFolder) {
    StartupFixture fixture;
    ::unlink((fixture.desktop.tree / "bin/systemctl").c_str());  // system units fall back to their .wants links
    fixture.desktop.answer("systemctl", "list-unit-files", "");
    const auto items = StartupItems::items(fixture.folders);
    std::vector<std::string> labels;
    for (const auto& item : items) labels.push_back(item.scope + ":" + item.label);
    EXPECT_EQ(labels,
              (std::vector<std::string>{"You:Backup", "You:tracker", "You:zeal", "You:idle.service", "You:sync.service",
                                        "All users:org.gnome.Settings", "System:web.service"}));
    // A hidden entry still reports its program.
    EXPECT_EQ(items[0].program, "/opt/backup/run");
    // The user's tracker file has no Exec line, so there is no program to show.
    EXPECT_FALSE(items[1].program);
    EXPECT_EQ(items[2].program, "zeal");  // as written; the check looks it up
    EXPECT_TRUE(items[2].runsAtLoad);
    // The leading "-" of ExecStart and the arguments are dropped, leaving only the program path.
    EXPECT_EQ(items[4].program, "/usr/bin/sync-daemon");
    EXPECT_FALSE(items[3].program);
    EXPECT_EQ(items[6].kind, StartupKind::systemUnit);
    EXPECT_TRUE(items[6].runsAtLoad);  // linked from multi-user.target.wants
}

// The fixture's answer marks sync on and idle off, and each scope's list is asked for exactly
// once, however many units it holds.
TEST(StartupItems, UnitEnablementComesFromSystemctlOnce) {
    StartupFixture fixture;
    const auto items = StartupItems::items(fixture.folders);
    std::map<std::string, bool> atLoad;
    for (const auto& item : items) atLoad[item.label] = item.runsAtLoad;
    EXPECT_TRUE(atLoad["sync.service"]);
    EXPECT_FALSE(atLoad["idle.service"]);
    // Each log line is the tool's name and its arguments joined by spaces, so these prefixes tell
    // the user scope's call from the system scope's.
    EXPECT_EQ(fixture.desktop.callsStartingWith("systemctl --user list-unit-files"), 1);
    EXPECT_EQ(fixture.desktop.callsStartingWith("systemctl list-unit-files"), 1);
}

// Labels are the file names of the user's own items that are off. Two are off through Hidden=true
// and idle.service through systemctl's "disabled"; all-users and system items are never included.
TEST(LaunchControl, DisabledLabelsOfTheUsersOwnItems) {
    StartupFixture fixture;
    EXPECT_EQ(LaunchControl::disabledLabels(fixture.home),
              (std::set<std::string>{"Backup.desktop", "idle.service", "tracker.desktop"}));
}

// Switching off appends Hidden=true after the group's last line, and switching on removes it,
// leaving the file byte for byte as it was.
TEST(LaunchControl, AutostartEntriesSwitchByTheirHiddenKey) {
    StartupFixture fixture;
    const auto items = StartupItems::items(fixture.folders);
    const std::string zealPath = fixture.home + "/.config/autostart/zeal.desktop";
    StartupItem zeal = items[2];
    ASSERT_EQ(zeal.url, zealPath);
    const std::string systemAutostart = fixture.desktop.tree / "etc/xdg/autostart";
    EXPECT_EQ(LaunchControl::setEnabled(zeal, false, fixture.home, systemAutostart), std::nullopt);
    EXPECT_EQ(readFile(zealPath), "[Desktop Entry]\nType=Application\nExec=zeal --hide %U\nHidden=true\n");
    EXPECT_TRUE(LaunchControl::disabledLabels(fixture.home).contains("zeal.desktop"));
    EXPECT_EQ(LaunchControl::setEnabled(zeal, true, fixture.home, systemAutostart), std::nullopt);
    EXPECT_EQ(readFile(zealPath), "[Desktop Entry]\nType=Application\nExec=zeal --hide %U\n");
    // A file that only hid the entry of all users goes, so that entry applies again.
    StartupItem tracker = items[1];
    EXPECT_EQ(LaunchControl::setEnabled(tracker, true, fixture.home, systemAutostart), std::nullopt);
    EXPECT_FALSE(exists(tracker.url));
    EXPECT_EQ(readFile(systemAutostart + "/tracker.desktop"), "[Desktop Entry]\nExec=tracker-miner\n");
    // Items of all users are never written.
    StartupItem gnome = items[5];
    EXPECT_EQ(LaunchControl::setEnabled(gnome, true, fixture.home, systemAutostart),
              "All users: only changeable with an admin password");
    EXPECT_NE(readFile(gnome.url).find("X-GNOME-Autostart-enabled=false"), std::string::npos);
}

// Both user entries are links, one into the all-users folder and one to a packaged entry
// elsewhere. Switching must leave a regular file in the user's folder and never write through the
// link.
TEST(LaunchControl, AnEntryLinkedToASystemFileIsSwitchedByTheUsersOwnCopy) {
    FakeDesktop desktop;
    auto& tree = desktop.tree;
    const std::string systemAutostart = tree / "etc/xdg/autostart";
    const std::string text = "[Desktop Entry]\nExec=/usr/bin/agent\nX-GNOME-Autostart-enabled=false\n";
    const std::string system = tree.write("etc/xdg/autostart/agent.desktop", text);
    const std::string packaged = tree.write("usr/share/applications/other.desktop", "[Desktop Entry]\nExec=/usr/bin/other\n");
    tree.chmod("etc/xdg/autostart/agent.desktop", 0644);
    tree.symlink(system, "home/.config/autostart/agent.desktop");
    tree.symlink(packaged, "home/.config/autostart/other.desktop");
    const std::string folder = desktop.home() + "/.config/autostart/";
    // Items are built member by member: url, label, program, at-login flag, scope, kind and
    // arguments.
    StartupItem agent{folder + "agent.desktop", "agent", "/usr/bin/agent", true, "You", StartupKind::autostart, {}};
    StartupItem other{folder + "other.desktop", "other", "/usr/bin/other", true, "You", StartupKind::autostart, {}};
    // agent starts off because its target carries X-GNOME-Autostart-enabled=false, and other
    // starts on.
    EXPECT_EQ(LaunchControl::disabledLabels(desktop.home()), (std::set<std::string>{"agent.desktop"}));
    EXPECT_EQ(LaunchControl::setEnabled(agent, true, desktop.home(), systemAutostart), std::nullopt);
    EXPECT_EQ(LaunchControl::setEnabled(other, false, desktop.home(), systemAutostart), std::nullopt);
    // The links became the user's own files; what they led to is as it was.
    EXPECT_EQ(readFile(system), text);
    EXPECT_EQ(readFile(packaged), "[Desktop Entry]\nExec=/usr/bin/other\n");
    for (const auto& name : {"agent.desktop", "other.desktop"}) {
        struct stat info {};
        ASSERT_EQ(::lstat((folder + name).c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode)) << name;
    }
    // Turning agent on drops that line from the user's copy, so the user's file shows the entry on
    // while the all-users file still has it off.
    EXPECT_EQ(readFile(folder + "agent.desktop"), "[Desktop Entry]\nExec=/usr/bin/agent\n");
    EXPECT_EQ(LaunchControl::disabledLabels(desktop.home()), (std::set<std::string>{"other.desktop"}));
}

// Here the whole autostart folder is a link into the all-users folder, so writing there would
// change the entry for every user. setEnabled refuses, and the listing shows that no temporary
// file was left behind.
TEST(LaunchControl, AnAutostartFolderLinkedToTheOneOfAllUsersIsNeverWritten) {
    FakeDesktop desktop;
    auto& tree = desktop.tree;
    const std::string systemAutostart = tree / "etc/xdg/autostart";
    const std::string text = "[Desktop Entry]\nExec=/usr/bin/agent\n";
    const std::string system = tree.write("etc/xdg/autostart/agent.desktop", text);
    tree.mkdir("home/.config");
    tree.symlink(systemAutostart, "home/.config/autostart");
    StartupItem agent{desktop.home() + "/.config/autostart/agent.desktop", "agent", "/usr/bin/agent", true, "You",
                      StartupKind::autostart, {}};
    EXPECT_EQ(LaunchControl::setEnabled(agent, false, desktop.home(), systemAutostart),
              "All users: only changeable with an admin password");
    EXPECT_EQ(readFile(system), text);
    EXPECT_EQ(run({"ls", "-A", systemAutostart}).output, "agent.desktop\n");
}

// systemctl calls lk.service "linked", which is not enabled. Items sort by label, so items[0] is
// lk.service and it counts as off.
TEST(LaunchControl, ALinkedUnitIsOff) {
    FakeDesktop desktop;
    auto& tree = desktop.tree;
    const std::string home = desktop.home();
    // What "systemctl --user link /opt/lk.service" leaves: a unit that can be enabled, but isn't.
    tree.write("opt/lk.service", "[Service]\nExecStart=/usr/bin/true\n[Install]\nWantedBy=default.target\n");
    tree.symlink(tree / "opt/lk.service", "home/.config/systemd/user/lk.service");
    tree.write("home/.config/systemd/user/sync.service", "[Service]\nExecStart=/usr/bin/true\n");
    desktop.answer("systemctl", "list-unit-files", "lk.service linked enabled\nsync.service enabled enabled\n");
    StartupItems::Folder folder{home + "/.config/systemd/user", "You", StartupKind::userUnit, {home + "/.config/systemd/user"}};
    const auto items = StartupItems::read({folder}, home).items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_FALSE(items[0].runsAtLoad);
    EXPECT_EQ(LaunchControl::disabledLabels(home), std::set<std::string>{"lk.service"});
}

// Turning on removes Hidden and X-GNOME-Autostart-enabled=false only inside [Desktop Entry]; the
// action group's Hidden=true belongs to another group and stays.
TEST(LaunchControl, SwitchedEntryKeepsEverythingElse) {
    EXPECT_EQ(LaunchControl::switchedEntry("[Desktop Entry]\nExec=a\nX-GNOME-Autostart-enabled=false\nHidden=false\n"
                                           "[Desktop Action x]\nHidden=true\n",
                                           true),
              "[Desktop Entry]\nExec=a\n[Desktop Action x]\nHidden=true\n");
    // Turning off places Hidden=true at the end of [Desktop Entry], before the next group header,
    // not at the end of the file.
    EXPECT_EQ(LaunchControl::switchedEntry("[Desktop Entry]\nExec=a\n[Desktop Action x]\nExec=b\n", false),
              "[Desktop Entry]\nExec=a\nHidden=true\n[Desktop Action x]\nExec=b\n");
    // Blanks where GLib allows them: the entry is switched on, as the desktop then reads it.
    EXPECT_EQ(LaunchControl::switchedEntry("\f[Desktop Entry]  \r\n\fExec=a\r\nHidden\f=\ftrue\r\n"
                                           "X-GNOME-Autostart-enabled = \ftrue\f\r\n",
                                           true),
              "\f[Desktop Entry]  \r\n\fExec=a\r\nX-GNOME-Autostart-enabled = \ftrue\f\r\n");
    // The case above removes "Hidden\f=\ftrue" and keeps "X-GNOME-Autostart-enabled = \ftrue\f",
    // blanks and CRLF line ends included, because it already reads as on. Parsing the result again
    // checks that a form such as "Hidden\f=true" really goes away.
    auto entry = parseDesktopEntry(LaunchControl::switchedEntry("\f[Desktop Entry]\nExec=a\nHidden\f=true\n", true));
    ASSERT_TRUE(entry);
    EXPECT_FALSE(entry->isTrue("Hidden"));
}

// Off stops the unit and then disables it, and on enables it and then starts it. The unit name
// always comes after "--", so no name can be read as an option.
TEST(LaunchControl, UserUnitsSwitchThroughSystemctl) {
    StartupFixture fixture;
    const auto items = StartupItems::items(fixture.folders);
    StartupItem sync = items[4];
    ASSERT_EQ(sync.label, "sync.service");
    const auto before = fixture.desktop.calls().size();
    EXPECT_EQ(LaunchControl::setEnabled(sync, false, fixture.home), std::nullopt);
    EXPECT_EQ(LaunchControl::setEnabled(sync, true, fixture.home), std::nullopt);
    auto calls = fixture.desktop.calls();
    // before counts the calls made while reading, so only the switch's own calls are compared.
    calls.erase(calls.begin(), calls.begin() + static_cast<long>(before));
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "systemctl --user stop -- sync.service", "systemctl --user disable -- sync.service",
                         "systemctl --user enable -- sync.service", "systemctl --user start -- sync.service"}));
    // A failing enable that exits with status 1 returns its printed text as the failure.
    fixture.desktop.answer("systemctl", "enable", "Failed to enable unit: Unit file sync.service does not exist.\n", 1);
    EXPECT_EQ(LaunchControl::setEnabled(sync, true, fixture.home),
              "Failed to enable unit: Unit file sync.service does not exist.\n");
    // The one start in the log is from the earlier successful switch, so the failed enable was not
    // followed by a start.
    EXPECT_EQ(fixture.desktop.callsStartingWith("systemctl --user start"), 1);  // no start after a failed enable
}

// Each case gives a label, a place, a program and the exact findings in order. The home and the
// programs sit under /proc/self/fd, so the temporary-folder rule fires only where a case means it
// to.
TEST(SecurityCheck, EveryRuleInItsLinuxForm) {
    TreeOutsideSharedFolders tree;
    FakeDesktop desktop;
    const auto home = tree / "home";
    const std::string signedTool = tree.write("home/apps/tool",
                                              "\x7f"
                                              "ELF");
    const std::string script = tree.write("home/apps/run.sh", "#!/bin/sh\n");
    const std::string hidden = tree.write("home/.hidden/agent",
                                          "\x7f"
                                          "ELF");
    const std::string localBin = tree.write("home/.local/bin/helper",
                                            "\x7f"
                                            "ELF");
    const std::string empty = tree.write("home/apps/empty", "");
    // Nothing is created at this /dev/shm path, so the tmp case expects both the shared-folder and
    // the missing-program warnings.
    const std::string shared = "/dev/shm/korvane-test-missing";
    // A pipe where the program should be: nobody ever writes to it.
    const std::string pipe = tree / "home/apps/pipe";
    EXPECT_EQ(::mkfifo(pipe.c_str(), 0755), 0);
    tree.write("bin/helper-tool", "#!/bin/sh\n");
    tree.chmod("bin/helper-tool", 0755);
    // The helper script goes first on PATH, so the bare name "helper-tool" is found and treated as
    // a script, while "no-such-tool-xyz" is found nowhere.
    desktop.environment.set("PATH", tree / "bin" + ":" + std::getenv("PATH"));
    // Gives true only for signedTool, no answer for paths ending in "unknown", and false for the
    // rest. The "unknown" case shows that no answer adds no package finding.
    SecurityCheck::PackageTest packaged = [&](const std::string& path) -> std::optional<bool> {
        if (path == signedTool) return true;
        if (path.ends_with("unknown")) return std::nullopt;
        return false;
    };
    using S = SecurityFinding::Severity;
    struct Case {
        std::string label;
        std::string url;
        std::optional<std::string> program;
        std::vector<SecurityFinding> findings;
    };
    const std::string mine = home + "/.config/autostart/x.desktop";
    // "org.gnome.Real" lives under /etc/xdg/autostart and gets no warning, while "org.gnome.Fake"
    // in the user's folder does. "org.gnomething" is not flagged, so matching its first nine
    // characters is not enough.
    const std::vector<Case> cases = {
        {"org.gnome.Fake", mine, signedTool, {{S::warning, "Named like a system item but isn't a system file"}}},
        {"org.gnome.Real", "/etc/xdg/autostart/x.desktop", signedTool, {}},
        {"org.gnomething", mine, signedTool, {}},
        {"systemd-fake",
         mine,
         std::nullopt,
         {{S::warning, "Named like a system item but isn't a system file"},
          {S::info, "No program listed (empty or leftover file; harmless)"}}},
        {"plain", mine, std::nullopt, {{S::info, "No program listed (empty or leftover file; harmless)"}}},
        {"tmp",
         mine,
         shared,
         {{S::warning, "Runs from a temporary or shared folder"},
          {S::warning, "Program is missing (possibly left behind by an uninstalled app)"}}},
        {"hidden",
         mine,
         hidden,
         {{S::warning, "Runs from a hidden folder"}, {S::warning, "Program isn't from a package"}}},
        {"local bin", mine, localBin, {{S::warning, "Program isn't from a package"}}},
        {"script", mine, script, {{S::info, "Script, not from a package (normal for scripts)"}}},
        {"empty", mine, empty, {{S::warning, "Program isn't from a package"}}},
        {"pipe", mine, pipe, {{S::warning, "Program isn't from a package"}}},
        {"bare name on PATH", mine, "helper-tool", {{S::info, "Script, not from a package (normal for scripts)"}}},
        {"bare name nowhere",
         mine,
         "no-such-tool-xyz",
         {{S::warning, "Program is missing (possibly left behind by an uninstalled app)"}}},
        {"unknown", mine, tree.write("home/apps/unknown", "x"), {}},
    };
    // arguments keeps its default, and each failure names the case's label.
    for (const auto& c : cases) {
        StartupItem item{c.url, c.label, c.program, true, "You", StartupKind::autostart};
        EXPECT_EQ(SecurityCheck::findings(item, packaged, home), c.findings) << c.label;
    }
}

// wrappedProgram names the program that env, a shell with -c, nice or ionice would run, taken only
// from the words. In these cases env skips its options, "--" and assignments, and a shell command
// is read up to its first simple command. Expansion, quoting or control flow gives no answer.
TEST(SecurityCheck, TheProgramAWrapperRunsIsFoundWithoutRunningIt) {
    FakeDesktop desktop;
    desktop.tree.write("bin/present-tool", "#!/bin/sh\n");
    // present-tool on the fake PATH shows that a bare name is returned as its full path.
    desktop.tree.chmod("bin/present-tool", 0755);
    using Words = std::vector<std::string>;
    struct Case {
        std::string program;
        Words arguments;
        std::optional<std::string> runs;
    };
    const std::string evil = "/tmp/evil";
    // "-iuHOME" is -i and -u HOME joined, and the following "-" also asks for an empty
    // environment. With -S, env splits a command line of its own, which is not followed.
    // "/opt/env-like" is not env, although its name is close.
    const std::vector<Case> cases = {
        {"env", {"X=1", evil}, evil},
        {"/usr/bin/env", {"-i", "-u", "HOME", "--chdir=/", "-C", "/", "--unset", "PATH", "--", "A=b", evil, "-x"}, evil},
        {"env", {"-iuHOME", "-", evil}, evil},
        {"env", {"-S", evil + " x"}, std::nullopt},  // a command line of its own
        {"env", {"X=1"}, std::nullopt},
        {"env", {"present-tool"}, desktop.tree / "bin/present-tool"},
        {"sh", {"-c", evil + " --opt"}, evil},
        {"/bin/bash", {"-l", "-c", "X=1 exec " + evil}, evil},
        {"dash", {"-ec", evil + "; echo done"}, evil},
        {"sh", {"-c", "env X=1 nice " + evil}, evil},
        {"sh", {"-c", "$HOME/evil"}, std::nullopt},
        {"sh", {"-c", "'" + evil + "'"}, std::nullopt},
        {"sh", {"-c", "if true; then " + evil + "; fi"}, std::nullopt},
        {"sh", {evil}, std::nullopt},
        {"nice", {"-n", "10", evil}, evil},
        {"nice", {"-5", "ionice", "-c3", "env", "X=1", evil}, evil},
        {"ionice", {"-c", "2", "-n", "7", "-t", evil}, evil},
        {"ionice", {"-p", "1"}, std::nullopt},
        {"flatpak", {"run", "org.x.Y"}, std::nullopt},  // a package launcher
        {"/opt/env-like", {evil}, std::nullopt},
        {"/usr/bin/true", {evil}, std::nullopt},
    };
    for (const auto& c : cases) {
        StartupItem item{"/a.desktop", "a", c.program, true, "You", StartupKind::autostart};
        item.arguments = c.arguments;
        // The message shows the program and the first argument of the failed case.
        EXPECT_EQ(SecurityCheck::wrappedProgram(item), c.runs) << c.program << " " << c.arguments.front();
    }
    // The words come from Exec= and from ExecStart=, as each is read.
    auto& tree = desktop.tree;
    const std::string home = desktop.home();
    // "X=a b" is quoted, so it stays one assignment word, and /tmp/evil is the program env runs
    // despite the %U after it.
    tree.write("home/.config/autostart/e.desktop", "[Desktop Entry]\nExec=env \"X=a b\" /tmp/evil %U\n");
    // %h is expanded to the home before the wrapped program is read, which gives home +
    // "/.agent/run".
    tree.write("home/.config/systemd/user/u.service", "[Service]\nExecStart=/usr/bin/env X=1 %h/.agent/run\n");
    desktop.answer("systemctl", "list-unit-files", "");
    auto folders = StartupItems::defaultFolders(home);
    // Only the first two folders are kept, the user's autostart folder and the user's units, as
    // the two labels read show.
    folders.resize(2);
    std::vector<std::string> seen;
    for (const auto& item : StartupItems::read(folders, home).items)
        seen.push_back(item.label + " " + SecurityCheck::wrappedProgram(item).value_or("-"));
    EXPECT_EQ(seen, (Words{"e /tmp/evil", "u.service " + home + "/.agent/run"}));
}

// The wrapper itself counts as packaged here, so every finding is about what it runs, checked by
// the same rules as a program.
TEST(SecurityCheck, WhatAWrapperRunsIsCheckedToo) {
    TreeOutsideSharedFolders tree;
    FakeDesktop desktop;
    const auto home = tree / "home";
    const std::string wrapper = tree.write("home/apps/env",
                                           "\x7f"
                                           "ELF");
    const std::string hidden = tree.write("home/.hidden/agent",
                                          "\x7f"
                                          "ELF");
    const std::string script = tree.write("home/apps/run.sh", "#!/bin/sh\n");
    const std::string packagedTool = tree.write("home/apps/packaged",
                                                "\x7f"
                                                "ELF");
    SecurityCheck::PackageTest packaged = [&](const std::string& path) -> std::optional<bool> {
        return path == wrapper || path == packagedTool;
    };
    using S = SecurityFinding::Severity;
    struct Case {
        std::vector<std::string> arguments;
        std::vector<SecurityFinding> findings;
    };
    // The missing /tmp program here gets only the shared-folder warning; the hidden program gets
    // both of its own warnings, just as it does when it is run directly.
    const std::vector<Case> cases = {
        {{"X=1", hidden}, {{S::warning, "Runs from a hidden folder"}, {S::warning, "Program isn't from a package"}}},
        {{"/tmp/korvane-missing-evil"}, {{S::warning, "Runs from a temporary or shared folder"}}},
        {{script}, {{S::info, "Script, not from a package (normal for scripts)"}}},
        {{packagedTool}, {}},
        {{"X=1"}, {}},
    };
    for (const auto& c : cases) {
        StartupItem item{home + "/.config/autostart/x.desktop", "x", wrapper, true, "You", StartupKind::autostart};
        item.arguments = c.arguments;
        EXPECT_EQ(SecurityCheck::findings(item, packaged, home), c.findings) << c.arguments.back();
    }
    // dpkg-query is asked about what the wrapper runs as well.
    StartupItem item{home + "/.config/autostart/x.desktop", "x", wrapper, true, "You", StartupKind::autostart};
    item.arguments = {"X=1", hidden};
    // Building the package test from this single item makes one dpkg-query call, and that call
    // names the hidden program the wrapper runs.
    SecurityCheck::packageTest({item}, home);
    const auto calls = desktop.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].find(" " + hidden), std::string::npos) << calls[0];
}

// A chain of wrappers is followed only so far: one that goes on past that could run any
// program at its end, so it is flagged rather than passed as the packaged wrapper.
TEST(SecurityCheck, AWrapperChainNotFollowedToItsEndIsFlagged) {
    // Everything but agent counts as packaged. A chain followed to its end therefore yields only
    // the not-from-a-package warning for agent, and one followed no further yields only the
    // too-many-wrappers warning.
    TreeOutsideSharedFolders tree;
    const auto home = tree / "home";
    const std::string agent = tree.write("home/apps/agent",
                                         "\x7f"
                                         "ELF");
    SecurityCheck::PackageTest packaged = [&](const std::string& path) -> std::optional<bool> { return path != agent; };
    using S = SecurityFinding::Severity;
    const SecurityFinding unpackaged{S::warning, "Program isn't from a package"};
    const SecurityFinding tooDeep{S::warning, "Too many wrappers to follow (it may start more than is shown)"};
    // repeated(3, {"env"}) gives env env env; with appends words, and joined makes one shell
    // command line of them.
    const auto repeated = [](std::size_t times, const std::vector<std::string>& words) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), words.begin(), words.end());
        return out;
    };
    const auto with = [](std::vector<std::string> words, const std::vector<std::string>& more) {
        words.insert(words.end(), more.begin(), more.end());
        return words;
    };
    const auto joined = [](const std::vector<std::string>& words) {
        std::string text;
        for (const auto& word : words) text += (text.empty() ? "" : " ") + word;
        return text;
    };
    struct Case {
        std::string name;
        std::string program;
        std::vector<std::string> arguments;
        std::vector<SecurityFinding> findings;
    };
    // The counts include the program itself. /usr/bin/env plus 7 more env is 8 wrappers and is
    // followed, while plus 8 is 9 and is flagged. nice, env, nice, env is 4, but nice, env and
    // five more pairs is 12. A shell with 6 env words passes and one with 12 is flagged. env with
    // 8 nice ending in X=1 is 9 and is flagged, not read as no program.
    const std::vector<Case> cases = {
        {"env eight times", "/usr/bin/env", with(repeated(7, {"env"}), {agent}), {unpackaged}},
        {"env nine times", "/usr/bin/env", with(repeated(8, {"env"}), {agent}), {tooDeep}},
        {"nice env twice", "/usr/bin/nice", with({"-n", "5", "env", "X=1", "nice", "env"}, {agent}), {unpackaged}},
        {"nice env six times", "/usr/bin/nice", with(with({"env"}, repeated(5, {"nice", "env"})), {agent}), {tooDeep}},
        {"a shell running env six times", "/bin/sh", {"-c", joined(with(repeated(6, {"env"}), {agent}))}, {unpackaged}},
        {"a shell running env twelve times",
         "/bin/sh",
         {"-c", joined(with(repeated(12, {"env"}), {agent}))},
         {tooDeep}},
        {"a chain that ends in no program", "/usr/bin/env", with(repeated(8, {"nice"}), {"X=1"}), {tooDeep}},
    };
    for (const auto& c : cases) {
        StartupItem item{home + "/.config/autostart/x.desktop", "x", c.program, true, "You", StartupKind::autostart};
        item.arguments = c.arguments;
        EXPECT_EQ(SecurityCheck::findings(item, packaged, home), c.findings) << c.name;
    }
}

// dpkg-query exits 1 when some path has no owner, yet its owner lines still count: webd's line
// makes it packaged and the "no path found" line makes the other false.
TEST(SecurityCheck, PackageTestAsksDpkgOnceAndKnowsFlatpakAndSnap) {
    FakeDesktop desktop;
    const std::string program = desktop.tree.write("usr/bin/webd", "x");
    const std::string other = desktop.tree.write("opt/thing", "x");
    desktop.answer("dpkg-query", "",
                   "webd: " + program + "\ndpkg-query: no path found matching pattern " + other + "\n", 1);
    std::vector<StartupItem> items = {{"/a", "a", program, true, "You", StartupKind::autostart},
                                      {"/b", "b", other, true, "You", StartupKind::autostart},
                                      {"/c", "c", std::nullopt, true, "You", StartupKind::autostart}};
    // The item without a program is skipped, and a single dpkg-query -S call covers both programs.
    auto test = SecurityCheck::packageTest(items, desktop.home());
    EXPECT_EQ(test(program), true);
    EXPECT_EQ(test(other), false);
    // Snap paths and the user's Flatpak export paths count as packaged by their place, with no
    // question asked.
    EXPECT_EQ(test("/snap/chat/61/bin/chat"), true);
    EXPECT_EQ(test(desktop.home() + "/.local/share/flatpak/exports/bin/org.x.Y"), true);
    EXPECT_EQ(desktop.callsStartingWith("dpkg-query -S"), 1);
}

// A template ("agent@.service") or a name starting with "-" is a valid unit name but gets no
// switch. Glob characters, a missing or unknown suffix, a space and a trailing newline make a name
// invalid.
TEST(StartupItems, UnitNamesFollowSystemdsGrammar) {
    struct Case {
        std::string name;
        bool valid;
        bool switchable;
    };
    // The length cases: 247 letters plus ".service" make 255 characters and are accepted, while
    // one more letter makes 256 and is refused.
    const std::vector<Case> cases = {
        {"sync.service", true, true},
        {"agent@work.service", true, true},
        {"agent@.service", true, false},  // a template starts nothing by itself
        {"dev-disk-by\\x2duuid.mount", true, true},
        {"a:b_c.timer", true, true},
        {"-evil.service", true, false},
        {"*.service", false, false},
        {"sync?.service", false, false},
        {"[ab].service", false, false},
        {"--all", false, false},
        {"sync", false, false},
        {"sync.exe", false, false},
        {".service", false, false},
        {"@x.service", false, false},
        {"a b.service", false, false},
        {"sync.service\n", false, false},
        {std::string(247, 'a') + ".service", true, true},
        {std::string(248, 'a') + ".service", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StartupItems::isUnitName(c.name), c.valid) << c.name;
        EXPECT_EQ(StartupItems::isSwitchableUnitName(c.name), c.switchable) << c.name;
    }
    // parseUnitFiles keeps each valid name with its second word as the state: "--all" and
    // "*.service" are dropped, and "ok.service masked" stays.
    EXPECT_EQ(StartupItems::parseUnitFiles("--all enabled enabled\n*.service enabled -\nok.service masked enabled\n"),
              (std::map<std::string, std::string>{{"ok.service", "masked"}}));
}

// The names start with "*", "--", "-", plus a template and one good name. In byte order "*"
// precedes "-", and "--user" precedes "-evil" because "-" precedes "e", which gives the listed
// order.
TEST(LaunchControl, OnlyValidUnitNamesReachSystemctlAfterTheirSeparator) {
    FakeDesktop desktop;
    auto& tree = desktop.tree;
    for (const char* name : {"*.service", "-evil.service", "--user.service", "tpl@.service", "good.service"})
        tree.write(std::string("home/.config/systemd/user/") + name, "[Service]\nExecStart=/usr/bin/true\n");
    auto folders = StartupItems::defaultFolders(desktop.home());
    folders.resize(2);
    const auto items = StartupItems::read(folders, desktop.home()).items;
    std::vector<std::string> labels;
    for (const auto& item : items) labels.push_back(item.label);
    // Every unit file is listed; only the valid name gets a switch.
    EXPECT_EQ(labels, (std::vector<std::string>{"*.service", "--user.service", "-evil.service", "good.service",
                                                "tpl@.service"}));
    // The log is emptied so that only the switching calls remain to compare.
    desktop.tree.write("fake/log", "");
    for (const auto& item : items) {
        const bool valid = item.label == "good.service";
        // switchRefusal must agree with setEnabled: it refuses exactly the four names that are
        // invalid or not switchable.
        EXPECT_EQ(LaunchControl::switchRefusal(item).has_value(), !valid) << item.label;
        for (bool on : {false, true}) {
            auto failure = LaunchControl::setEnabled(item, on, desktop.home());
            if (!valid) {
                EXPECT_EQ(failure, "systemd wouldn't take this name as one unit, so it can't be switched here");
            }
        }
    }
    // Only good.service reached systemctl, in all four of its calls, each with the name after
    // "--".
    EXPECT_EQ(desktop.calls(), (std::vector<std::string>{
                                   "systemctl --user stop -- good.service", "systemctl --user disable -- good.service",
                                   "systemctl --user enable -- good.service", "systemctl --user start -- good.service"}));
}

TEST(StartupItems, UnitFilesReadAsSystemdReadsThem) {
    using namespace std::string_literals;
    ScopedEnvironment environment;
    environment.useHome("/home/u");
    // userUnitSpecifiers takes the unit name and the home. The user's name, id and runtime folder
    // are then overwritten, so %u, %U and %t give "u", "1000" and "/run/user/1000".
    StartupItems::UnitSpecifiers specifiers = StartupItems::userUnitSpecifiers("agent@my\\x2dbox.service", "/home/u");
    specifiers.userName = "u";
    specifiers.userId = "1000";
    specifiers.runtimeFolder = "/run/user/1000";
    struct Case {
        const char* name;
        std::vector<std::string> texts;  // the unit file, then its drop-ins
        std::optional<std::string> program;
    };
    // In these cases %E and %S both give /home/u/.config, %C gives /home/u/.cache and %L gives
    // /home/u/.config/log, while "%%" gives one "%". An empty ExecStart= clears the earlier
    // commands. A "-" prefix turns a line that would fail the unit into one that is ignored. Only
    // Type=oneshot allows a second command.
    const std::vector<Case> cases = {
        {"home", {"[Service]\nExecStart=%h/bin/agent --flag\n"}, "/home/u/bin/agent"},
        {"percent", {"[Service]\nExecStart=/opt/100%%/run\n"}, "/opt/100%/run"},
        {"user and runtime", {"[Service]\nExecStart=%t/%u-%U/run\n"}, "/run/user/1000/u-1000/run"},
        {"names", {"[Service]\nExecStart=/opt/%p/%I/%P\n"}, "/opt/agent/my-box/agent"},
        // systemd refuses a program path with a backslash, as the escaped names give.
        {"escaped names", {"[Service]\nExecStart=/opt/%N/%p/%i/%I/%n\n"}, std::nullopt},
        {"folders", {"[Service]\nExecStart=%E/%C/%S\n"}, "/home/u/.config/home/u/.cache/home/u/.config"},
        {"logs", {"[Service]\nExecStart=%L/x\n"}, "/home/u/.config/log/x"},
        {"tidied", {"[Service]\nExecStart=/opt/./a//b/run\n"}, "/opt/a/b/run"},
        {"unknown specifier fails the unit", {"[Service]\nExecStart=/a/%z\nExecStart=/b\n"}, std::nullopt},
        {"empty path ignored", {"[Service]\nExecStart=-\nExecStart=/after\n"}, "/after"},
        {"empty value clears", {"[Service]\nExecStart=/usr/bin/true\nExecStart=\nExecStart=/opt/agent\n"}, "/opt/agent"},
        {"empty at the end", {"[Service]\nExecStart=/usr/bin/true\nExecStart=\n"}, std::nullopt},
        {"first command runs first", {"[Service]\nType=oneshot\nExecStart=/one\nExecStart=/two\n"}, "/one"},
        // Only a oneshot service may have more than one command; systemd refuses any other.
        {"two commands", {"[Service]\nExecStart=/one\nExecStart=/two\n"}, std::nullopt},
        {"two commands on one line", {"[Service]\nExecStart=/one ; /two\n"}, std::nullopt},
        {"two on one line, oneshot", {"[Service]\nType=oneshot\nExecStart=/one ; /two\n"}, "/one"},
        {"an escaped semicolon is an argument", {"[Service]\nExecStart=/one \\; /two\n"}, "/one"},
        {"a semicolon at the end", {"[Service]\nExecStart=/one ;\n"}, "/one"},
        {"a quoted semicolon is an argument", {"[Service]\nExecStart=/one \";\" /two\n"}, "/one"},
        {"a bad second command fails the unit", {"[Service]\nType=oneshot\nExecStart=/one ; bad/two\n"}, std::nullopt},
        {"a type that is none is ignored", {"[Service]\nType=oneshot\nType=\nType=bogus\nExecStart=/one\nExecStart=/two\n"},
         "/one"},
        {"a later type counts", {"[Service]\nType=oneshot\nType=simple\nExecStart=/one\nExecStart=/two\n"},
         std::nullopt},
        {"cleared in between", {"[Service]\nExecStart=/one\nExecStart=\nExecStart=/two\n"}, "/two"},
        {"prefixes", {"[Service]\nExecStart=-@:+/usr/bin/agent agent\n"}, "/usr/bin/agent"},
        {"full privileges", {"[Service]\nExecStart=!!/usr/bin/agent\n"}, "/usr/bin/agent"},
        {"quotes and escapes", {"[Service]\nExecStart=\"/opt/my app/run\" x\n"}, "/opt/my app/run"},
        {"c escapes", {"[Service]\nExecStart=/opt/my\\x20app/r\\165n\n"}, "/opt/my app/run"},
        {"continued line", {"[Service]\nExecStart=\\\n  /opt/agent \\\n# a comment inside\n  --flag\n"}, "/opt/agent"},
        {"escaped backslash ends the line", {"[Service]\nExecStart=/opt/a x\\\\\nExecStart=\nExecStart=/b\n"}, "/b"},
        {"other sections", {"[Unit]\nExecStart=/wrong\n[Install]\nExecStart=/wrong\n"}, std::nullopt},
        {"repeated section", {"[Service]\nType=simple\n[Unit]\nA=b\n[Service]\nExecStart=/late\n"}, "/late"},
        {"comments", {"[Service]\n# ExecStart=/no\n; ExecStart=/no\n  ExecStart = /yes \r\n"}, "/yes"},
        {"drop-in replaces", {"[Service]\nExecStart=/usr/bin/true\n", "[Service]\nExecStart=\nExecStart=%h/new\n"},
         "/home/u/new"},
        {"drop-in adds", {"[Service]\nExecStart=/first\n", "[Service]\nType=oneshot\nExecStart=/second\n"}, "/first"},
        {"drop-in adds to a service", {"[Service]\nExecStart=/first\n", "[Service]\nExecStart=/second\n"}, std::nullopt},
        {"bare name", {"[Service]\nExecStart=agent\n"}, "agent"},
        // What systemd-analyze verify says of each: the line ignored, or the whole unit refused.
        {"relative path fails the unit", {"[Service]\nExecStart=bin/agent\nExecStart=/b\n"}, std::nullopt},
        {"relative path ignored", {"[Service]\nExecStart=-bin/agent\nExecStart=/b\n"}, "/b"},
        {"a prefix counts once", {"[Service]\nExecStart=--/usr/bin/agent\nExecStart=/b\n"}, "/b"},
        {"prefix alone fails the unit", {"[Service]\nExecStart=@\nExecStart=/b\n"}, std::nullopt},
        {"unknown specifier ignored", {"[Service]\nExecStart=-/a/%z\nExecStart=/b\n"}, "/b"},
        {"three !", {"[Service]\nExecStart=!!!/usr/bin/agent\n"}, std::nullopt},
        {"+ and !", {"[Service]\nExecStart=+!/usr/bin/agent\n"}, std::nullopt},
        {"a folder", {"[Service]\nExecStart=/usr/bin/\n"}, std::nullopt},
        {"backslash in the name", {"[Service]\nExecStart=/opt/a\\\\\n"}, std::nullopt},
        {"control character", {"[Service]\nExecStart=/usr/bin/tr\\x01ue\n"}, std::nullopt},
        {"quote in the name", {"[Service]\nExecStart=\"/usr/bin/it's\"\n"}, std::nullopt},
        // Line ends and byte order marks, each also as systemd-analyze verify reads it.
        {"byte order mark", {"\xEF\xBB\xBF[Service]\nExecStart=/opt/bom\n"}, "/opt/bom"},
        {"byte order mark of a drop-in",
         {"[Service]\nExecStart=/opt/x\n", "\xEF\xBB\xBF[Service]\nExecStart=\nExecStart=/opt/bom\n"},
         "/opt/bom"},
        {"only one byte order mark", {"\xEF\xBB\xBF\xEF\xBB\xBF[Service]\nExecStart=/opt/bom\n"}, std::nullopt},
        {"carriage returns end lines", {"[Service]\nExecStart=/opt/first\rExecStart=\rExecStart=/opt/cr\n"}, "/opt/cr"},
        {"NULs end lines", {"[Service]\nExecStart=/opt/first\0ExecStart=\0ExecStart=/opt/nul\n"s}, "/opt/nul"},
        {"CR NUL is one line end", {"[Service]\nExecStart=\\\r\0/opt/one\n"s}, "/opt/one"},
        {"LF CR is one line end", {"[Service]\nExecStart=\\\n\r/opt/one\n"}, "/opt/one"},
        {"NUL CR is two", {"[Service]\nExecStart=\\\0\r/opt/two\n"s}, std::nullopt},
        {"CR CR is two", {"[Service]\nExecStart=\\\r\r/opt/two\n"}, std::nullopt},
        {"a section header without its ]", {"[Service]\nExecStart=/opt/a\n[Service] x\n"}, std::nullopt},
        {"the longest line", {"[Service]\nExecStart=/opt/a\nX-A=" + std::string((1 << 20) - 5, 'x') + "\n"}, "/opt/a"},
        {"a line too long", {"[Service]\nExecStart=/opt/a\nX-A=" + std::string((1 << 20) - 4, 'x') + "\n"}, std::nullopt},
    };
    // The last two cases fix the line limit: "X-A=" plus 2^20-5 letters is 2^20-1 characters and
    // is read, while one letter more (2^20) leaves the unit with no program.
    for (const auto& c : cases) EXPECT_EQ(StartupItems::unitProgram(c.texts, specifiers), c.program) << c.name;
    EXPECT_EQ(StartupItems::expandSpecifiers("/opt/%N/%p/%i/%I/%n", specifiers),
              "/opt/agent@my\\x2dbox/agent/my\\x2dbox/my-box/agent@my\\x2dbox.service");
}

// One user folder whose search path also holds a packaged folder. It holds the user's own unit,
// packaged units the user enabled through links in default.target.wants, a template instance
// enabled the same way, and packaged units the user never linked.
TEST(StartupItems, DropInsAndPackagedUnitsTheUserEnabled) {
    FakeDesktop desktop;
    auto& tree = desktop.tree;
    const std::string home = desktop.home();
    tree.write("home/.config/systemd/user/own.service", "[Service]\nExecStart=/usr/bin/own\n");
    tree.write("home/.config/systemd/user/own.service.d/10-edit.conf", "[Service]\nExecStart=\nExecStart=%h/bin/own\n");
    tree.write("usr/lib/systemd/user/own.service.d/10-edit.conf", "[Service]\nExecStart=/hidden/by/the/user\n");
    tree.write("usr/lib/systemd/user/own.service.d/20-more.conf", "[Service]\nEnvironment=A=1\n");
    tree.write("usr/lib/systemd/user/syncthing.service", "[Service]\nExecStart=/usr/bin/syncthing serve\n");
    tree.write("usr/lib/systemd/user/pipewire.service", "[Service]\nExecStart=/usr/bin/pipewire\n");
    tree.write("usr/lib/systemd/user/wireplumber.service", "[Service]\nExecStart=/usr/bin/wireplumber\n");
    tree.write("usr/lib/systemd/user/wanted.service", "[Service]\nExecStart=/usr/bin/wanted\n");
    tree.write("usr/lib/systemd/user/worker@.service", "[Service]\nExecStart=/usr/bin/worker %i\n");
    tree.symlink(tree / "usr/lib/systemd/user/wanted.service",
                 "home/.config/systemd/user/default.target.wants/wanted.service");
    // What "systemctl --user enable syncthing" and "enable worker@one" leave behind.
    tree.symlink(tree / "usr/lib/systemd/user/syncthing.service",
                 "home/.config/systemd/user/default.target.wants/syncthing.service");
    tree.symlink(tree / "usr/lib/systemd/user/worker@.service",
                 "home/.config/systemd/user/default.target.wants/worker@one.service");
    desktop.answer("systemctl", "list-unit-files",
                   "own.service enabled enabled\nsyncthing.service enabled enabled\npipewire.service static -\n"
                   "wireplumber.service enabled enabled\n"
                   "worker@one.service enabled enabled\n--all enabled enabled\n../../x.service enabled enabled\n");
    StartupItems::Folder folder{home + "/.config/systemd/user",
                                "You",
                                StartupKind::userUnit,
                                {home + "/.config/systemd/user", tree / "usr/lib/systemd/user"}};
    // dropIns takes the user's 10-edit.conf over the packaged file of the same name and keeps the
    // packaged 20-more.conf, so the list comes sorted by file name.
    EXPECT_EQ(StartupItems::dropIns("own.service", folder.searchPath),
              (std::vector<std::string>{home + "/.config/systemd/user/own.service.d/10-edit.conf",
                                        tree / "usr/lib/systemd/user/own.service.d/20-more.conf"}));
    // The user's drop-in clears ExecStart and sets %h/bin/own, so own.service runs home +
    // "/bin/own".
    const auto items = StartupItems::read({folder}, home).items;
    std::vector<std::string> seen;
    for (const auto& item : items)
        seen.push_back(item.scope + ": " + item.label + " " + item.url + " " + item.program.value_or("-") +
                       (item.runsAtLoad ? " at login" : ""));
    const std::string wants = home + "/.config/systemd/user/default.target.wants/";
    // Linked units take the link as their url. The static unit with no link of the user's is
    // absent. The unit systemctl calls enabled without such a link is scoped "All users".
    // worker@one takes its program from the template, with %i left as an argument. The invalid
    // names in the answer add nothing.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "You: own.service " + home + "/.config/systemd/user/own.service " + home + "/bin/own at login",
                        "You: syncthing.service " + wants + "syncthing.service /usr/bin/syncthing at login",
                        "You: wanted.service " + wants + "wanted.service /usr/bin/wanted at login",
                        // Enabled for every user by the admin: listed, but not the user's to switch.
                        "All users: wireplumber.service " + tree / "usr/lib/systemd/user/wireplumber.service" +
                            " /usr/bin/wireplumber at login",
                        "You: worker@one.service " + wants + "worker@one.service /usr/bin/worker at login"}));
    // A packaged unit the user enabled switches like the user's own.
    EXPECT_FALSE(LaunchControl::switchRefusal(items[1]));
    // items[1] is a packaged unit the user enabled and switches normally; items[3] is enabled for
    // every user and is refused.
    EXPECT_EQ(LaunchControl::switchRefusal(items[3]), "All users: only changeable with an admin password");
}

// What each of the user's units runs, by label ("-" for none), read with `searchPath` as
// the user's unit path.
std::map<std::string, std::string> userUnitPrograms(const std::string& home, std::vector<std::string> searchPath) {
    // Every caller uses the user's unit folder; only the search path differs between them.
    StartupItems::Folder folder{home + "/.config/systemd/user", "You", StartupKind::userUnit, std::move(searchPath)};
    std::map<std::string, std::string> programs;
    for (const auto& item : StartupItems::read({folder}, home).items) programs[item.label] = item.program.value_or("-");
    return programs;
}

// Drop-in folders named after the prefixes of a dashed name count: a-b-c.service also reads
// "a-.service.d", "a-b-.service.d" and the data folder's "service.d". Files are taken in name
// order across folders (10-every, 10-own, 50-prefix, 60-same), so the last replacement, the unit's
// own 60-same.conf, wins.
TEST(StartupItems, DropInsAreFoundAndWeighedAsSystemdDoes) {
    FakeDesktop desktop;
    auto& tree = desktop.tree;
    const std::string home = desktop.home();
    desktop.answer("systemctl", "list-unit-files", "");
    // Each unit's program is what "systemd-analyze --user verify" (252) names for the same tree.
    const std::string user = "home/.config/systemd/user/";
    const std::string data = "home/.local/share/systemd/user/";
    const std::string replace = "[Service]\nExecStart=\nExecStart=";
    tree.write(user + "a-b-c.service", "[Service]\nExecStart=/usr/bin/true\n");
    tree.write(user + "a-.service.d/50-prefix.conf", replace + "/opt/prefix\n");
    tree.write(user + "prefixed-only.service", "[Service]\nExecStart=/usr/bin/true\n");
    // For prefixed-only.service, "10-every.conf" sorts before "10.conf" because "-" precedes ".",
    // so /opt/prefixed is the last replacement.
    tree.write(user + "prefixed-.service.d/10.conf", replace + "/opt/prefixed\n");
    tree.write(user + "typed.service", "[Service]\nExecStart=/usr/bin/true\n");
    tree.write(data + "service.d/10-every.conf", replace + "/opt/every-service\n");
    tree.write(user + "a-b-c.service.d/10-own.conf", "[Service]\nType=simple\n");
    // A drop-in whose name starts with a dot is not read, so /opt/hidden never appears.
    tree.write(user + "a-b-c.service.d/.99-hidden.conf", replace + "/opt/hidden\n");
    // The same file name in a less specific folder of the same unit folder is hidden.
    tree.write(user + "a-b-c.service.d/60-same.conf", replace + "/opt/own-same\n");
    tree.write(user + "a-.service.d/60-same.conf", replace + "/opt/prefix-same\n");
    tree.write(user + "a-b-.service.d/60-same.conf", replace + "/opt/middle-same\n");
    // An instance's own drop-in hides its template's of the same name; a later name still counts.
    tree.write(user + "tpl@.service", "[Service]\nExecStart=/usr/bin/true\n");
    tree.write(user + "tpl@.service.d/50-same.conf", replace + "/opt/template\n");
    tree.write(user + "tpl@x.service.d/50-same.conf", replace + "/opt/instance\n");
    // tpl@y has no 50-same.conf of its own, so its 40-early comes first and the template's
    // 50-same.conf overrides it, which gives /opt/template.
    tree.write(user + "tpl@y.service.d/40-early.conf", replace + "/opt/instance-early\n");
    tree.symlink(tree / (user + "tpl@.service"), user + "default.target.wants/tpl@x.service");
    tree.symlink(tree / (user + "tpl@.service"), user + "default.target.wants/tpl@y.service");
    EXPECT_EQ(userUnitPrograms(home, {home + "/.config/systemd/user", home + "/.local/share/systemd/user"}),
              (std::map<std::string, std::string>{{"a-b-c.service", "/opt/own-same"},
                                                  {"prefixed-only.service", "/opt/prefixed"},
                                                  {"tpl@.service", "/opt/template"},
                                                  {"tpl@x.service", "/opt/instance"},
                                                  {"tpl@y.service", "/opt/template"},
                                                  {"typed.service", "/opt/every-service"}}));
}

// A link in the same folder to another unit file, as Alias= leaves, is not listed. A link to a
// file elsewhere, a mask to /dev/null and an instance link to a template are listed, the masked
// unit without a program.
TEST(StartupItems, AnAliasOfTheUsersUnitIsNotASecondItem) {
    FakeDesktop desktop;
    auto& tree = desktop.tree;
    const std::string home = desktop.home();
    const std::string user = "home/.config/systemd/user/";
    // What "systemctl --user enable foo" leaves for a unit with Alias=bar.service, a
    // packaged unit linked in with "systemctl --user link", and a masked one.
    tree.write(user + "foo.service", "[Service]\nExecStart=/usr/bin/foo\n[Install]\nAlias=bar.service\n");
    tree.symlink(tree / (user + "foo.service"), user + "bar.service");
    tree.symlink(tree / (user + "foo.service"), user + "default.target.wants/foo.service");
    tree.write("usr/lib/systemd/user/linked.service", "[Service]\nExecStart=/usr/bin/linked\n");
    tree.symlink(tree / "usr/lib/systemd/user/linked.service", user + "linked.service");
    tree.symlink("/dev/null", user + "masked.service");
    tree.write(user + "tpl@.service", "[Service]\nExecStart=/usr/bin/tpl %i\n");
    tree.symlink(tree / (user + "tpl@.service"), user + "tpl@x.service");
    desktop.answer("systemctl", "list-unit-files",
                   "bar.service alias -\nfoo.service enabled enabled\nlinked.service linked enabled\n"
                   "masked.service masked enabled\ntpl@.service indirect enabled\n");
    StartupItems::Folder folder{home + "/.config/systemd/user", "You", StartupKind::userUnit, {home + "/.config/systemd/user"}};
    // The second pass deletes systemctl, and the same list must come from the files alone, so the
    // answer's "alias" is not what hides bar.service.
    for (const bool answered : {true, false}) {
        if (!answered) ::unlink((tree / "bin/systemctl").c_str());
        std::vector<std::string> seen;
        for (const auto& item : StartupItems::read({folder}, home).items)
            seen.push_back(item.label + " " + item.program.value_or("-"));
        EXPECT_EQ(seen, (std::vector<std::string>{"foo.service /usr/bin/foo", "linked.service /usr/bin/linked",
                                                  "masked.service -", "tpl@.service /usr/bin/tpl",
                                                  "tpl@x.service /usr/bin/tpl"}))
            << answered;
    }
}

// The same trees were read by "systemd-analyze --user verify" (252): a drop-in under any
// name of a unit counts, and the unit's own folder wins a file name they share.
TEST(StartupItems, DropInsUnderEveryNameOfAUnitCount) {
    // helper.service is an alias of real.service, so its drop-in sets real's program. For
    // both.service the unit's own 10-same.conf hides the alias's. later.service's alias file
    // 20-alias.conf sorts after 10-own.conf and wins.
    FakeDesktop desktop;
    auto& tree = desktop.tree;
    const std::string home = desktop.home();
    const std::string user = "home/.config/systemd/user/";
    const std::string replace = "[Service]\nExecStart=\nExecStart=";
    // What "systemctl --user enable real" leaves for Alias=helper.service.
    tree.write(user + "real.service", "[Service]\nExecStart=/usr/bin/true\n[Install]\nAlias=helper.service\n");
    tree.symlink(tree / (user + "real.service"), user + "helper.service");
    tree.symlink(tree / (user + "real.service"), user + "default.target.wants/real.service");
    tree.write(user + "helper.service.d/10-other.conf", replace + "/opt/alias-program\n");
    // The unit's own drop-in of the same name hides the alias's; a later name counts.
    tree.write(user + "both.service", "[Service]\nExecStart=/usr/bin/true\n");
    tree.symlink(tree / (user + "both.service"), user + "other-name.service");
    tree.write(user + "other-name.service.d/10-same.conf", replace + "/opt/alias-same\n");
    tree.write(user + "both.service.d/10-same.conf", replace + "/opt/own-same\n");
    tree.write(user + "later.service", "[Service]\nExecStart=/usr/bin/true\n");
    tree.symlink(tree / (user + "later.service"), user + "later-alias.service");
    tree.write(user + "later.service.d/10-own.conf", replace + "/opt/own\n");
    tree.write(user + "later-alias.service.d/20-alias.conf", replace + "/opt/alias-later\n");
    // A packaged unit the user enabled, with an alias link in the packaged folder.
    tree.write("usr/lib/systemd/user/packaged.service", "[Service]\nExecStart=/usr/bin/true\n");
    tree.symlink(tree / "usr/lib/systemd/user/packaged.service", "usr/lib/systemd/user/packaged-alias.service");
    tree.symlink(tree / "usr/lib/systemd/user/packaged.service", user + "default.target.wants/packaged.service");
    // This drop-in sits in the user's folder under the packaged alias name, yet it applies to
    // packaged.service.
    tree.write(user + "packaged-alias.service.d/override.conf", replace + "/opt/packaged-alias\n");
    // Not an alias: a link to another unit file of the same name elsewhere is the unit itself.
    tree.write(user + "lone.service", "[Service]\nExecStart=/usr/bin/true\n");
    // unrelated.service.d belongs to no unit here, so lone.service keeps /usr/bin/true.
    tree.write(user + "unrelated.service.d/10.conf", replace + "/opt/unrelated\n");
    desktop.answer("systemctl", "list-unit-files", "");
    EXPECT_EQ(userUnitPrograms(home, {home + "/.config/systemd/user", tree / "usr/lib/systemd/user"}),
              (std::map<std::string, std::string>{{"both.service", "/opt/own-same"},
                                                  {"later.service", "/opt/alias-later"},
                                                  {"lone.service", "/usr/bin/true"},
                                                  {"packaged.service", "/opt/packaged-alias"},
                                                  {"real.service", "/opt/alias-program"}}));
}

// "/etc/systemd/system/dbus-org.freedesktop.timesync1.service" is the D-Bus name of
// systemd-timesyncd, linked in when that is enabled: a name, not a service of its own.
TEST(StartupItems, AnAliasOfASystemServiceIsNotAnItem) {
    FakeDesktop desktop;
    auto& tree = desktop.tree;
    tree.write("lib/systemd/system/systemd-timesyncd.service", "[Service]\nExecStart=/lib/systemd/systemd-timesyncd\n");
    tree.symlink(tree / "lib/systemd/system/systemd-timesyncd.service",
                 "etc/systemd/system/dbus-org.freedesktop.timesync1.service");
    tree.symlink(tree / "lib/systemd/system/systemd-timesyncd.service",
                 "etc/systemd/system/sysinit.target.wants/systemd-timesyncd.service");
    tree.write("etc/systemd/system/web.service", "[Service]\nExecStart=/usr/sbin/webd\n");
    tree.symlink(tree / "etc/systemd/system/web.service", "etc/systemd/system/www.service");
    tree.write("opt/own.service", "[Service]\nExecStart=/opt/own\n");
    tree.symlink(tree / "opt/own.service", "etc/systemd/system/own.service");  // "systemctl link": the unit itself
    desktop.answer("systemctl", "list-unit-files",
                   "dbus-org.freedesktop.timesync1.service alias -\nweb.service enabled enabled\n"
                   "www.service alias -\nown.service linked enabled\n");
    StartupItems::Folder folder{tree / "etc/systemd/system",
                                "System",
                                StartupKind::systemUnit,
                                {tree / "etc/systemd/system", tree / "lib/systemd/system"}};
    std::vector<std::string> labels;
    for (const auto& item : StartupItems::read({folder}, desktop.home()).items) labels.push_back(item.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"own.service", "web.service"}));
}

// Each question of a load waits within one limit, and a systemctl that never answered is
// not asked again: the page waits for it once.
TEST(StartupItems, ASilentSystemctlIsAskedOnce) {
    // systemctl is scripted to sleep. A 300 ms limit makes the read give up, report it unanswered
    // and not ask again for the second scope, so only one systemctl call is logged.
    StartupFixture fixture;
    fixture.desktop.script("systemctl", "list-unit-files", "exec sleep 600\n");
    auto reading = StartupItems::read(fixture.folders, fixture.home, std::chrono::milliseconds(300));
    EXPECT_EQ(reading.unanswered, std::vector<std::string>{"systemctl"});
    EXPECT_EQ(fixture.desktop.callsStartingWith("systemctl"), 1);
    // With no time left nothing is asked, and that counts as no answer.
    const auto answer = StartupItems::askTool("systemctl", {"--version"}, std::chrono::milliseconds::zero());
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->timedOut);
    EXPECT_EQ(fixture.desktop.callsStartingWith("systemctl"), 1);
}

// Without systemctl, links in default.target.requires count like those in .wants. Both the user's
// unit and the packaged one start at login through such links, while the unlinked unit does not.
TEST(StartupItems, WithoutSystemctlUnitsRequiredAtLoginAreEnabledToo) {
    FakeDesktop desktop;
    auto& tree = desktop.tree;
    const std::string home = desktop.home();
    ::unlink((tree / "bin/systemctl").c_str());
    // What "systemctl --user enable" leaves for RequiredBy=default.target and WantedBy=.
    const std::string user = "home/.config/systemd/user/";
    tree.write(user + "required.service", "[Service]\nExecStart=/usr/bin/true\n[Install]\nRequiredBy=default.target\n");
    tree.symlink(tree / (user + "required.service"), user + "default.target.requires/required.service");
    tree.write(user + "idle.service", "[Service]\nExecStart=/usr/bin/true\n");
    tree.write("usr/lib/systemd/user/packaged.service", "[Service]\nExecStart=/usr/bin/packaged\n");
    tree.symlink(tree / "usr/lib/systemd/user/packaged.service", user + "default.target.requires/packaged.service");
    StartupItems::Folder folder{home + "/.config/systemd/user", "You", StartupKind::userUnit, {home + "/.config/systemd/user"}};
    std::vector<std::string> seen;
    for (const auto& item : StartupItems::read({folder}, home).items)
        seen.push_back(item.label + (item.runsAtLoad ? " at login" : ""));
    EXPECT_EQ(seen, (std::vector<std::string>{"idle.service", "packaged.service at login", "required.service at login"}));
}

TEST(StartupItems, AToolThatNeverAnswersCountsAsNoAnswer) {
    StartupFixture fixture;
    fixture.desktop.script("systemctl", "list-unit-files", "exec sleep 600\n");
    fixture.desktop.answer("dpkg-query", "", "");
    // dpkg-query prints an empty answer and then sleeps in its script, so it hangs after printing.
    fixture.desktop.tree.write("fake/dpkg-query.sh", "exec sleep 600\n");
    const auto limit = std::chrono::milliseconds(300);
    // Each question is given up at the limit asked for, not at the probe limit it would
    // have by default (let alone the tools' own 600 s).
    const auto withinLimit = [](const auto& ask) {
        const auto start = std::chrono::steady_clock::now();
        auto answer = ask();
        EXPECT_LT(std::chrono::steady_clock::now() - start, Shell::probeLimit);
        return answer;
    };
    // Each call is wrapped in withinLimit, which checks that it ended before Shell::probeLimit, so
    // the 300 ms limit was the one applied.
    auto reading = withinLimit([&] { return StartupItems::read(fixture.folders, fixture.home, limit); });
    EXPECT_EQ(reading.unanswered, std::vector<std::string>{"systemctl"});
    std::vector<std::string> unanswered;
    // disabledLabels reports systemctl as unanswered but still returns what the files tell.
    auto disabled = withinLimit([&] { return LaunchControl::disabledLabels(fixture.home, limit, &unanswered); });
    EXPECT_EQ(unanswered, std::vector<std::string>{"systemctl"});
    EXPECT_TRUE(disabled.contains("Backup.desktop"));  // what the files tell still counts
    unanswered.clear();
    std::vector<StartupItem> items = {{"/a", "a", "/usr/bin/true", true, "You", StartupKind::autostart, {}}};
    auto packaged = withinLimit([&] { return SecurityCheck::packageTest(items, fixture.home, limit, &unanswered); });
    EXPECT_EQ(unanswered, std::vector<std::string>{"dpkg-query"});
    // No answer from dpkg-query leaves the question open instead of counting the program as
    // unpackaged.
    EXPECT_EQ(packaged("/usr/bin/true"), std::nullopt);  // cannot tell, so no finding
    // The units are still listed, their state read from the folder's links.
    std::vector<std::string> labels;
    for (const auto& item : reading.items) labels.push_back(item.label);
    EXPECT_NE(std::find(labels.begin(), labels.end(), "sync.service"), labels.end());
}

// Every spelling of a program across the merged /usr links goes into one call, and an owner found
// for any spelling, here /bin/true, counts for the path as written.
TEST(SecurityCheck, MergedUsrProgramsAreAskedForInEverySpelling) {
    FakeDesktop desktop;
    // On a merged /usr dpkg records /bin/true for what the entry calls /usr/bin/true.
    desktop.answer("dpkg-query", "", "coreutils: /bin/true\ndpkg-query: no path found matching pattern /usr/bin/true\n",
                   1);
    const std::string odd = desktop.tree.write("opt/we*ird/tool", "x");
    std::vector<StartupItem> items = {{"/a", "a", "/usr/bin/true", true, "You", StartupKind::autostart, {}},
                                      {"/b", "b", odd, true, "You", StartupKind::autostart, {}},
                                      {"/c", "c", "-rf", true, "You", StartupKind::autostart, {}}};
    auto packaged = SecurityCheck::packageTest(items, desktop.home());
    EXPECT_EQ(packaged("/usr/bin/true"), true);
    // A path with a glob character is never sent. The call puts "--" before every path, so a
    // program named like "-rf" can't be read as an option.
    EXPECT_EQ(packaged(odd), std::nullopt);  // never handed to dpkg-query as a pattern
    EXPECT_TRUE(SecurityCheck::findings(items[0], packaged, desktop.home()).empty());
    auto calls = desktop.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].rfind("dpkg-query -S -- ", 0), 0u) << calls[0];
    EXPECT_NE(calls[0].find(" /bin/true"), std::string::npos);
    EXPECT_NE(calls[0].find(" /usr/bin/true"), std::string::npos);
    EXPECT_EQ(calls[0].find("we*ird"), std::string::npos);
    // packageSpellings of /sbin/ldconfig includes /usr/sbin/ldconfig.
    const auto spellings = SecurityCheck::packageSpellings("/sbin/ldconfig");
    EXPECT_NE(std::find(spellings.begin(), spellings.end(), "/usr/sbin/ldconfig"), spellings.end());
}

// Repeated keys and groups count as GLib reads them: sync's second Exec gives the agent, and the
// later group's Hidden=false leaves it on. big.desktop's 2 MiB comment line does not stop its Exec
// from being read. "X-GNOME-Autostart-enabled=yes" counts as off, and broken.desktop's line
// without "=" makes the whole file unread.
TEST(StartupItems, AutostartEntriesAreReadAsTheDesktopReadsThem) {
    FakeDesktop desktop;
    auto& tree = desktop.tree;
    const std::string agent = tree.write("home/bin/agent", "#!/bin/sh\n");
    tree.write("home/.config/autostart/sync.desktop",
               "[Desktop Entry]\nName=Sync Daemon\nExec=/usr/bin/true\nExec=" + agent + " --quiet\nHidden=true\n"
               "[Desktop Action x]\nExec=/nope\n[Desktop Entry]\nHidden=false\n");
    tree.write("home/.config/autostart/big.desktop",
               "[Desktop Entry]\n#" + std::string(2 << 20, 'x') + "\nExec=" + agent + "\n");
    tree.write("home/.config/autostart/off.desktop", "[Desktop Entry]\nExec=/x\nX-GNOME-Autostart-enabled=yes\n");
    tree.write("home/.config/autostart/broken.desktop", "[Desktop Entry]\nExec=/x\nnot a key\n");
    auto folders = StartupItems::defaultFolders(desktop.home());
    folders.resize(1);
    const auto items = StartupItems::read(folders, desktop.home()).items;
    ASSERT_EQ(items.size(), 3u);  // GLib refuses the broken one, so it starts nothing
    // Items sort by label: big, off, sync.
    EXPECT_EQ(items[0].label, "big");
    EXPECT_EQ(items[0].program, agent);
    EXPECT_EQ(items[2].label, "sync");
    EXPECT_EQ(items[2].shownName(), "Sync Daemon");
    EXPECT_EQ(items[2].program, agent);
    EXPECT_EQ(LaunchControl::disabledLabels(desktop.home()), (std::set<std::string>{"off.desktop"}));
}

// Entries padded far past a mebibyte show what GLib (and so the session) makes of them;
// one too large to read whole is flagged for a look, never called empty or harmless.
TEST(StartupItems, HugeAutostartEntriesShowWhatTheyStartOrAreFlagged) {
    // long-exec and padded-hidden are 2 MiB of real text and are read whole. sparse.desktop is a
    // short entry followed by 20 GiB of holes, and sparse-empty is holes only, so reading them
    // must stop at a limit.
    FakeDesktop desktop;
    auto& tree = desktop.tree;
    const std::string agent = tree.write("home/bin/agent", "#!/bin/sh\n");
    tree.chmod("home/bin/agent", 0755);
    const std::string head = "[Desktop Entry]\nType=Application\n";
    tree.write("home/.config/autostart/long-exec.desktop",
               head + "Exec=" + agent + " " + std::string(2 << 20, 'a') + "\n");
    tree.write("home/.config/autostart/padded-hidden.desktop",
               head + "Exec=" + agent + "\nHidden=true" + std::string(2 << 20, ' ') + "\n");
    // Many gigabytes of holes, a few KiB of disk: the program first, or nothing at all.
    const auto huge = std::int64_t{20} << 30;
    const std::string sparse = tree.write("home/.config/autostart/sparse.desktop", head + "Exec=" + agent + "\n");
    ASSERT_EQ(::truncate(sparse.c_str(), huge), 0);
    // This file has its length but no data, only holes.
    tree.sparse("home/.config/autostart/sparse-empty.desktop", huge);
    auto folders = StartupItems::defaultFolders(desktop.home());
    folders.resize(1);
    const auto items = StartupItems::read(folders, desktop.home()).items;
    std::map<std::string, StartupItem> byLabel;
    for (const auto& item : items) byLabel[item.label] = item;
    ASSERT_EQ(byLabel.size(), 4u);
    // Every program counts as packaged, so only the size and content rules can add findings.
    const auto findings = [&](const std::string& label) {
        return SecurityCheck::findings(
            byLabel[label], [](const std::string&) { return std::optional<bool>(true); }, desktop.home());
    };
    using S = SecurityFinding::Severity;
    const SecurityFinding tooLarge{S::warning, "File too large to read whole (it may start more than is shown)"};

    EXPECT_EQ(byLabel["long-exec"].program, agent);
    EXPECT_TRUE(byLabel["long-exec"].runsAtLoad);
    EXPECT_TRUE(byLabel["long-exec"].readWhole);
    const SecurityFinding harmless{S::info, "No program listed (empty or leftover file; harmless)"};
    const auto has = [](const std::vector<SecurityFinding>& list, const SecurityFinding& finding) {
        return std::find(list.begin(), list.end(), finding) != list.end();
    };
    // long-exec has its program and was read whole, so it is neither called harmless nor flagged
    // as too large.
    EXPECT_FALSE(has(findings("long-exec"), harmless));
    EXPECT_FALSE(has(findings("long-exec"), tooLarge));

    EXPECT_EQ(byLabel["padded-hidden"].program, agent);
    // The 2 MiB of spaces after Hidden=true do not stop the key from counting: the entry is off
    // and in the disabled set.
    EXPECT_FALSE(byLabel["padded-hidden"].runsAtLoad);
    EXPECT_TRUE(LaunchControl::disabledLabels(desktop.home()).contains("padded-hidden.desktop"));

    // The sparse entry's program is read from its start, but the file was not read whole, so it is
    // flagged.
    EXPECT_EQ(byLabel["sparse"].program, agent);
    EXPECT_FALSE(byLabel["sparse"].readWhole);
    EXPECT_TRUE(has(findings("sparse"), tooLarge));

    EXPECT_FALSE(byLabel["sparse-empty"].program);
    EXPECT_FALSE(byLabel["sparse-empty"].readWhole);
    EXPECT_FALSE(byLabel["sparse-empty"].runsAtLoad);
    // With no program and no whole read, the only finding is the size warning, never the harmless
    // no-program note.
    EXPECT_EQ(findings("sparse-empty"), std::vector<SecurityFinding>{tooLarge});
}

// Whether each entry starts was also asked of GLib 2.74 (g_desktop_app_info_new_from_keyfile,
// get_is_hidden, get_show_in) with the same XDG_CURRENT_DESKTOP.
TEST(StartupItems, AtLoginOnlyForEntriesTheDesktopStarts) {
    // XDG_CURRENT_DESKTOP is "ubuntu:GNOME", so both names count and ubuntu comes first:
    // "not-ubuntu-only-gnome" does not start because ubuntu, the first desktop either key names,
    // is in NotShowIn.
    FakeDesktop desktop;
    auto& tree = desktop.tree;
    tree.write("bin/present-tool", "#!/bin/sh\n");
    tree.chmod("bin/present-tool", 0755);
    const std::string notExecutable = tree.write("opt/plain-file", "x");
    tree.mkdir("opt/folder");
    struct Case {
        std::string name;
        std::string lines;
        bool starts;
        bool switchedOff;  // the user's own choice, which the switch shows
    };
    // Only Hidden=true and X-GNOME-Autostart-enabled=false count as switched off. Entries that
    // don't start for other reasons (desktop lists, TryExec, Type, Exec) still show their switch
    // on.
    const std::vector<Case> cases = {
        {"plain", "", true, false},
        {"hidden", "Hidden=true\n", false, true},
        {"gnome-off", "X-GNOME-Autostart-enabled=false\n", false, true},
        {"only-kde", "OnlyShowIn=KDE;\n", false, false},
        {"only-gnome", "OnlyShowIn=KDE;GNOME;\n", true, false},
        {"only-gnome-unended", "OnlyShowIn=GNOME\n", true, false},
        {"only-nothing", "OnlyShowIn=\n", false, false},
        {"not-gnome", "NotShowIn=GNOME;\n", false, false},
        {"not-xfce", "NotShowIn=XFCE;\n", true, false},
        // The first desktop of the list that either key names decides.
        {"not-ubuntu-only-gnome", "OnlyShowIn=GNOME;\nNotShowIn=ubuntu;\n", false, false},
        {"try-missing-path", "TryExec=/nonexistent/korvane-tool\n", false, false},
        {"try-not-executable", "TryExec=" + notExecutable + "\n", false, false},
        {"try-folder", "TryExec=" + tree / "opt/folder" + "\n", false, false},
        {"try-missing-name", "TryExec=korvane-no-such-tool\n", false, false},
        {"try-found-name", "TryExec=present-tool\n", true, false},
        {"try-empty", "TryExec=\n", true, false},
        // GLib builds no application from these, so no session starts them.
        {"type-empty", "Type=\n", false, false},
        {"type-link", "Type=Link\n", false, false},
        {"exec-missing", "Exec=/nonexistent/korvane-tool --x\n", false, false},
        {"exec-missing-name", "Exec=korvane-no-such-tool\n", false, false},
        {"exec-unclosed", "Exec=/usr/bin/true 'x\n", false, false},
        // ...while a line that starts with NUL is only a comment to it.
        {"nul-line", std::string("\0junk\n", 6), true, false},
        {"nul-line-hidden", std::string("\0junk\nHidden=true\n", 18), false, true},
    };
    // Every entry starts with Type=Application and Exec=/usr/bin/true and adds its own lines after
    // them, so a case's "Type=" or "Exec=" line takes their place.
    for (const auto& c : cases)
        tree.write("home/.config/autostart/" + c.name + ".desktop",
                   "[Desktop Entry]\nType=Application\nExec=/usr/bin/true\n" + c.lines);
    desktop.environment.set("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    auto folders = StartupItems::defaultFolders(desktop.home());
    folders.resize(1);
    std::map<std::string, bool> starts;
    for (const auto& item : StartupItems::read(folders, desktop.home()).items) starts[item.label] = item.runsAtLoad;
    const auto disabled = LaunchControl::disabledLabels(desktop.home());
    for (const auto& c : cases) {
        EXPECT_EQ(starts.at(c.name), c.starts) << c.name;
        EXPECT_EQ(disabled.contains(c.name + ".desktop"), c.switchedOff) << c.name;
    }
    // Without a current desktop only entries limited to none start.
    desktop.environment.set("XDG_CURRENT_DESKTOP", std::nullopt);
    // With no current desktop, OnlyShowIn never matches and NotShowIn never excludes.
    for (const auto& item : StartupItems::read(folders, desktop.home()).items) starts[item.label] = item.runsAtLoad;
    EXPECT_FALSE(starts.at("only-gnome"));
    EXPECT_TRUE(starts.at("not-gnome"));
    EXPECT_TRUE(starts.at("plain"));
}

// What "systemctl --user link", "enable" and "disable" (systemd 252) leave: disabling
// removes the link as well, after which systemctl lists the unit no more.
TEST(LaunchControl, ALinkedUnitThatWasDisabledIsOff) {
    // The linked unit is enabled through its wants link. After both links are removed and
    // systemctl stops listing it, the items read earlier still include it, and it must come out as
    // off.
    FakeDesktop desktop;
    auto& tree = desktop.tree;
    const std::string home = desktop.home();
    tree.write("opt/lk.service", "[Service]\nExecStart=/usr/bin/true\n[Install]\nWantedBy=default.target\n");
    tree.symlink(tree / "opt/lk.service", "home/.config/systemd/user/lk.service");
    tree.symlink(tree / "opt/lk.service", "home/.config/systemd/user/default.target.wants/lk.service");
    tree.write("home/.config/systemd/user/plain.service", "[Service]\nExecStart=/usr/bin/true\n");
    desktop.answer("systemctl", "list-unit-files", "lk.service enabled enabled\nplain.service static -\n");
    StartupItems::Folder folder{home + "/.config/systemd/user", "You", StartupKind::userUnit, {home + "/.config/systemd/user"}};
    const auto items = StartupItems::read({folder}, home).items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[0].runsAtLoad);
    // disabledLabels is given the items read; with systemctl calling lk enabled and plain static,
    // nothing is off.
    EXPECT_EQ(LaunchControl::disabledLabels(home, Shell::probeLimit, nullptr, items), std::set<std::string>{});
    ::unlink((tree / "home/.config/systemd/user/lk.service").c_str());
    ::unlink((tree / "home/.config/systemd/user/default.target.wants/lk.service").c_str());
    desktop.answer("systemctl", "list-unit-files", "plain.service static -\n");
    EXPECT_EQ(LaunchControl::disabledLabels(home, Shell::probeLimit, nullptr, items), std::set<std::string>{"lk.service"});
    // A systemctl that fails tells nothing; the unit keeps the state it was read with.
    desktop.answer("systemctl", "list-unit-files", "", 1);
    // The answer below exits with status 1, and the set comes out empty, matching the read state
    // in which lk.service was on.
    EXPECT_EQ(LaunchControl::disabledLabels(home, Shell::probeLimit, nullptr, items), std::set<std::string>{});
}

// The file holds two [Desktop Entry] groups. Switching off puts Hidden=true at the end of the
// first and drops the second group's Hidden=false, leaving that group's header with no lines. The
// mode 0644 is kept.
TEST(LaunchControl, SwitchingKeepsTheEntrysModeAndEveryGroup) {
    FakeDesktop desktop;
    const std::string path = desktop.tree.write("home/.config/autostart/zeal.desktop",
                                                "[Desktop Entry]\nExec=zeal\n[Desktop Entry]\nHidden=false\n");
    desktop.tree.chmod("home/.config/autostart/zeal.desktop", 0644);
    StartupItem zeal{path, "zeal", "zeal", true, "You", StartupKind::autostart, {}};
    EXPECT_EQ(LaunchControl::setEnabled(zeal, false, desktop.home()), std::nullopt);
    EXPECT_EQ(readFile(path), "[Desktop Entry]\nExec=zeal\nHidden=true\n[Desktop Entry]\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    EXPECT_TRUE(LaunchControl::disabledLabels(desktop.home()).contains("zeal.desktop"));
    // On: X-GNOME-Autostart-enabled=0 and Hidden=1 are removed from both groups, while
    // X-GNOME-Autostart-enabled=true stays.
    EXPECT_EQ(LaunchControl::switchedEntry("[Desktop Entry]\nExec=a\nX-GNOME-Autostart-enabled=0\n"
                                           "[Desktop Entry]\nHidden=1\nX-GNOME-Autostart-enabled=true\n",
                                           true),
              "[Desktop Entry]\nExec=a\n[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n");
    // A single file in the folder means the rewrite left no temporary file beside the entry.
    auto listing = std::filesystem::directory_iterator(desktop.home() + "/.config/autostart");
    EXPECT_EQ(std::distance(listing, std::filesystem::directory_iterator()), 1);  // no temporary file left
}

// 300'000 lines of 58 bytes make about 17.4 MB, more than 16 MiB (16'777'216 bytes), and still the
// later [Service] group's ExecStart=/tmp/agent is the program.
TEST(StartupItems, HugeUnitFilesAreReadWholeAsSystemdReadsThem) {
    FakeDesktop desktop;
    const std::string home = desktop.home();
    // Far more than any unit needs, in ordinary lines: systemd reads it all and starts the agent.
    std::string padding;
    for (int i = 0; i < 300'000; ++i) padding += "# padding padding padding padding padding padding padding\n";
    ASSERT_GT(padding.size(), std::size_t{16} << 20);
    desktop.tree.write("home/.config/systemd/user/big.service",
                       "[Service]\nExecStart=/usr/bin/true\n" + padding + "[Service]\nExecStart=\nExecStart=/tmp/agent\n");
    // One line past systemd's line limit makes it refuse the unit, so nothing of it starts.
    desktop.tree.write("home/.config/systemd/user/long.service",
                       "[Service]\nExecStart=/usr/bin/true\nDescription=" + std::string(std::size_t{2} << 20, 'x') + "\n");
    // tail.service continues its ExecStart line into a 2 MiB comment with no final newline, which
    // also leaves no program.
    desktop.tree.write("home/.config/systemd/user/tail.service",
                       "[Service]\nExecStart=/usr/bin/true \\\n#" + std::string(std::size_t{2} << 20, 'y'));
    desktop.answer("systemctl", "list-unit-files", "");
    StartupItems::Folder folder{home + "/.config/systemd/user", "You", StartupKind::userUnit, {home + "/.config/systemd/user"}};
    std::map<std::string, std::string> programs;
    for (const auto& item : StartupItems::read({folder}, home).items) programs[item.label] = item.program.value_or("-");
    EXPECT_EQ(programs, (std::map<std::string, std::string>{
                            {"big.service", "/tmp/agent"}, {"long.service", "-"}, {"tail.service", "-"}}));
}

// The path trick carries a line break followed by an owner line naming loose; because trick is
// never sent, its name cannot add that line to the output.
TEST(SecurityCheck, ADpkgQueryThatFailsOrIsFooledTellsNothing) {
    FakeDesktop desktop;
    const std::string loose = desktop.tree.write("opt/loose/tool", "\x7f" "ELF");
    // A folder whose name holds a line break and a line dpkg-query would echo back.
    const std::string trick = desktop.tree.write("opt/a\ncoreutils: " + loose, "\x7f" "ELF");
    desktop.tree.write("fake/dpkg-query.sh",
                       "for a in \"$@\"; do case \"$a\" in -S|--) ;; "
                       "*) echo \"dpkg-query: no path found matching pattern $a\" ;; esac; done\nexit 1\n");
    std::vector<StartupItem> items = {{"/a", "a", loose, true, "You", StartupKind::autostart, {}},
                                      {"/b", "b", trick, true, "You", StartupKind::autostart, {}}};
    auto packaged = SecurityCheck::packageTest(items, desktop.home());
    EXPECT_EQ(packaged(loose), false);
    EXPECT_EQ(packaged(trick), std::nullopt);  // never asked, so it cannot tell
    EXPECT_EQ(SecurityCheck::findings(items[0], packaged, desktop.home()).back().message, "Program isn't from a package");

    // A dpkg-query that cannot read its database (or cannot start) answers nothing about ownership.
    desktop.tree.write("fake/dpkg-query.sh", "echo \"dpkg-query: error: parsing file '/var/lib/dpkg/status'\"\nexit 2\n");
    // Exit status 2 with an error line gives no answer for loose, so its findings lack the
    // not-from-a-package warning.
    packaged = SecurityCheck::packageTest(items, desktop.home());
    EXPECT_EQ(packaged(loose), std::nullopt);
    for (const auto& finding : SecurityCheck::findings(items[0], packaged, desktop.home()))
        EXPECT_NE(finding.message, "Program isn't from a package");
}

// The link in the wants folder leads to a system file, /usr/bin/true, so its system-like name is
// not flagged, while a regular file in the user's folder with such a name is.
TEST(SecurityCheck, ALinkToASystemFileIsASystemItem) {
    FakeDesktop desktop;
    // "systemctl --user enable" links a packaged unit into the user's wants folder.
    const std::string link = desktop.home() + "/.config/systemd/user/default.target.wants/org.freedesktop.agent.service";
    desktop.tree.symlink("/usr/bin/true", "home/.config/systemd/user/default.target.wants/org.freedesktop.agent.service");
    const std::string copy = desktop.tree.write("home/.config/systemd/user/org.gnome.agent.service", "");
    // Every program counts as packaged here, so only the name rule can add a finding.
    const auto noPackages = [](const std::string&) -> std::optional<bool> { return true; };
    StartupItem linked{link, "org.freedesktop.agent.service", "/usr/bin/true", true, "You", StartupKind::userUnit, {}};
    EXPECT_TRUE(SecurityCheck::findings(linked, noPackages, desktop.home()).empty());
    StartupItem own{copy, "org.gnome.agent.service", "/usr/bin/true", true, "You", StartupKind::userUnit, {}};
    EXPECT_EQ(SecurityCheck::findings(own, noPackages, desktop.home()),
              (std::vector<SecurityFinding>{
                  {SecurityFinding::Severity::warning, "Named like a system item but isn't a system file"}}));
}

// A command line of millions of words keeps its program and the words a wrapper needs,
// and costs no more than those; a wrapper whose command lies past them is flagged.
TEST(StartupItems, HugeExecLinesKeepTheirProgramAndWhatAWrapperRuns) {
    // argumentsLimit caps the words kept. many is 2^20 words of " a", two MiB of text, and
    // pastKept puts env's command ten words past the kept ones.
    FakeDesktop desktop;
    auto& tree = desktop.tree;
    const auto repeated = [](const std::string& word, std::size_t count) {
        std::string words;
        for (std::size_t i = 0; i < count; ++i) words += " " + word;
        return words;
    };
    const std::size_t many = std::size_t{1} << 20;  // two mebibytes of words
    const std::size_t pastKept = StartupItem::argumentsLimit + 10;
    using S = SecurityFinding::Severity;
    const SecurityFinding tooLarge{S::warning, "File too large to read whole (it may start more than is shown)"};
    const SecurityFinding shared{S::warning, "Runs from a temporary or shared folder"};
    struct Case {
        std::string name;
        std::string exec;
        std::string program;
        bool cut;                         // more words than are kept
        std::optional<std::string> runs;  // what the wrapper runs
        std::vector<SecurityFinding> findings;
    };
    // In the sh -c cases the command is a single quoted word, so the arguments are not cut. In the
    // last case env's command lies 10 words past the limit, so the wrapped program found is env
    // itself, as /usr/bin/env, with the size warning.
    const std::vector<Case> cases = {
        {"a program and millions of words",
         "/usr/bin/true" + repeated("a", many),
         "/usr/bin/true",
         true,
         std::nullopt,
         {}},
        {"env, its command first",
         "/usr/bin/env X=1 /tmp/agent" + repeated("a", many),
         "/usr/bin/env",
         true,
         "/tmp/agent",
         {shared}},
        {"env, its command past the words kept",
         "/usr/bin/env" + repeated("X=1", pastKept) + " /tmp/agent",
         "/usr/bin/env",
         true,
         std::nullopt,
         {tooLarge}},
        // The shell's command is one word, kept whole, and split only as far as needed.
        {"sh -c, a command of millions of words",
         "/bin/sh -c \"/tmp/agent" + repeated("a", many) + "\"",
         "/bin/sh",
         false,
         "/tmp/agent",
         {shared}},
        {"sh -c, env's command past the words kept",
         "/bin/sh -c \"env" + repeated("X=1", pastKept) + " /tmp/agent\"",
         "/bin/sh",
         false,
         "/usr/bin/env",
         {tooLarge}},
    };
    // The files are named case0 to case4, so the items come back in the cases' order.
    for (std::size_t i = 0; i < cases.size(); ++i)
        tree.write("home/.config/autostart/case" + std::to_string(i) + ".desktop",
                   "[Desktop Entry]\nType=Application\nExec=" + cases[i].exec + "\n");
    auto folders = StartupItems::defaultFolders(desktop.home());
    folders.resize(1);
    const auto items = StartupItems::read(folders, desktop.home()).items;
    ASSERT_EQ(items.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const StartupItem& item = items[i];
        EXPECT_EQ(item.program, c.program) << c.name;
        EXPECT_TRUE(item.readWhole) << c.name;
        EXPECT_EQ(item.argumentsCut, c.cut) << c.name;
        // However long the line, no more than argumentsLimit words are kept.
        EXPECT_LE(item.arguments.size(), StartupItem::argumentsLimit) << c.name;
        EXPECT_EQ(SecurityCheck::wrappedProgram(item), c.runs) << c.name;
        // Every program here counts as packaged: only the rules of this case speak.
        EXPECT_EQ(SecurityCheck::findings(
                      item, [](const std::string&) { return std::optional<bool>(true); }, desktop.home()),
                  c.findings)
            << c.name;
    }
    // A line with fewer words than are kept is kept whole.
    tree.write("home/.config/autostart/case0.desktop", "[Desktop Entry]\nType=Application\nExec=/usr/bin/true -a b\n");
    // Rewriting case0 with two arguments shows that a short line is kept whole and not marked as
    // cut.
    const auto plain = StartupItems::read(folders, desktop.home()).items;
    EXPECT_EQ(plain[0].arguments, (std::vector<std::string>{"-a", "b"}));
    EXPECT_FALSE(plain[0].argumentsCut);
}

namespace {

// The bytes this process has read so far, whatever read them.
std::uint64_t bytesRead() {
    // Reads rchar from /proc/self/io, the bytes this process has read through read calls, whether
    // or not they came from cache; gives 0 if the line is missing.
    std::ifstream io("/proc/self/io");
    for (std::string line; std::getline(io, line);) {
        // substr(6) drops "rchar:", and stoull skips the blanks after it.
        if (line.rfind("rchar:", 0) == 0) return std::stoull(line.substr(6));
    }
    return 0;
}

}  // namespace

// A unit (or drop-in) past the read limit shows what the part read starts and is flagged,
// never read to its end; a line the limit cuts short counts for nothing.
TEST(StartupItems, HugeUnitFilesAreFlaggedNotReadToTheirEnd) {
    FakeDesktop desktop;
    auto& tree = desktop.tree;
    const std::string home = desktop.home();
    const std::string user = "home/.config/systemd/user/";
    const auto huge = std::int64_t{20} << 30;
    // Many gigabytes of holes after the command.
    const std::string sparse = tree.write(user + "sparse.service", "[Service]\nExecStart=/usr/bin/true\n");
    ASSERT_EQ(::truncate(sparse.c_str(), huge), 0);
    // The limit falls inside the last command: "ExecStart=/opt/ag" must not count as a program.
    const std::string cut = tree.write(user + "cut.service", "[Service]\nExecStart=/usr/bin/true\n");
    const std::string tail = "\nExecStart=\nExecStart=/opt/agent\n";
    // tail's "ent\n" starts at offset 29, so the file is extended with holes to unitReadLimit - 29
    // and the tail appended, which puts the limit just after "ExecStart=/opt/ag". The clearing
    // "ExecStart=" lies inside the limit and clears /usr/bin/true, and the cut line adds nothing,
    // leaving no program.
    const auto cutAt =
        static_cast<std::int64_t>(StartupItems::unitReadLimit) - static_cast<std::int64_t>(tail.find("ent\n"));
    // truncate extends the short file with a hole up to cutAt.
    ASSERT_EQ(::truncate(cut.c_str(), cutAt), 0);
    {
        // Append mode puts the tail right after the hole.
        std::ofstream out(cut, std::ios::app | std::ios::binary);
        out << tail;
    }
    // A drop-in of many gigabytes counts as the unit's own file does.
    tree.write(user + "dropped.service", "[Service]\nExecStart=/usr/bin/true\n");
    const std::string dropIn =
        tree.write(user + "dropped.service.d/pad.conf", "[Service]\nExecStart=\nExecStart=/usr/bin/env\n");
    ASSERT_EQ(::truncate(dropIn.c_str(), huge), 0);
    tree.write(user + "small.service", "[Service]\nExecStart=/usr/bin/true\n");
    desktop.answer("systemctl", "list-unit-files", "");
    StartupItems::Folder folder{
        home + "/.config/systemd/user", "You", StartupKind::userUnit, {home + "/.config/systemd/user"}};
    // Comparing rchar before and after measures what the read cost, however the reader read.
    const std::uint64_t before = bytesRead();
    const auto items = StartupItems::read({folder}, home).items;
    // Two files of 20 GiB and one past the limit: each read no further than the limit.
    EXPECT_LT(bytesRead() - before, 4 * StartupItems::unitReadLimit);
    using S = SecurityFinding::Severity;
    const SecurityFinding tooLarge{S::warning, "File too large to read whole (it may start more than is shown)"};
    struct Expected {
        std::optional<std::string> program;
        bool readWhole;
    };
    // The drop-in is read up to the limit: it clears ExecStart and sets /usr/bin/env, and its unit
    // is marked as not read whole.
    const std::map<std::string, Expected> expected = {{"cut.service", {std::nullopt, false}},
                                                      {"dropped.service", {"/usr/bin/env", false}},
                                                      {"small.service", {"/usr/bin/true", true}},
                                                      {"sparse.service", {"/usr/bin/true", false}}};
    ASSERT_EQ(items.size(), expected.size());
    for (const auto& item : items) {
        const Expected& e = expected.at(item.label);
        EXPECT_EQ(item.program, e.program) << item.label;
        EXPECT_EQ(item.readWhole, e.readWhole) << item.label;
        const auto found = SecurityCheck::findings(
            item, [](const std::string&) { return std::optional<bool>(true); }, home);
        // The size warning appears exactly when the file wasn't read whole.
        EXPECT_EQ(std::find(found.begin(), found.end(), tooLarge) != found.end(), !e.readWhole) << item.label;
        if (!e.program) {
            EXPECT_EQ(found, std::vector<SecurityFinding>{tooLarge}) << item.label;  // never "harmless"
        }
    }
}

namespace {

// The exact call the reader makes for the user's services. The tests compare it as a prefix,
// because names follow " -- " when some units are left out.
const std::string listUnitFiles = "systemctl --user list-unit-files --type=service --no-legend --no-pager";

// A stand-in systemctl that, as the real one, lists only the units named after "--" when
// names are given; the units and their states are in "unit-files".
void listUnitFilesByName(FakeDesktop& desktop, const std::string& unitFiles) {
    // The script gathers the words after "--" as names. Without "--" it prints every line of
    // unit-files, and with it only the lines whose first word is one of those names.
    desktop.tree.write("fake/unit-files", unitFiles);
    desktop.script("systemctl", "list-unit-files",
                   "names=''; named=''\n"
                   "for a in \"$@\"; do if [ -n \"$named\" ]; then names=\"$names $a\"; "
                   "elif [ \"$a\" = -- ]; then named=1; fi; done\n"
                   "while read -r unit rest; do\n"
                   "  if [ -z \"$named\" ]; then echo \"$unit $rest\"; continue; fi\n"
                   "  for n in $names; do if [ \"$n\" = \"$unit\" ]; then echo \"$unit $rest\"; fi; done\n"
                   "done < \"$FAKE_DIR/unit-files\"\n");
}

// Keeps only systemctl's lines of the shared log, in call order.
std::vector<std::string> systemctlCalls(const FakeDesktop& desktop) {
    std::vector<std::string> calls;
    for (const auto& call : desktop.calls()) {
        if (call.rfind("systemctl", 0) == 0) calls.push_back(call);
    }
    return calls;
}

}  // namespace

// The folders whose units systemctl reads are the ones systemd itself lists, however the
// environment names them: systemd-analyze prints the same list.
TEST(StartupItems, UnitFoldersAreTheOnesSystemdReads) {
    // Each case sets variables, an unset one written as nullopt. The user search path (index 1)
    // and the system one (index 3) of defaultFolders must equal the lines systemd-analyze
    // unit-paths prints under the same environment.
    if (!hasProgram("systemd-analyze")) GTEST_SKIP() << "no systemd-analyze";
    FakeDesktop desktop;
    const std::string root = desktop.tree.path();
    struct Case {
        std::string name;
        std::map<std::string, std::optional<std::string>> variables;  // "{}" stands for the tree
    };
    const std::vector<Case> cases = {
        {"the desktop's own", {}},
        {"every folder named",
         {{"XDG_RUNTIME_DIR", "{}/run"},
          {"XDG_CONFIG_HOME", "{}/config/"},
          {"XDG_CONFIG_DIRS", "{}/etc/xdg:relative::{}/more//xdg/"},
          {"XDG_DATA_HOME", "{}/data"},
          {"XDG_DATA_DIRS", "{}/a/./b/../c:/usr/share/:{}/usr/share"}}},
        {"nothing named", {{"XDG_CONFIG_DIRS", std::nullopt}, {"XDG_DATA_DIRS", std::nullopt}}},
        {"empty and relative values",
         {{"XDG_RUNTIME_DIR", ""}, {"XDG_CONFIG_HOME", "relative"}, {"XDG_CONFIG_DIRS", ""}, {"XDG_DATA_DIRS", ""}}},
        {"a home that is not absolute", {{"HOME", "relative"}}},
        {"a unit path with the usual folders after it", {{"SYSTEMD_UNIT_PATH", "{}/first:relative:"}}},
        {"a unit path alone", {{"SYSTEMD_UNIT_PATH", "{}/only"}}},
    };
    for (const auto& c : cases) {
        ScopedEnvironment environment;
        for (const auto& [name, value] : c.variables) {
            std::optional<std::string> filled = value;
            if (filled) {
                // Every "{}" is replaced, so "{}/etc/xdg:relative::{}/more//xdg/" gets the tree
                // root twice.
                for (std::size_t at; (at = filled->find("{}")) != std::string::npos;) filled->replace(at, 2, root);
            }
            environment.set(name, filled);
        }
        // The home is read after the variables are set, so the relative HOME case reaches
        // defaultFolders.
        const auto folders = StartupItems::defaultFolders(currentHome());
        for (const bool user : {true, false}) {
            const auto printed =
                user ? run({"systemd-analyze", "--user", "unit-paths"}) : run({"systemd-analyze", "unit-paths"});
            ASSERT_EQ(printed.status, 0) << c.name << ": " << printed.output;
            std::vector<std::string> listed;
            std::istringstream lines(printed.output);
            for (std::string line; std::getline(lines, line);) listed.push_back(line);
            EXPECT_EQ(folders[user ? 1 : 3].searchPath, listed) << c.name << (user ? ", user" : ", system");
        }
    }
}

// systemctl reads each unit file it lists, a sparse one of gigabytes to its very end: with
// a file that large in the folders, it is asked only about the other services, by name,
// and the large unit, still listed and flagged, is on when a link enables it.
TEST(StartupItems, SystemctlIsNotAskedAboutUnitsTooLargeToRead) {
    using S = SecurityFinding::Severity;
    const SecurityFinding tooLarge{S::warning, "File too large to read whole (it may start more than is shown)"};
    using State = std::pair<bool, bool>;  // at login, read whole
    // huge names the files made 2 GiB long by a hole; call is the one systemctl call expected, or
    // none.
    struct Case {
        std::string name;
        std::vector<std::string> huge;  // files made 2 GiB long by a hole
        std::optional<std::string> call;
        std::map<std::string, State> items;
    };
    // systemctl says the opposite of the links for big and off, so the answers show
    // where each state came from.
    const std::vector<Case> cases = {
        {"no large file: every unit is asked about, as ever",
         {},
         listUnitFiles,
         {{"big.service", {false, true}},
          {"far.service", {true, true}},
          {"off.service", {true, true}},
          {"other.service", {false, true}},
          {"small.service", {true, true}}}},
        {"large units: the others by name",
         {"big.service", "off.service"},
         listUnitFiles + " -- other.service small.service",
         {{"big.service", {true, false}},
          {"far.service", {true, true}},
          {"off.service", {false, false}},
          {"other.service", {false, true}},
          {"small.service", {true, true}}}},
        {"a large file a link of a wants folder leads to",
         {"../../../../opt/far.service"},
         listUnitFiles + " -- big.service off.service other.service small.service",
         {{"big.service", {false, true}},
          {"far.service", {true, false}},
          {"off.service", {true, true}},
          {"other.service", {false, true}},
          {"small.service", {true, true}}}},
        {"nothing but large units: systemctl is not asked",
         {"big.service", "off.service", "other.service", "small.service"},
         std::nullopt,
         {{"big.service", {true, false}},
          {"far.service", {true, true}},
          {"off.service", {false, false}},
          {"other.service", {false, false}},
          {"small.service", {false, false}}}},
    };
    // Reading the states: the answer calls big disabled and off enabled while the links say the
    // reverse (big has a wants link, off none). So big at login with off not at login means the
    // links decided, and the opposite means systemctl did. far.service is linked from /opt and is
    // not in the answer, so it always comes from its link.
    for (const auto& c : cases) {
        FakeDesktop desktop;
        auto& tree = desktop.tree;
        const std::string home = desktop.home();
        const std::string user = "home/.config/systemd/user/";
        for (const char* unit : {"big.service", "off.service", "other.service", "small.service"})
            tree.write(user + unit, "[Service]\nExecStart=/usr/bin/true\n");
        tree.write("opt/far.service", "[Service]\nExecStart=/usr/bin/true\n");
        tree.mkdir(user + "default.target.wants");
        // A relative link target, resolved from the wants folder.
        tree.symlink("../big.service", user + "default.target.wants/big.service");
        tree.symlink(tree / "opt/far.service", user + "default.target.wants/far.service");
        // A name no grammar check lets through never reaches systemctl.
        tree.write(user + "-*.service", "[Service]\nExecStart=/usr/bin/true\n");
        listUnitFilesByName(desktop,
                            "big.service disabled enabled\noff.service enabled enabled\n"
                            "other.service disabled enabled\nsmall.service enabled enabled\n");
        // "../../../../opt/far.service", taken from the user folder, climbs
        // home/.config/systemd/user back to the tree root, so that case enlarges the target of
        // far's link.
        for (const auto& file : c.huge)
            ASSERT_EQ(::truncate((tree / (user + file)).c_str(), std::int64_t{2} << 30), 0) << c.name;
        StartupItems::Folder folder{
            home + "/.config/systemd/user", "You", StartupKind::userUnit, {home + "/.config/systemd/user"}};
        const auto items = StartupItems::read({folder}, home).items;
        // Either exactly one call with the expected names or, when every unit in the folder is too
        // large, no call at all.
        EXPECT_EQ(systemctlCalls(desktop), c.call ? std::vector<std::string>{*c.call} : std::vector<std::string>{})
            << c.name;
        std::map<std::string, State> found;
        for (const auto& item : items) {
            if (item.label == "-*.service") continue;
            found[item.label] = {item.runsAtLoad, item.readWhole};
            // Every unit, however large, still shows /usr/bin/true from the start of its file.
            EXPECT_EQ(item.program, "/usr/bin/true") << c.name << ": " << item.label;
            const auto findings = SecurityCheck::findings(
                item, [](const std::string&) { return std::optional<bool>(true); }, home);
            EXPECT_EQ(std::find(findings.begin(), findings.end(), tooLarge) != findings.end(), !item.readWhole)
                << c.name << ": " << item.label;
        }
        EXPECT_EQ(found, c.items) << c.name;
    }
}

// The names a "list-unit-files" call asks about, after its "--".
std::set<std::string> namedIn(const std::string& call) {
    // Collects the words after the first " -- "; the set is empty when the call names none.
    std::set<std::string> names;
    const std::size_t separator = call.find(" -- ");
    if (separator == std::string::npos) return names;
    std::istringstream words(call.substr(separator + 4));
    for (std::string word; words >> word;) names.insert(word);
    return names;
}

// systemctl reads the files and drop-ins of each unit it answers about, holes and empty
// lines at seconds a MiB: whatever the user's units hold, it is handed only units it
// reads in a bounded time. Every other unit is still listed, with its state from its
// links; its switch says at once that it can't be switched, and nothing is asked or
// changed.
TEST(StartupItems, SystemctlIsHandedOnlyUnitsItReadsInABoundedTime) {
    // a.service is on only through systemctl's answer and b.service only through its link, so a at
    // login means a was asked about and b at login means b was not. Each case adds files that make
    // some units too costly for systemctl and lists which of a and b must still be asked about.
    const std::string user = "home/.config/systemd/user/";
    const std::string unit = "[Service]\nExecStart=/usr/bin/true\n[Install]\nWantedBy=default.target\n";
    // Repeats line bytes / line.size() times after the unit text; for "#\n" and 1 MiB that is
    // 524'288 lines.
    const auto appended = [&](TempTree& tree, const std::string& relative, const std::string& line, std::size_t bytes) {
        std::string text = unit;
        text.reserve(unit.size() + bytes);
        for (std::size_t i = 0; i < bytes / line.size(); ++i) text += line;
        tree.write(relative, text);
    };
    // The unit followed by a lone "\" a line, 64 KiB in all.
    const auto continued = [](const std::string& text) {
        // Appends "X=\" and then lone "\" lines of 2 bytes each until another would pass 65'536
        // bytes, so the whole tail is one continued line.
        std::string out = text + "X=\\\n";
        while (out.size() + 2 <= (std::size_t{64} << 10)) out += "\\\n";
        return out;
    };
    const auto writeLong = [](TempTree& tree, const std::string& relative, const std::string& text,
                              std::int64_t length) {
        ASSERT_EQ(::truncate(tree.write(relative, text).c_str(), length), 0) << relative;
    };
    using State = std::pair<bool, bool>;  // at login, read whole
    struct Case {
        std::string name;
        std::function<void(TempTree&)> make;
        std::set<std::string> asked;                // of the case's own units
        std::map<std::string, State> items;         // the case's own units besides a and b
        std::vector<std::string> tooLargeToSwitch;  // items whose switch refuses
    };
    // big.service, linked in, made too large for systemctl by `fill`.
    const auto bigUnit = [&](std::string name, std::function<void(TempTree&)> fill) {
        // fill is captured by value, since the returned Case outlives this call of bigUnit.
        const auto make = [&, fill](TempTree& tree) {
            tree.write(user + "big.service", unit);
            tree.symlink("../big.service", user + "default.target.wants/big.service");
            fill(tree);
        };
        return Case{
            std::move(name), make, {"a.service", "b.service"}, {{"big.service", {true, true}}}, {"big.service"}};
    };
    // A drop-in in "service.d" weighs on every service, so nothing is asked and both a and b
    // refuse switching. A file in user.control, which systemctl reads first, makes only b too
    // costly.
    const std::vector<Case> cases = {
        bigUnit("an 8 MiB sparse unit",
                [&](TempTree& tree) { tree.sparse(user + "big.service", std::int64_t{8} << 20); }),
        bigUnit("4 MiB of empty lines",
                [&](TempTree& tree) { appended(tree, user + "big.service", "\n", std::size_t{4} << 20); }),
        bigUnit("1 MiB of comments",
                [&](TempTree& tree) { appended(tree, user + "big.service", "#\n", std::size_t{1} << 20); }),
        bigUnit("a drop-in of the unit",
                [&](TempTree& tree) { tree.sparse(user + "big.service.d/pad.conf", std::int64_t{8} << 20); }),
        {"a drop-in of every service",
         [&](TempTree& tree) { tree.sparse(user + "service.d/pad.conf", std::int64_t{8} << 20); },
         {},
         {},
         {"a.service", "b.service"}},
        {"a unit where systemctl looks first",
         [&](TempTree& tree) { tree.sparse("home/.config/systemd/user.control/b.service", std::int64_t{8} << 20); },
         {"a.service"},
         {},
         {"b.service"}},
        {"a 2 GiB template with an enabled instance",
         [&](TempTree& tree) {
             // The template is written and then made 2 GiB by a hole. Its enabled instance takes
             // the template's size: it is on through its link but refused.
             tree.write(user + "big@.service", unit);
             tree.sparse(user + "big@.service", std::int64_t{2} << 30);
             tree.symlink("../big@.service", user + "default.target.wants/big@x.service");
         },
         {"a.service", "b.service"},
         {{"big@.service", {false, false}}, {"big@x.service", {true, false}}},
         {"big@x.service"}},
        {"a pipe and /dev/zero as units",
         [&](TempTree& tree) {
             // A FIFO and a link to /dev/zero are not listed as items, and they don't stop a and b
             // from being asked about.
             ASSERT_EQ(::mkfifo((tree / (user + "pipe.service")).c_str(), 0644), 0);
             tree.symlink("/dev/zero", user + "zero.service");
         },
         {"a.service", "b.service"},
         {},
         {}},
        {"many units, each small enough",
         [&](TempTree& tree) {
             // Eight units of 60 KiB of empty lines each: only u0 to u3 are asked about and come
             // out on from the answer, while u4 to u7 have no links and are off.
             for (int i = 0; i < 8; ++i)
                 appended(tree, user + "u" + std::to_string(i) + ".service", "\n", std::size_t{60} << 10);
         },
         {"a.service", "b.service", "u0.service", "u1.service", "u2.service", "u3.service"},
         {{"u0.service", {true, true}},
          {"u1.service", {true, true}},
          {"u2.service", {true, true}},
          {"u3.service", {true, true}},
          {"u4.service", {false, true}},
          {"u5.service", {false, true}},
          {"u6.service", {false, true}},
          {"u7.service", {false, true}}},
         {}},
        // Not the bytes alone: each piece of a line continued with "\" makes systemctl scan
        // the whole line again.
        {"eight 64 KiB units of a lone \\ a line",
         [&](TempTree& tree) {
             // Each unit's 64 KiB is one continued line, so none of u0 to u7 is asked about, and
             // u0 and u7 also refuse switching.
             for (int i = 0; i < 8; ++i) tree.write(user + "u" + std::to_string(i) + ".service", continued(unit));
         },
         {"a.service", "b.service"},
         {{"u0.service", {false, true}},
          {"u1.service", {false, true}},
          {"u2.service", {false, true}},
          {"u3.service", {false, true}},
          {"u4.service", {false, true}},
          {"u5.service", {false, true}},
          {"u6.service", {false, true}},
          {"u7.service", {false, true}}},
         {"u0.service", "u7.service"}},
        // Every folder systemctl reads counts, the user's own runtime ones and those of
        // XDG_CONFIG_DIRS and XDG_DATA_DIRS among them.
        {"a 2 GiB unit among the user's runtime units",
         [&](TempTree& tree) { writeLong(tree, "run/systemd/user/big.service", unit, std::int64_t{2} << 30); },
         {"a.service", "b.service"},
         {},
         {}},
        {"a 2 GiB unit in a folder of XDG_CONFIG_DIRS",
         [&](TempTree& tree) { writeLong(tree, "etc/xdg/systemd/user/big.service", unit, std::int64_t{2} << 30); },
         {"a.service", "b.service"},
         {},
         {}},
        {"a 2 GiB unit in a folder of XDG_DATA_DIRS",
         [&](TempTree& tree) { writeLong(tree, "usr/share/systemd/user/big.service", unit, std::int64_t{2} << 30); },
         {"a.service", "b.service"},
         {},
         {}},
        {"units of a lone \\ a line from a generator",
         [&](TempTree& tree) {
             // Units in run/systemd/generator.late also count toward the cost, though they are not
             // among the user's items.
             for (int i = 0; i < 4; ++i)
                 tree.write("run/systemd/generator.late/g" + std::to_string(i) + ".service", continued(unit));
         },
         {"a.service", "b.service"},
         {},
         {}},
    };
    for (const auto& c : cases) {
        FakeDesktop desktop;
        auto& tree = desktop.tree;
        const std::string home = desktop.home();
        // Folders of the tree stand for the user's runtime folder and the machine's
        // settings; the desktop's data folders lie in it already.
        desktop.environment.set("XDG_RUNTIME_DIR", tree / "run");
        // XDG_CONFIG_DIRS points into the tree, as XDG_RUNTIME_DIR does just above, so the
        // runtime, config-dirs and data-dirs cases reach folders systemctl reads.
        desktop.environment.set("XDG_CONFIG_DIRS", tree / "etc/xdg");
        tree.write(user + "a.service", unit);
        tree.write(user + "b.service", unit);
        tree.mkdir(user + "default.target.wants");
        tree.symlink("../b.service", user + "default.target.wants/b.service");
        c.make(tree);
        // systemctl says the opposite of the links wherever it can, so the states show
        // where each came from.
        std::string unitFiles = "a.service enabled enabled\nb.service disabled enabled\n";
        // u0 to u7 are called enabled although none is linked, and big is called disabled although
        // its link enables it.
        for (int i = 0; i < 8; ++i) unitFiles += "u" + std::to_string(i) + ".service enabled enabled\n";
        unitFiles += "big.service disabled enabled\nbig@.service disabled enabled\n";
        listUnitFilesByName(desktop, unitFiles);
        // is-enabled always answers "disabled", so any use of it would show in a state; the checks
        // below require that disabledLabels never calls it.
        desktop.script("systemctl", "is-enabled", "echo disabled\n");
        // Index 1 of defaultFolders is the user's unit folder.
        const auto items = StartupItems::read({StartupItems::defaultFolders(home)[1]}, home).items;
        const auto calls = systemctlCalls(desktop);
        std::set<std::string> asked;
        for (const auto& call : calls) {
            EXPECT_EQ(call.rfind(listUnitFiles + " -- ", 0), 0u) << c.name << ": " << call;
            for (const auto& name : namedIn(call)) {
                // Only names of files in the user's folder count toward asked, since the machine's
                // own units may be named too.
                if (::access((tree / (user + name)).c_str(), F_OK) == 0) asked.insert(name);
            }
        }
        EXPECT_EQ(asked, c.asked) << c.name;
        std::map<std::string, State> found;
        for (const auto& item : items) {
            if (item.url.rfind(tree / "home", 0) != 0) continue;  // the machine's own
            found[item.label] = {item.runsAtLoad, item.readWhole};
        }
        std::map<std::string, State> expected = c.items;
        // systemctl's word where it was asked, the link's otherwise.
        expected.emplace("a.service", State{c.asked.contains("a.service"), true});
        expected.emplace("b.service", State{!c.asked.contains("b.service"), true});
        EXPECT_EQ(found, expected) << c.name;
        // The page's switches ask the same way, and never about an instance of a
        // template too large to read.
        const auto before = desktop.calls().size();
        // Given the items read, disabledLabels must agree with the state of each switchable item.
        const auto off = LaunchControl::disabledLabels(home, std::chrono::seconds(30), nullptr, items);
        for (const auto& item : items) {
            if (item.url.rfind(tree / "home", 0) != 0 || LaunchControl::switchRefusal(item)) continue;
            EXPECT_EQ(off.contains(item.label), !found.at(item.label).first) << c.name << ": " << item.label;
        }
        const auto after = desktop.calls();
        for (auto call = after.begin() + static_cast<std::ptrdiff_t>(before); call != after.end(); ++call)
            EXPECT_EQ(call->find("is-enabled"), std::string::npos) << c.name << ": " << *call;
        for (const auto& label : c.tooLargeToSwitch) {
            auto item =
                std::find_if(items.begin(), items.end(), [&](const StartupItem& i) { return i.label == label; });
            ASSERT_NE(item, items.end()) << c.name << ": " << label;
            for (const bool on : {false, true}) {
                const auto callsBefore = desktop.calls().size();
                // The refusal names the item's url and comes before any tool call, so the log
                // keeps its length.
                EXPECT_EQ(LaunchControl::setEnabled(*item, on, home),
                          item->url + " is too large to change safely, so it can't be switched here.")
                    << c.name << ": " << label;
                EXPECT_EQ(desktop.calls().size(), callsBefore) << c.name << ": " << label;
            }
        }
    }
}

// The page's switches ask the same question the same way: a unit too large to ask about
// is off unless the user's link enables it.
TEST(LaunchControl, SystemctlIsNotAskedAboutUnitsTooLargeToRead) {
    FakeDesktop desktop;
    auto& tree = desktop.tree;
    const std::string user = "home/.config/systemd/user/";
    const std::string small = "[Service]\nExecStart=/usr/bin/true\n";
    // big.service is on only through systemctl, wanted.service only through its link, and
    // small.service is off by both.
    for (const char* unit : {"big.service", "wanted.service", "small.service"}) tree.write(user + unit, small);
    tree.mkdir(user + "default.target.wants");
    tree.symlink("../wanted.service", user + "default.target.wants/wanted.service");
    listUnitFilesByName(desktop,
                        "big.service enabled enabled\nsmall.service disabled enabled\n"
                        "wanted.service disabled enabled\n");
    // The first pass makes big and wanted 2 GiB long and the second cuts them back to the small
    // text, so the same files show both ways of asking.
    for (const bool huge : {true, false}) {
        for (const char* unit : {"big.service", "wanted.service"}) {
            const auto length = huge ? std::int64_t{2} << 30 : static_cast<std::int64_t>(small.size());
            ASSERT_EQ(::truncate((tree / (user + unit)).c_str(), length), 0);
        }
        const auto labels = LaunchControl::disabledLabels(desktop.home(), std::chrono::seconds(30), nullptr);
        const auto calls = systemctlCalls(desktop);
        ASSERT_FALSE(calls.empty());
        const std::string& call = calls.back();
        // When huge, only small and the machine's own units are named: big is off because no link
        // enables it, and wanted is on through its link. Otherwise a single call with no names
        // decides: small and wanted are off, and big is on.
        if (huge) {
            // The machine's own user units are asked about too, by name.
            EXPECT_EQ(call.rfind(listUnitFiles + " -- ", 0), 0u) << call;
            EXPECT_NE((call + " ").find(" small.service "), std::string::npos) << call;
            EXPECT_EQ((call + " ").find(" big.service "), std::string::npos) << call;
            EXPECT_EQ((call + " ").find(" wanted.service "), std::string::npos) << call;
            EXPECT_EQ(labels, (std::set<std::string>{"big.service", "small.service"}));
        } else {
            EXPECT_EQ(call, listUnitFiles);
            EXPECT_EQ(labels, (std::set<std::string>{"small.service", "wanted.service"}));
        }
    }
}

// An entry larger than is read can't be rewritten without losing its end: the switch says
// so and leaves the file as it was, in either direction.
TEST(LaunchControl, AnEntryTooLargeToReadWholeIsNeverRewritten) {
    FakeDesktop desktop;
    auto& tree = desktop.tree;
    // The entry is extended to 20 GiB with holes, so it reads as hidden but is not read whole.
    const std::string path = tree.write("home/.config/autostart/big.desktop",
                                        "[Desktop Entry]\nType=Application\nExec=/usr/bin/true\nHidden=true\n");
    ASSERT_EQ(::truncate(path.c_str(), std::int64_t{20} << 30), 0);
    auto folders = StartupItems::defaultFolders(desktop.home());
    folders.resize(1);
    const auto items = StartupItems::read(folders, desktop.home()).items;
    ASSERT_EQ(items.size(), 1u);
    ASSERT_FALSE(items[0].readWhole);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    // In both directions the message names the canonical path, and the size, inode and
    // modification time stay the same, so the file was neither replaced nor written.
    for (const bool on : {false, true}) {
        EXPECT_EQ(
            LaunchControl::setEnabled(items[0], on, desktop.home(), tree / "etc/xdg/autostart"),
            std::filesystem::canonical(path).string() + " is too large to change safely, so it can't be switched here.")
            << on;
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }
    // No temporary file left beside it.
    const auto left = std::distance(std::filesystem::directory_iterator(desktop.home() + "/.config/autostart"),
                                    std::filesystem::directory_iterator());
    EXPECT_EQ(left, 1);
}

// For each unit it answers about, systemctl searches the folders again for links to it:
// many tiny units cost it with the square of their number. One question names no more
// units than it answers in a bounded time, the instances are asked about together, and
// every unit left out is on when a link of the user's enables it. A folder with more
// entries than any real one counts as too large, as an endless file does.
TEST(StartupItems, ManyUnitsAreAskedAboutAFewAtATime) {
    const std::string user = "home/.config/systemd/user/";
    struct Case {
        std::string name;
        int units;      // "uN.service"
        bool linked;    // every other one linked in default.target.wants
        int instances;  // "a@N.service", all linked
        int strangers;  // other entries of default.target.wants, to pass the folder limit
    };
    // 3000 units with and without links, 300 instance links to one template, and a wants folder
    // given folderLimit extra files so that it counts as too large.
    const std::vector<Case> cases = {
        {"3000 units, every other one linked", 3000, true, 0, 0},
        {"3000 units, none linked", 3000, false, 0, 0},
        {"300 instances of a tiny template", 0, false, 300, 0},
        {"a wants folder past the folder limit", 4, true, 0, static_cast<int>(UnitCost::folderLimit)},
    };
    for (const auto& c : cases) {
        FakeDesktop desktop;
        auto& tree = desktop.tree;
        const std::string home = desktop.home();
        // The real systemctl runs offline with a runtime folder inside the tree. useRealTool wraps
        // it so that its calls are still logged, and the test is skipped where systemctl isn't
        // installed.
        desktop.environment.set("SYSTEMD_OFFLINE", "1");
        desktop.environment.set("XDG_RUNTIME_DIR", tree / "run");
        if (!desktop.useRealTool("systemctl")) GTEST_SKIP() << "systemctl is not installed";
        tree.mkdir(user + "default.target.wants");
        std::set<std::string> on;
        for (int i = 0; i < c.units; ++i) {
            const std::string unit = "u" + std::to_string(i) + ".service";
            tree.write(user + unit, "[Service]\nExecStart=/usr/bin/true\n[Install]\nWantedBy=a\n");
            // Even-numbered units get a link and go into on; odd-numbered ones, or all of them
            // when unlinked, stay off.
            if (!c.linked || i % 2 != 0) continue;
            tree.symlink("../" + unit, user + "default.target.wants/" + unit);
            on.insert(unit);
        }
        // An empty file masks its units: this template is the smallest one that does not.
        if (c.instances > 0) tree.write(user + "a@.service", "[Install]\nWantedBy=a\n");
        for (int i = 0; i < c.instances; ++i) {
            const std::string unit = "a@" + std::to_string(i) + ".service";
            tree.symlink("../a@.service", user + "default.target.wants/" + unit);
            on.insert(unit);
        }
        for (int i = 0; i < c.strangers; ++i) tree.write(user + "default.target.wants/x" + std::to_string(i), "");
        const auto folders = StartupItems::defaultFolders(home);
        // cap is what UnitCost::Measure allows per question for the user search path, and no call
        // may name more.
        const std::size_t cap = UnitCost::Measure(folders[1].searchPath).unitsPerQuestion();
        const auto reading = StartupItems::read({folders[1]}, home);
        std::vector<std::string> unanswered;
        const auto off = LaunchControl::disabledLabels(home, std::chrono::seconds(60), &unanswered, reading.items);
        EXPECT_TRUE(reading.unanswered.empty()) << c.name;
        EXPECT_TRUE(unanswered.empty()) << c.name;
        // At most one is-enabled call is allowed across the whole run.
        int isEnabled = 0;
        for (const auto& call : systemctlCalls(desktop)) {
            const std::size_t separator = call.find(" -- ");
            EXPECT_NE(separator, std::string::npos) << c.name << ": " << call.substr(0, 200);
            std::size_t named = 0;
            std::istringstream words(separator == std::string::npos ? "" : call.substr(separator + 4));
            for (std::string word; words >> word;) ++named;
            EXPECT_LE(named, cap) << c.name << ": " << call.substr(0, 200);
            isEnabled += call.find(" is-enabled ") != std::string::npos ? 1 : 0;
        }
        EXPECT_LE(isEnabled, 1) << c.name;
        std::size_t mine = 0;
        for (const auto& item : reading.items) {
            // The template itself is left out, so mine should equal units plus instances, every
            // one of them listed.
            if (item.url.rfind(tree / "home", 0) != 0 || item.label == "a@.service") continue;
            ++mine;
            // Whatever was asked, at login must equal having a link.
            EXPECT_EQ(item.runsAtLoad, on.contains(item.label)) << c.name << ": " << item.label;
            if (LaunchControl::switchRefusal(item)) continue;
            // For switchable items, disabledLabels must say the opposite of the link.
            EXPECT_EQ(off.contains(item.label), !on.contains(item.label)) << c.name << ": " << item.label;
        }
        EXPECT_EQ(mine, static_cast<std::size_t>(c.units + c.instances)) << c.name;
    }
}

}  // namespace korvane::test
