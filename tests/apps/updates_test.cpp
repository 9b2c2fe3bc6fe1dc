#include "apps/updates.h"

#include <gtest/gtest.h>

#include <chrono>

#include "apps/package_tools.h"
#include "fake_desktop.h"
#include "platform/process.h"

namespace korvane::test {

namespace {

std::vector<InstalledApp> installedApps() {
    auto app = [](std::string name, AppOrigin origin, std::string package, std::string version) {
        InstalledApp a;
        a.name = std::move(name);
        a.origin = origin;
        a.package = std::move(package);
        a.version = std::move(version);
        return a;
    };
    return {app("editor", AppOrigin::flatpak, "org.example.Editor", "3.2"),
            app("GIMP", AppOrigin::debian, "gimp", "2.10.34-1"), app("Chat", AppOrigin::snap, "chat", "0.9.1"),
            app("Vim", AppOrigin::debian, "vim-common:amd64", "2:9.0"),
            app("Draw", AppOrigin::flatpak, "org.example.Draw", "1.0")};
}

}  // namespace

TEST(Updates, EachSourceReportsItsAppsSortedByName) {
    FakeDesktop desktop;
    desktop.answer("flatpak", "remote-ls", "org.example.Editor\t3.4\norg.example.Runtime\t1\norg.example.Draw\t\n");
    desktop.answer("apt", "list",
                   "\nWARNING: apt does not have a stable CLI interface. Use with caution in scripts.\n\nListing...\n"
                   "gimp/stable-security 2.10.34-1+deb12u1 amd64 [upgradable from: 2.10.34-1]\n"
                   "libc6/stable 2.36-9+deb12u9 amd64 [upgradable from: 2.36-9]\n"
                   "vim-common/stable 2:9.0.2 all [upgradable from: 2:9.0]\n");
    desktop.answer("snap", "refresh",
                   "Name  Version  Rev  Size  Publisher  Notes\nchat  1.0.0  61  80MB  acme  -\ncore22  2024  1  70MB  "
                   "canonical  base\n");
    const auto updates = Updates::check(installedApps());
    const std::vector<AvailableUpdate> expected = {
        {"Chat", "0.9.1", "1.0.0", "Snap", "chat"},
        {"Draw", "1.0", "?", "Flatpak", "org.example.Draw"},
        {"editor", "3.2", "3.4", "Flatpak", "org.example.Editor"},
        {"GIMP", "2.10.34-1", "2.10.34-1+deb12u1", "APT", "gimp"},
        {"Vim", "2:9.0", "2:9.0.2", "APT", "vim-common:amd64"},
    };
    EXPECT_EQ(updates, expected);
    EXPECT_EQ(desktop.calls(),
              (std::vector<std::string>{"flatpak remote-ls --updates --app --columns=application,version",
                                        "apt list --upgradable", "snap refresh --list"}));
    EXPECT_EQ(expected[0].id(), "Chat|Snap");
}

TEST(Updates, AFailingOrMissingSourceIsDroppedAlone) {
    FakeDesktop desktop;
    desktop.answer("flatpak", "remote-ls", "error: Unable to connect\n", 1);
    desktop.answer("apt", "list", "gimp/stable 3.0 amd64 [upgradable from: 2.10.34-1]\n");
    ::unlink((desktop.tree / "bin/snap").c_str());
    const auto updates = Updates::check(installedApps());
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].source, "APT");
}

TEST(Updates, TheRowsActionRunsTheSourcesOwnUpdate) {
    FakeDesktop desktop;
    const std::string bin = desktop.tree / "bin";
    // pkexec starts the package manager itself, so its prompt names it.
    const std::string root = "pkexec ";
    EXPECT_EQ(Updates::apply({"editor", "3.2", "3.4", "Flatpak", "org.example.Editor"}), std::nullopt);
    EXPECT_EQ(Updates::apply({"GIMP", "1", "2", "APT", "gimp"}), std::nullopt);
    EXPECT_EQ(Updates::apply({"Chat", "1", "2", "Snap", "chat"}), std::nullopt);
    EXPECT_EQ(
        desktop.calls(),
        (std::vector<std::string>{
            "flatpak update -y -- org.example.Editor", "apt-get -s install --only-upgrade -- gimp",
            root + bin + "/apt-get install --only-upgrade -y -- gimp", "apt-get install --only-upgrade -y -- gimp",
            root + bin + "/snap refresh -- chat", "snap refresh -- chat"}));
    desktop.pkexecStatus(126);
    EXPECT_EQ(Updates::apply({"GIMP", "1", "2", "APT", "gimp"}), "Cancelled.");
    desktop.answer("flatpak", "update", "error: No remote refs found\n", 1);
    EXPECT_EQ(Updates::apply({"editor", "3.2", "3.4", "Flatpak", "org.example.Editor"}),
              "editor couldn't be updated: error: No remote refs found");
    EXPECT_EQ(Updates::apply({"x", "1", "2", "APT", "-oFoo=1"}), "x can't be updated here.");
}

// A slow password prompt followed by success is a success.
TEST(Updates, ASlowPasswordPromptThenSuccessIsDone) {
    FakeDesktop desktop;
    const auto limit = PackageTools::promptLimit();
    // Answered slowly, well within the prompt's limit on any machine.
    PackageTools::setPromptLimit(std::chrono::seconds(60));
    desktop.tree.write("bin/pkexec", "#!/bin/sh\nsleep 3\nexec \"$@\"\n");
    desktop.tree.chmod("bin/pkexec", 0755);
    EXPECT_EQ(Updates::apply({"GIMP", "1", "2", "APT", "gimp"}), std::nullopt);
    EXPECT_EQ(desktop.callsStartingWith("apt-get install --only-upgrade -y -- gimp"), 1);
    PackageTools::setPromptLimit(limit);
}

// A package manager stopped halfway leaves a broken system behind: once it runs, as root
// or as the user, it is waited for past every limit and its own outcome reported.
TEST(Updates, APackageManagerThatOutlastsEveryLimitIsWaitedFor) {
    FakeDesktop desktop;
    const auto limit = PackageTools::promptLimit();
    // A limit the stand-in pkexec, which goes on at once, keeps on any machine.
    PackageTools::setPromptLimit(std::chrono::seconds(5));
    // Past the prompt's limit, when a prompt still open would be given up.
    desktop.script("apt-get", "install",
                   "[ \"$1\" = -s ] || { sleep 7; echo done >> \"$FAKE_DIR/apt-get.finished\"; }\n");
    EXPECT_EQ(Updates::apply({"GIMP", "1", "2", "APT", "gimp"}), std::nullopt);
    EXPECT_EQ(readFile(desktop.tree / "fake/apt-get.finished"), "done\n");
    // Its own failure, however late, is what the row reports.
    desktop.script("snap", "refresh", "sleep 7\necho 'error: cannot refresh \"chat\"'\nexit 1\n");
    EXPECT_EQ(Updates::apply({"Chat", "1", "2", "Snap", "chat"}),
              "Chat couldn't be updated: error: cannot refresh \"chat\"");
    // Flatpak runs as the user, and is never stopped either.
    desktop.script("flatpak", "update", "sleep 3\necho done >> \"$FAKE_DIR/flatpak.finished\"\n");
    EXPECT_EQ(Updates::apply({"editor", "3.2", "3.4", "Flatpak", "org.example.Editor"}), std::nullopt);
    EXPECT_EQ(readFile(desktop.tree / "fake/flatpak.finished"), "done\n");
    PackageTools::setPromptLimit(limit);
}

// A pkexec that never gets past its prompt (no agent asks, a prompt left open) still
// runs pkexec: Korvane stops it once the prompt's limit has passed, and says so.
TEST(Updates, APasswordPromptThatNeverAnswersIsStoppedAndSaidSo) {
    FakeDesktop desktop;
    const auto limit = PackageTools::promptLimit();
    PackageTools::setPromptLimit(std::chrono::seconds(2));
    desktop.tree.write("bin/pkexec", "#!/bin/sh\nsleep 600\n");
    desktop.tree.chmod("bin/pkexec", 0755);
    EXPECT_EQ(Updates::apply({"GIMP", "1", "2", "APT", "gimp"}),
              "GIMP couldn't be updated: the password prompt got no answer within 2 seconds, so Korvane stopped "
              "it.");
    EXPECT_EQ(desktop.callsStartingWith("apt-get install --only-upgrade -y -- gimp"), 0);
    PackageTools::setPromptLimit(limit);
}

TEST(Updates, AnAptUpdateThatWouldRemoveOtherPackagesIsLookedAtAndRefused) {
    FakeDesktop desktop;
    desktop.answer("apt-get", "install",
                   "Remv gimp-plugin-old [1.0]\nInst gimp [3.0] (3.0 Debian:13)\nRemv libgimp-old:amd64 [1]\n");
    EXPECT_EQ(Updates::apply({"GIMP", "2.10", "3.0", "APT", "gimp"}),
              "Updating gimp would also remove gimp-plugin-old, libgimp-old, so it's left to your package manager.");
    EXPECT_EQ(desktop.calls(), std::vector<std::string>{"apt-get -s install --only-upgrade -- gimp"});
    // Where the user's configuration purges what apt removes, it says "Purg".
    desktop.answer("apt-get", "install", "Purg gimp-plugin-old [1.0]\nInst gimp [3.0] (3.0 Debian:13)\n");
    EXPECT_EQ(Updates::apply({"GIMP", "2.10", "3.0", "APT", "gimp"}),
              "Updating gimp would also remove gimp-plugin-old, so it's left to your package manager.");
    // A simulation apt refuses stops there too.
    desktop.answer("apt-get", "install", "E: Unable to locate package gimp\n", 100);
    EXPECT_EQ(Updates::apply({"GIMP", "2.10", "3.0", "APT", "gimp"}),
              "GIMP couldn't be updated: E: Unable to locate package gimp");
    EXPECT_EQ(desktop.callsStartingWith("pkexec"), 0);
}

TEST(Updates, ASourceThatNeverAnswersIsNamedAndDroppedAlone) {
    FakeDesktop desktop;
    // A limit the tools that answer keep on any machine; the silent one runs it out.
    PackageTools::setQueryLimit(std::chrono::seconds(5));
    desktop.hang("flatpak");
    desktop.answer("apt", "list", "gimp/stable 3.0 amd64 [upgradable from: 2.10.34-1]\n");
    std::vector<std::string> unanswered;
    const auto updates = Updates::check(installedApps(), &unanswered);
    PackageTools::setQueryLimit(Shell::probeLimit);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].source, "APT");
    EXPECT_EQ(unanswered, std::vector<std::string>{"flatpak remote-ls didn't answer within 5 seconds."});
}

}  // namespace korvane::test
