#include "apps/startup_items.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "apps/launch_control.h"
#include "apps/security_check.h"
#include "fake_desktop.h"

namespace korvane {

void PrintTo(const SecurityFinding& finding, std::ostream* out) {
    *out << (finding.severity == SecurityFinding::Severity::warning ? "warning: " : "info: ") << finding.message;
}

}  // namespace korvane

namespace korvane::test {

namespace {

struct StartupFixture {
    FakeDesktop desktop;
    std::string home = desktop.home();
    std::vector<StartupItems::Folder> folders;

    StartupFixture() {
        auto& tree = desktop.tree;
        tree.write("home/.config/autostart/zeal.desktop", "[Desktop Entry]\nType=Application\nExec=zeal --hide %U\n");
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
        folders = StartupItems::defaultFolders(home);
        folders[2].path = tree / "etc/xdg/autostart";
        folders[3].path = tree / "etc/systemd/system";
    }
};

}  // namespace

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
    EXPECT_EQ(items[0].program, "/opt/backup/run");
    EXPECT_FALSE(items[1].program);
    EXPECT_EQ(items[2].program, "zeal");  // as written; the check looks it up
    EXPECT_TRUE(items[2].runsAtLoad);
    EXPECT_EQ(items[4].program, "/usr/bin/sync-daemon");
    EXPECT_FALSE(items[3].program);
    EXPECT_EQ(items[6].kind, StartupKind::systemUnit);
    EXPECT_TRUE(items[6].runsAtLoad);  // linked from multi-user.target.wants
}

TEST(StartupItems, UnitEnablementComesFromSystemctlOnce) {
    StartupFixture fixture;
    const auto items = StartupItems::items(fixture.folders);
    std::map<std::string, bool> atLoad;
    for (const auto& item : items) atLoad[item.label] = item.runsAtLoad;
    EXPECT_TRUE(atLoad["sync.service"]);
    EXPECT_FALSE(atLoad["idle.service"]);
    EXPECT_EQ(fixture.desktop.callsStartingWith("systemctl --user list-unit-files"), 1);
    EXPECT_EQ(fixture.desktop.callsStartingWith("systemctl list-unit-files"), 1);
}

TEST(LaunchControl, DisabledLabelsOfTheUsersOwnItems) {
    StartupFixture fixture;
    EXPECT_EQ(LaunchControl::disabledLabels(fixture.home),
              (std::set<std::string>{"Backup", "idle.service", "tracker"}));
}

TEST(LaunchControl, AutostartEntriesSwitchByTheirHiddenKey) {
    StartupFixture fixture;
    const auto items = StartupItems::items(fixture.folders);
    const std::string zealPath = fixture.home + "/.config/autostart/zeal.desktop";
    StartupItem zeal = items[2];
    ASSERT_EQ(zeal.url, zealPath);
    const std::string systemAutostart = fixture.desktop.tree / "etc/xdg/autostart";
    EXPECT_EQ(LaunchControl::setEnabled(zeal, false, fixture.home, systemAutostart), std::nullopt);
    EXPECT_EQ(readFile(zealPath), "[Desktop Entry]\nType=Application\nExec=zeal --hide %U\nHidden=true\n");
    EXPECT_TRUE(LaunchControl::disabledLabels(fixture.home).contains("zeal"));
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

TEST(LaunchControl, SwitchedEntryKeepsEverythingElse) {
    EXPECT_EQ(LaunchControl::switchedEntry("[Desktop Entry]\nExec=a\nX-GNOME-Autostart-enabled=false\nHidden=false\n"
                                           "[Desktop Action x]\nHidden=true\n",
                                           true),
              "[Desktop Entry]\nExec=a\n[Desktop Action x]\nHidden=true\n");
    EXPECT_EQ(LaunchControl::switchedEntry("[Desktop Entry]\nExec=a\n[Desktop Action x]\nExec=b\n", false),
              "[Desktop Entry]\nExec=a\nHidden=true\n[Desktop Action x]\nExec=b\n");
}

TEST(LaunchControl, UserUnitsSwitchThroughSystemctl) {
    StartupFixture fixture;
    const auto items = StartupItems::items(fixture.folders);
    StartupItem sync = items[4];
    ASSERT_EQ(sync.label, "sync.service");
    const auto before = fixture.desktop.calls().size();
    EXPECT_EQ(LaunchControl::setEnabled(sync, false, fixture.home), std::nullopt);
    EXPECT_EQ(LaunchControl::setEnabled(sync, true, fixture.home), std::nullopt);
    auto calls = fixture.desktop.calls();
    calls.erase(calls.begin(), calls.begin() + static_cast<long>(before));
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "systemctl --user stop -- sync.service", "systemctl --user disable -- sync.service",
                         "systemctl --user enable -- sync.service", "systemctl --user start -- sync.service"}));
    fixture.desktop.answer("systemctl", "enable", "Failed to enable unit: Unit file sync.service does not exist.\n", 1);
    EXPECT_EQ(LaunchControl::setEnabled(sync, true, fixture.home),
              "Failed to enable unit: Unit file sync.service does not exist.\n");
    EXPECT_EQ(fixture.desktop.callsStartingWith("systemctl --user start"), 1);  // no start after a failed enable
}

TEST(SecurityCheck, EveryRuleInItsLinuxForm) {
    // Test trees live in /var/tmp, itself a shared folder: these programs go to the
    // home folder of the user running the tests instead.
    const char* realHome = std::getenv("HOME");
    TempTree tree(realHome && *realHome ? realHome : std::filesystem::current_path().string());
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
    const std::string shared = "/dev/shm/korvane-test-missing";
    tree.write("bin/helper-tool", "#!/bin/sh\n");
    tree.chmod("bin/helper-tool", 0755);
    desktop.environment.set("PATH", tree / "bin" + ":" + std::getenv("PATH"));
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
        {"bare name on PATH", mine, "helper-tool", {{S::info, "Script, not from a package (normal for scripts)"}}},
        {"bare name nowhere",
         mine,
         "no-such-tool-xyz",
         {{S::warning, "Program is missing (possibly left behind by an uninstalled app)"}}},
        {"unknown", mine, tree.write("home/apps/unknown", "x"), {}},
    };
    for (const auto& c : cases) {
        StartupItem item{c.url, c.label, c.program, true, "You", StartupKind::autostart};
        EXPECT_EQ(SecurityCheck::findings(item, packaged, home), c.findings) << c.label;
    }
}

TEST(SecurityCheck, PackageTestAsksDpkgOnceAndKnowsFlatpakAndSnap) {
    FakeDesktop desktop;
    const std::string program = desktop.tree.write("usr/bin/webd", "x");
    const std::string other = desktop.tree.write("opt/thing", "x");
    desktop.answer("dpkg-query", "",
                   "webd: " + program + "\ndpkg-query: no path found matching pattern " + other + "\n", 1);
    std::vector<StartupItem> items = {{"/a", "a", program, true, "You", StartupKind::autostart},
                                      {"/b", "b", other, true, "You", StartupKind::autostart},
                                      {"/c", "c", std::nullopt, true, "You", StartupKind::autostart}};
    auto test = SecurityCheck::packageTest(items, desktop.home());
    EXPECT_EQ(test(program), true);
    EXPECT_EQ(test(other), false);
    EXPECT_EQ(test("/snap/chat/61/bin/chat"), true);
    EXPECT_EQ(test(desktop.home() + "/.local/share/flatpak/exports/bin/org.x.Y"), true);
    EXPECT_EQ(desktop.callsStartingWith("dpkg-query -S"), 1);
}

}  // namespace korvane::test
