// Hostile and unlucky desktops: entries anyone can write, folders two apps name, a user's
// copy of a packaged entry, one Flatpak in two installations, package tools that never
// answer. Every test runs the real inventory and uninstaller over a made-up home with
// stand-in tools that log their arguments.

#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "apps/app_inventory.h"
#include "apps/app_uninstaller.h"
#include "apps/package_tools.h"
#include "fake_desktop.h"
#include "support/find_listing.h"

namespace korvane::test {

namespace {

// Keys the inventory by display name so tests can pick rows by name. Reading a missing name with
// operator[] yields a default-built InstalledApp, which is why several tests check contains()
// first.
std::map<std::string, InstalledApp> byName(const std::vector<InstalledApp>& apps) {
    std::map<std::string, InstalledApp> named;
    // A later app with the same name overwrites an earlier one, so each test gives its entries
    // distinct names.
    for (const auto& app : apps) named[app.name] = app;
    return named;
}

// Runs the inventory over the default entry folders of the made-up home, with its snaps folder
// under the tree. includeContainers is passed through unchanged. When unanswered is given, it
// collects one sentence per tool that didn't answer.
std::vector<InstalledApp> inventory(FakeDesktop& desktop, bool includeContainers,
                                    std::vector<std::string>* unanswered = nullptr) {
    return AppInventory::apps(AppInventory::defaultFolders(desktop.home()), desktop.home(), includeContainers,
                              desktop.tree / "snaps", unanswered);
}

// The listing without the entries at or below the given paths.
FindListing without(FindListing listing, const std::vector<std::string>& gone) {
    // The listing is taken by value, so the caller's snapshot stays as it was and only this copy
    // loses entries.
    std::erase_if(listing, [&](const auto& entry) {
        for (const auto& path : gone) {
            // Appending "/" keeps siblings that share a prefix. With gone = {"/h/.config/a"},
            // "/h/.config/a" and "/h/.config/a/x" are dropped, but "/h/.config/ab" stays.
            if (entry.first == path || entry.first.starts_with(path + "/")) return true;
        }
        return false;
    });
    return listing;
}

// No call may carry a word starting with "-" after its "--" or in place of an id.
void expectNoOptionWhereAnIdStands(const std::vector<std::string>& calls) {
    // Calls without a " -- " separator are skipped, so this only inspects commands that use one.
    for (const auto& call : calls) {
        const auto dashes = call.find(" -- ");
        if (dashes == std::string::npos) continue;
        // dashes + 4 skips the four characters of " -- ". Any later space followed by a dash fails
        // the call. For example, "flatpak uninstall --user -y -- org.x -y" fails, while the
        // expected "... -y -- org.example.Editor" passes.
        EXPECT_EQ(call.find(" -", dashes + 4), std::string::npos) << call;
    }
}

}  // namespace

// Checks the two name validators directly, then checks that removalCommand builds a command only
// for a name its tool would read as a package.
TEST(AppSafety, PackageNamesFollowTheirToolsGrammar) {
    for (const char* id : {"org.example.Editor", "org.chromium.Chromium", "io.github.a_b.C-d", "_x.y.z"})
        EXPECT_TRUE(PackageTools::isFlatpakId(id)) << id;
    // Rejected forms: option-like words, two parts only, an empty part, a part starting with a
    // digit, a trailing dot, a slash, a space, and the empty string.
    for (const char* id : {"--all", "-y", "org.example", "org..x.Y", "1org.x.Y", "org.x.1Y", "org.x.Y.", "org.x.Y/z",
                           "org.x.Y z", ""})
        EXPECT_FALSE(PackageTools::isFlatpakId(id)) << id;
    // An id with valid parts but an overlong last part is still refused, so length is checked as
    // well as grammar.
    EXPECT_FALSE(PackageTools::isFlatpakId("a.b." + std::string(260, 'c')));
    // Accepted snap names are lowercase letters, digits and single hyphens, with an optional
    // lowercase instance suffix after one underscore.
    for (const char* name : {"chat", "vlc", "0ad", "hello-world", "chat_work", "x1_a2"})
        EXPECT_TRUE(PackageTools::isSnapName(name)) << name;
    // Rejected forms: option-like words, uppercase, a doubled or trailing hyphen, digits only, an
    // empty or uppercase suffix, an overlong suffix, and a dot.
    for (const char* name : {"--purge", "-x", "Chat", "a--b", "chat-", "123", "chat_", "chat_Work", "chat_12345678901",
                             "a.b", ""})
        EXPECT_FALSE(PackageTools::isSnapName(name)) << name;

    // Where a name is valid it follows "--"; where it isn't, no command at all.
    struct Case {
        // Describes one expectation. An empty command means removalCommand must produce nothing
        // for that package.
        AppOrigin origin;
        std::string package;
        bool system;
        std::vector<std::string> command;
    };
    // A system Flatpak and every snap and Debian case run under pkexec. A user Flatpak runs
    // flatpak directly with --user. Each valid name comes last, right after "--".
    const Case cases[] = {
        {AppOrigin::flatpak, "org.example.Editor", false, {"flatpak", "uninstall", "--user", "-y", "--", "org.example.Editor"}},
        {AppOrigin::flatpak,
         "org.example.Editor",
         true,
         {"pkexec", "flatpak", "uninstall", "--system", "-y", "--", "org.example.Editor"}},
        {AppOrigin::flatpak, "--all", false, {}},
        {AppOrigin::snap, "chat", false, {"pkexec", "snap", "remove", "--", "chat"}},
        {AppOrigin::snap, "--purge", false, {}},
        {AppOrigin::debian, "gimp", false, {"pkexec", "apt-get", "remove", "-y", "--", "gimp"}},
        {AppOrigin::debian, "-oAPT::Get=1", false, {}},
    };
    // Only origin, package and systemInstallation are set, so the command depends on these three
    // fields alone in these cases.
    for (const auto& c : cases) {
        InstalledApp app;
        app.origin = c.origin;
        app.package = c.package;
        app.systemInstallation = c.system;
        EXPECT_EQ(AppUninstaller::removalCommand(app), c.command) << c.package;
    }
}

// Each hostile id reaches the inventory by a different route: an X-Flatpak key, an exported file's
// name, an X-SnapInstanceName key, and a package name reported by dpkg-query. Every one must be
// listed with a refusal, and uninstalling must change nothing.
TEST(AppSafety, HostileIdsAreListedButUninstallIsRefusedWithASentence) {
    FakeDesktop desktop;
    const auto home = desktop.home();
    desktop.entry(desktop.userEntries(), "innocent.desktop", "Name=Innocent\nExec=innocent\nX-Flatpak=--all\n");
    // In the user's Flatpak export folder, the file name itself supplies the id "--all".
    desktop.entry(desktop.userFlatpakEntries(), "--all.desktop", "Name=Exported\nExec=flatpak run x\n");
    desktop.entry(desktop.userEntries(), "purger.desktop", "Name=Purger\nExec=purger\nX-SnapInstanceName=--purge\n");
    desktop.entry(desktop.systemEntries(), "-oAPT.desktop", "Name=Odd\nExec=odd\n");
    // dpkg-query reports the option-like package "-oAPT::Get=1" as the owner of the system entry.
    desktop.answer("dpkg-query", "", "-oAPT::Get=1: " + desktop.systemEntries() + "/-oAPT.desktop\n");
    desktop.answer("flatpak", "list", "");
    // snap list prints only its header, so no snap is installed.
    desktop.answer("snap", "list", "Name Version Rev Tracking Publisher Notes\n");
    // Folders named after the hostile ids. The test expects neither to be attached as leftovers,
    // and both are still present in the final listing.
    desktop.tree.writeSize("home/.config/--all/x", 100);
    desktop.tree.writeSize("home/.config/purger/x", 100);

    auto apps = byName(inventory(desktop, true));
    // One trash operation is shared by all four uninstall attempts.
    const TrashOperation trash = desktop.outsideTrash();
    const std::map<std::string, AppOrigin> expected = {
        {"Innocent", AppOrigin::flatpak}, {"Exported", AppOrigin::flatpak}, {"Purger", AppOrigin::snap},
        {"Odd", AppOrigin::debian}};
    // Snapshot of the whole tree, not just the home, so a change anywhere would show.
    const FindListing before = findListing(desktop.tree.path());
    for (const auto& [name, origin] : expected) {
        ASSERT_TRUE(apps.contains(name)) << name;
        const InstalledApp& app = apps[name];
        EXPECT_EQ(app.origin, origin) << name;
        ASSERT_TRUE(app.refusal.has_value()) << name;
        // Each refusal sentence begins with the app's display name.
        EXPECT_TRUE(app.refusal->starts_with(name + " can't be uninstalled here")) << *app.refusal;
        EXPECT_TRUE(app.leftovers.empty()) << name;
        // uninstall hands back the stored refusal as its only error and reports zero bytes freed.
        const CleanResult result = AppUninstaller::uninstall(app, home, trash);
        EXPECT_EQ(result.errors, std::vector<std::string>{*app.refusal});
        EXPECT_EQ(result.freedBytes, 0);
    }
    // The dpkg status query got only names apt would accept (none here).
    for (const auto& call : desktop.calls()) {
        EXPECT_FALSE(call.starts_with("pkexec") || call.find("uninstall") != std::string::npos ||
                     call.find("remove") != std::string::npos || call.starts_with("dpkg-query -W"))
            << call;
    }
    // Also checks that no logged command carries an option-like word after its "--".
    expectNoOptionWhereAnIdStands(desktop.calls());
    EXPECT_EQ(findListing(desktop.tree.path()), before);
}

// A folder claimed by two apps goes to neither. Folders only one app names stay that app's, even
// when two apps share a visible name.
TEST(AppSafety, AFolderTwoInstalledAppsNameBelongsToNeither) {
    FakeDesktop desktop;
    const auto home = desktop.home();
    const auto chromium = desktop.entry(desktop.systemEntries(), "chromium.desktop", "Name=Chromium\nExec=chromium\n");
    const auto flatpak = desktop.entry(desktop.userFlatpakEntries(), "org.chromium.Chromium.desktop",
                                       "Name=Chromium Flatpak\nExec=flatpak run org.chromium.Chromium\n");
    const auto gimp = desktop.entry(desktop.systemEntries(), "gimp.desktop", "Name=GIMP\nExec=gimp\n");
    desktop.entry(desktop.userEntries(), "org.example.gimp.desktop", "Name=Gimp Helper\nExec=helper\n");
    // The dpkg-query output mixes owner lines ("package: entry path") with tab-separated status
    // rows of name, size, version and priority.
    desktop.answer("dpkg-query", "",
                   "chromium: " + chromium + "\ngimp: " + gimp +
                       "\nchromium\t90000\t120\toptional\ngimp\t20000\t2.10\toptional\n");
    // flatpak list rows are tab-separated: id, installation, version, size.
    desktop.answer("flatpak", "list", "org.chromium.Chromium\tuser\t120\t300 MB\n");
    // Only the Debian Chromium is named "chromium". The Flatpak's folders carry its full id, so
    // each Chromium keeps its own.
    desktop.tree.writeSize("home/.config/chromium/Default/Preferences", 50'000);  // the Debian browser's profile
    desktop.tree.writeSize("home/.config/org.chromium.Chromium/x", 1'000);
    desktop.tree.writeSize("home/.var/app/org.chromium.Chromium/config/y", 9'000);
    // Both GIMP and "org.example.gimp" (through its last part) lead to this folder. So it is given
    // to neither, and GIMP's leftoverBytes stay at 0.
    desktop.tree.writeSize("home/.config/GIMP/gimprc", 5'000);  // named by GIMP and by the helper's last part

    auto apps = byName(inventory(desktop, true));
    EXPECT_EQ(apps["Chromium"].leftovers, std::vector<std::string>{home + "/.config/chromium"});
    EXPECT_EQ(apps["Chromium Flatpak"].leftovers,
              (std::vector<std::string>{home + "/.config/org.chromium.Chromium", home + "/.var/app/org.chromium.Chromium"}));
    EXPECT_TRUE(apps["GIMP"].leftovers.empty());
    EXPECT_TRUE(apps["Gimp Helper"].leftovers.empty());
    EXPECT_EQ(apps["GIMP"].leftoverBytes, 0);

    const FindListing before = findListing(home);
    // flatpak uninstall deletes the exported entry, as a real removal would, so the uninstaller
    // can see the app is gone.
    desktop.script("flatpak", "uninstall", "rm -f '" + flatpak + "'\n");
    const CleanResult result = AppUninstaller::uninstall(apps["Chromium Flatpak"], home, desktop.outsideTrash());
    EXPECT_TRUE(result.errors.empty()) << result.errors.front();
    // A user installation is removed without pkexec, with the id after "--".
    EXPECT_EQ(desktop.calls().back(), "flatpak uninstall --user -y -- org.chromium.Chromium");
    // Only the exported entry and the Flatpak's two folders vanish. The Debian browser's profile
    // in .config/chromium is untouched.
    EXPECT_EQ(findListing(home), without(before, {flatpak, home + "/.config/org.chromium.Chromium",
                                                  home + "/.var/app/org.chromium.Chromium"}));
}

// A user's entry with the same file name as a packaged one is treated as the package's app. The
// packaged entry's presence decides whether removal actually happened.
TEST(AppSafety, AUsersCopyOfAPackagedEntryIsThePackagesApp) {
    FakeDesktop desktop;
    const auto home = desktop.home();
    const auto packaged = desktop.entry(desktop.systemEntries(), "gimp.desktop", "Name=GIMP\nExec=gimp\n");
    // Same file name in the user's entry folder, with a different Exec line.
    const auto copy = desktop.entry(desktop.userEntries(), "gimp.desktop", "Name=GIMP\nExec=gimp --no-splash\n");
    // dpkg-query names gimp as the owner of the system entry only, not of the user's copy.
    desktop.answer("dpkg-query", "", "gimp: " + packaged + "\ngimp\t20000\t2.10\toptional\n");
    // apt-get reports a removal ("Remv") but deletes nothing.
    desktop.answer("apt-get", "remove", "Remv gimp [2.10]\n");
    desktop.tree.writeSize("home/.config/GIMP/gimprc", 5'000);
    desktop.tree.writeSize("home/.config/other/x", 100);

    const auto apps = inventory(desktop, false);
    ASSERT_EQ(apps.size(), 1u);
    const InstalledApp& app = apps.front();
    EXPECT_EQ(app.origin, AppOrigin::debian);
    EXPECT_EQ(app.package, "gimp");
    // bundle is the entry shown (the user's copy), while packagedEntry keeps the system one that
    // dpkg reported.
    EXPECT_EQ(app.bundle, copy);
    EXPECT_EQ(app.packagedEntry, packaged);
    // The status size is read as KiB: 20000 × 1024 = 20,480,000 bytes.
    EXPECT_EQ(app.bundleBytes, 20'000 * 1024);
    EXPECT_FALSE(app.refusal);

    // apt-get says it removed the package but its entry is still there: nothing of the user's goes.
    const FindListing before = findListing(home);
    // The packaged entry survives apt-get, so uninstall reports "is still installed". It trashes
    // neither the user's copy nor .config/GIMP.
    CleanResult result = AppUninstaller::uninstall(app, home, desktop.outsideTrash());
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_NE(result.errors[0].find("is still installed"), std::string::npos) << result.errors[0];
    EXPECT_EQ(findListing(home), before);

    // A real removal takes the package's entry: then its support files and the user's copy go.
    desktop.script("apt-get", "remove", "[ \"$1\" = -s ] || rm -f '" + packaged + "'\n");
    result = AppUninstaller::uninstall(app, home, desktop.outsideTrash());
    EXPECT_TRUE(result.errors.empty()) << result.errors.front();
    // The user's copy and .config/GIMP go. .config/other, which names no app, stays.
    EXPECT_EQ(findListing(home), without(before, {copy, home + "/.config/GIMP"}));
    // The last logged call is the real removal, with the name after "--".
    EXPECT_EQ(desktop.calls().back(), "apt-get remove -y -- gimp");
}

// An id installed both system-wide and per user: the row shown and removed follows the
// installation of the export folder holding the entry.
TEST(AppSafety, AFlatpakInBothInstallationsIsRemovedFromTheListedOne) {
    FakeDesktop desktop;
    const auto home = desktop.home();
    const auto entry = desktop.entry(desktop.userFlatpakEntries(), "org.example.Editor.desktop", "Name=Editor\n");
    // The system row lists 1.0 and 50 MB. The user row lists 2.0 and 12 MB.
    desktop.answer("flatpak", "list",
                   "org.example.Editor\tsystem\t1.0\t50.0\xc2\xa0MB\norg.example.Editor\tuser\t2.0\t12.0\xc2\xa0MB\n");
    const auto apps = inventory(desktop, false);
    ASSERT_EQ(apps.size(), 1u);
    // The entry lies in the user's export folder, so the user row wins. Its size reads as decimal
    // megabytes: 12.0 × 1,000,000 = 12,000,000.
    EXPECT_FALSE(apps[0].systemInstallation);
    EXPECT_EQ(apps[0].version, "2.0");
    EXPECT_EQ(apps[0].bundleBytes, 12'000'000);
    desktop.script("flatpak", "uninstall", "rm -f '" + entry + "'\n");
    const CleanResult result = AppUninstaller::uninstall(apps[0], home, desktop.outsideTrash());
    EXPECT_TRUE(result.errors.empty());
    EXPECT_EQ(desktop.calls().back(), "flatpak uninstall --user -y -- org.example.Editor");
    // Removing the user copy needs no pkexec at all.
    EXPECT_EQ(desktop.callsStartingWith("pkexec"), 0);
}

// One row per Debian package, named like the package. Packages marked as part of the system and
// entries no package owns are listed with an explaining refusal.
TEST(AppSafety, EveryPackageEntryStandsForItsAppAndSystemOnesAreExplained) {
    FakeDesktop desktop;
    const auto uxterm = desktop.entry(desktop.systemEntries(), "debian-uxterm.desktop", "Name=UXTerm\nExec=uxterm\n");
    const auto xterm = desktop.entry(desktop.systemEntries(), "debian-xterm.desktop", "Name=XTerm\nExec=xterm\n");
    const auto vim = desktop.entry(desktop.systemEntries(), "vim.desktop", "Name=Vim\nExec=vim %F\n");
    desktop.entry(desktop.systemEntries(), "tool.desktop", "Name=Tool\nExec=tool\n");  // no package owns it
    // xterm owns two entries and is marked optional. vim-common is marked important, and its
    // version carries an epoch prefix.
    desktop.answer("dpkg-query", "",
                   "xterm: " + uxterm + "\nxterm: " + xterm + "\nvim-common: " + vim +
                       "\nxterm\t1500\t379-1\toptional\nvim-common\t400\t2:9.0\timportant\n");
    auto apps = byName(inventory(desktop, false));
    EXPECT_TRUE(apps.contains("XTerm"));
    // Of xterm's two entries only XTerm is listed. It is the one whose Exec matches the package
    // name.
    EXPECT_FALSE(apps.contains("UXTerm"));  // one row per package, named like the package
    EXPECT_FALSE(apps["XTerm"].refusal);
    ASSERT_TRUE(apps.contains("Vim"));
    // Only vim-common, the row marked important, gets the "comes with the system" sentence.
    // Optional xterm gets no refusal.
    EXPECT_EQ(apps["Vim"].refusal, "Vim comes with the system (package vim-common), so it isn't removed here.");
    ASSERT_TRUE(apps["Tool"].refusal);
    EXPECT_EQ(*apps["Tool"].refusal,
              "Tool's entry lies outside your home folder and no package installed it, so it can't be removed here.");
}

// A twenty-digit size overflows 64 bits, and the next also lies beyond maxInstalledBytes. Both are
// clamped to that bound rather than wrapping, while "10" becomes 10 × 1024 = 10,240 bytes.
TEST(AppSafety, AnAbsurdInstalledSizeIsClamped) {
    const auto packages = PackageTools::parseDpkgStatus(
        "big\t99999999999999999999\t1\toptional\nhuge\t9007199254740993\t1\toptional\nok\t10\t1\toptional\n");
    EXPECT_EQ(packages.at("big").installedBytes, PackageTools::maxInstalledBytes);
    EXPECT_EQ(packages.at("huge").installedBytes, PackageTools::maxInstalledBytes);
    EXPECT_EQ(packages.at("ok").installedBytes, 10 * 1024);
}

// Every query tool hangs. Inventory must still return each entry, and it collects one sentence per
// silent tool in the order the tools are asked.
TEST(AppSafety, ToolsThatNeverAnswerAreNamedAndTheListStillComes) {
    FakeDesktop desktop;
    // The query limit is static state shared by every later call. It is lowered here and put back
    // at the end of the test.
    PackageTools::setQueryLimit(std::chrono::milliseconds(300));
    desktop.entry(desktop.systemEntries(), "gimp.desktop", "Name=GIMP\nExec=gimp\n");
    const auto editor = desktop.entry(desktop.userFlatpakEntries(), "org.example.Editor.desktop", "Name=Editor\n");
    desktop.entry(desktop.snapEntries(), "chat_chat.desktop", "Name=Chat\nX-SnapInstanceName=chat\n");
    // dpkg-query, flatpak and snap are all made to hang.
    for (const char* tool : {"dpkg-query", "flatpak", "snap"}) desktop.hang(tool);

    std::vector<std::string> unanswered;
    auto apps = byName(inventory(desktop, false, &unanswered));
    EXPECT_EQ(unanswered, (std::vector<std::string>{"dpkg-query didn't answer within 300 milliseconds.",
                                                    "flatpak list didn't answer within 300 milliseconds.",
                                                    "snap list didn't answer within 300 milliseconds."}));
    // All three entries are still listed even though none of their tools answered.
    EXPECT_EQ(apps.size(), 3u);
    // With dpkg-query silent, no owner is known for GIMP, so it is refused rather than offered.
    EXPECT_TRUE(apps["GIMP"].refusal);  // no owner known: nothing is offered that can't be done

    // A flatpak ps that never answers: the app may run, so it stays.
    std::string silent;
    // A silent flatpak ps counts as "running": isRunning answers true and fills the out-string
    // with the reason.
    EXPECT_TRUE(AppUninstaller::isRunning(apps["Editor"], desktop.tree / "proc", &silent));
    EXPECT_EQ(silent, "flatpak ps didn't answer within 300 milliseconds.");
    EXPECT_EQ(desktop.callsStartingWith("flatpak uninstall"), 0);
    // Restores the shared limit so later tests don't inherit 300 ms.
    PackageTools::setQueryLimit(Shell::probeLimit);
    (void)editor;
}

// Exported entries are removable only when flatpak list shows their id in an installation that can
// be matched to the entry's folder.
TEST(AppSafety, AnExportedEntryIsRemovedOnlyFromAnInstallationThatListsItsApp) {
    FakeDesktop desktop;
    const auto home = desktop.home();
    // A file named like a runtime in the user's export folder, and an app that only another
    // installation holds although its entry lies in the system's export folder.
    desktop.entry(desktop.userFlatpakEntries(), "org.example.Platform.desktop", "Name=Innocent\n");
    // Its id is listed only under an "extra" installation, not under the system one whose export
    // folder holds the entry.
    desktop.entry(desktop.systemFlatpakEntries(), "org.example.Editor.desktop", "Name=Editor\n");
    desktop.entry(desktop.userFlatpakEntries(), "org.example.Draw.desktop", "Name=Draw\n");
    // Draw is listed under "user", matching the folder it lies in, so only Draw is offered.
    desktop.answer("flatpak", "list", "org.example.Editor\textra\t1.0\t1 MB\norg.example.Draw\tuser\t2.0\t1 MB\n");
    // Folders named for the refused ids stay put, as the final listing check shows.
    desktop.tree.writeSize("home/.var/app/org.example.Platform/x", 100);
    desktop.tree.writeSize("home/.config/org.example.Editor/x", 100);

    auto apps = byName(inventory(desktop, true));
    EXPECT_FALSE(apps["Draw"].refusal);
    const TrashOperation trash = desktop.outsideTrash();
    const FindListing before = findListing(desktop.tree.path());
    for (const char* name : {"Innocent", "Editor"}) {
        ASSERT_TRUE(apps.contains(name)) << name;
        EXPECT_EQ(apps[name].refusal,
                  std::string(name) + " can't be uninstalled here: Flatpak doesn't list it as installed.");
        const CleanResult result = AppUninstaller::uninstall(apps[name], home, trash);
        EXPECT_EQ(result.errors, std::vector<std::string>{*apps[name].refusal});
    }
    EXPECT_EQ(desktop.callsStartingWith("flatpak uninstall"), 0);
    EXPECT_EQ(desktop.callsStartingWith("pkexec"), 0);
    // Neither a removal command nor pkexec ran, and the whole tree is unchanged.
    EXPECT_EQ(findListing(desktop.tree.path()), before);
}

// An X-Flatpak or X-SnapInstanceName key counts only when the entry's file name is formed from
// that package.
TEST(AppSafety, AnEntryIsThePackageItClaimsOnlyWhenNamedForIt) {
    FakeDesktop desktop;
    const auto home = desktop.home();
    desktop.entry(desktop.userEntries(), "innocent.desktop", "Name=Innocent\nExec=x\nX-Flatpak=org.example.Editor\n");
    desktop.entry(desktop.userEntries(), "helper.desktop", "Name=Helper\nExec=y\nX-SnapInstanceName=lxd\n");
    // Named for the package: another export of the app, and a copy of a snap instance's entry.
    desktop.entry(desktop.userEntries(), "org.example.Editor.Writer.desktop",
                  "Name=Writer\nExec=z\nX-Flatpak=org.example.Editor\n");
    // The instance "chat_work" appears in the file name as "chat+work", which counts as named for
    // it.
    desktop.entry(desktop.userEntries(), "chat+work_chat.desktop", "Name=Work Chat\nExec=c\nX-SnapInstanceName=chat_work\n");
    desktop.entry(desktop.userFlatpakEntries(), "org.example.Editor.desktop", "Name=Editor\n");
    desktop.entry(desktop.userFlatpakEntries(), "org.example.Editor.Calc.desktop",
                  "Name=Calc\nX-Flatpak=org.example.Editor\n");
    desktop.answer("flatpak", "list", "org.example.Editor\tuser\t2.0\t1 MB\n");
    // snap list output is space-separated, under a header line.
    desktop.answer("snap", "list", "Name Version Rev Tracking Publisher Notes\nlxd 5.0 100 - c -\nchat_work 1 2 - c -\n");

    auto apps = byName(inventory(desktop, false));
    // Writer and Calc are further entries of org.example.Editor. Only the entry named exactly for
    // the id becomes the row.
    EXPECT_FALSE(apps.contains("Writer"));  // one row for the Flatpak, shown by its own entry
    EXPECT_FALSE(apps.contains("Calc"));
    EXPECT_FALSE(apps["Editor"].refusal);
    EXPECT_EQ(apps["Work Chat"].origin, AppOrigin::snap);
    EXPECT_EQ(apps["Work Chat"].package, "chat_work");
    EXPECT_FALSE(apps["Work Chat"].refusal);
    ASSERT_TRUE(apps.contains("Innocent"));
    // The key claims the Editor, but "innocent.desktop" isn't named for it, so the claim is
    // refused.
    EXPECT_EQ(apps["Innocent"].refusal, "Innocent can't be uninstalled here: its entry names the Flatpak "
                                        "\"org.example.Editor\" but isn't that app's entry.");
    ASSERT_TRUE(apps.contains("Helper"));
    EXPECT_EQ(apps["Helper"].refusal,
              "Helper can't be uninstalled here: its entry names the snap \"lxd\" but isn't that snap's entry.");

    const TrashOperation trash = desktop.outsideTrash();
    const FindListing before = findListing(desktop.tree.path());
    // Both refusals come back unchanged from uninstall, and nothing runs or moves.
    for (const char* name : {"Innocent", "Helper"}) {
        const CleanResult result = AppUninstaller::uninstall(apps[name], home, trash);
        EXPECT_EQ(result.errors, std::vector<std::string>{*apps[name].refusal});
    }
    EXPECT_EQ(desktop.callsStartingWith("pkexec"), 0);
    EXPECT_EQ(desktop.callsStartingWith("flatpak uninstall"), 0);
    EXPECT_EQ(findListing(desktop.tree.path()), before);
}

// A file name containing a line break must not let line-based reading of dpkg-query's answer pin a
// package on a different entry.
TEST(AppSafety, AnEntryPathWithALineBreakCannotForgeAnotherEntrysOwner) {
    FakeDesktop desktop;
    // A data folder the user can write to, close to "/" so that a folder path inside it can
    // spell a whole line: "firefox-esr: <the other entry>".
    TempTree data("/tmp");
    const std::string victim = data.write("helper.desktop", "[Desktop Entry]\nType=Application\nName=Disk Helper\n");
    // This file's name contains a newline followed by "firefox-esr: " and the victim's full path.
    // If split into lines, it would read as an owner line for the victim.
    data.write("n\nfirefox-esr: " + victim, "[Desktop Entry]\nType=Application\nName=Odd\n");
    // As dpkg-query -S does: a path no package has is echoed on the error stream.
    desktop.tree.write("fake/dpkg-query.sh",
                       "for a in \"$@\"; do case \"$a\" in /*) echo \"dpkg-query: no path found matching pattern $a\" >&2 ;; "
                       "esac; done\n");
    // Besides the error-stream script, dpkg-query prints only a status row for firefox-esr, so no
    // real owner line exists for either entry.
    desktop.answer("dpkg-query", "", "firefox-esr\t200000\t115\toptional\n");

    // Only the made-up data folder is scanned, with no Flatpak export or user entry folders.
    auto apps = byName(AppInventory::apps({data.path()}, desktop.home(), false, desktop.tree / "snaps"));
    ASSERT_TRUE(apps.contains("Disk Helper"));
    // The victim stays local, with no package, and is refused because it lies outside home with no
    // owner.
    EXPECT_EQ(apps["Disk Helper"].origin, AppOrigin::local);
    EXPECT_EQ(apps["Disk Helper"].package, "");
    EXPECT_TRUE(apps["Disk Helper"].refusal);
    EXPECT_EQ(AppUninstaller::uninstall(apps["Disk Helper"], desktop.home(), desktop.outsideTrash()).errors.size(), 1u);
    // No privileged command and no apt-get ran.
    EXPECT_EQ(desktop.callsStartingWith("pkexec"), 0);
    EXPECT_EQ(desktop.callsStartingWith("apt-get"), 0);
}

}  // namespace korvane::test

namespace korvane::test {

TEST(AppSafety, AFlatpakSizeBeyondReasonIsClamped) {
    // llround can't give back what 64 bits don't hold: such a size must not turn negative.
    const std::string digits(300, '9');
    // The four rows cover an overflowing TB value, 300 digits with GiB, 300 digits with no unit,
    // and an ordinary size.
    const auto apps = PackageTools::parseFlatpakList("org.a.Big\tuser\t1\t99999999999 TB\n"
                                                     "org.a.Huge\tuser\t1\t" + digits + " GiB\n"
                                                     "org.a.Bare\tuser\t1\t" + digits + "\n"
                                                     "org.a.Fine\tuser\t1\t2.5 kB\n");
    EXPECT_EQ(apps.at({"org.a.Big", "user"}).bytes, PackageTools::maxInstalledBytes);
    EXPECT_EQ(apps.at({"org.a.Huge", "user"}).bytes, PackageTools::maxInstalledBytes);
    EXPECT_EQ(apps.at({"org.a.Bare", "user"}).bytes, PackageTools::maxInstalledBytes);
    EXPECT_EQ(apps.at({"org.a.Fine", "user"}).bytes, 2'500);

    // A tab inside a version moves nothing else.
    const auto tabbed = PackageTools::parseFlatpakList("org.a.Tab\tsystem\t2.0\tbeta 3\t12.0\xc2\xa0MB\n");
    EXPECT_EQ(tabbed.at({"org.a.Tab", "system"}).version, "2.0\tbeta 3");
    EXPECT_EQ(tabbed.at({"org.a.Tab", "system"}).bytes, 12'000'000);
}

// A refused app still claims the folders that name it, so another app whose name leads there can't
// take them.
TEST(AppSafety, AFolderAnAppThatCantBeRemovedHereNamesIsNoOtherAppsEither) {
    FakeDesktop desktop;
    const auto home = desktop.home();
    // Listed, but refused: it claims a snap that isn't its own. Its folder is still its own.
    desktop.entry(desktop.userEntries(), "helper.desktop", "Name=Helper\nExec=helper\nX-SnapInstanceName=lxd\n");
    // "Example Helper" has an id whose last part is "Helper", which could otherwise lead to
    // .config/helper.
    desktop.entry(desktop.userEntries(), "org.example.Helper.desktop", "Name=Example Helper\nExec=example-helper\n");
    desktop.answer("snap", "list", "Name Version Rev Tracking Publisher Notes\nlxd 5.0 100 - c -\n");
    desktop.tree.writeSize("home/.config/helper/settings", 4'000);
    desktop.tree.writeSize("home/.config/org.example.Helper/x", 100);

    auto apps = byName(inventory(desktop, false));
    ASSERT_TRUE(apps["Helper"].refusal);
    // Refused apps carry no leftovers, as in the hostile-id test.
    EXPECT_TRUE(apps["Helper"].leftovers.empty());
    EXPECT_FALSE(apps["Example Helper"].refusal);
    // Only the folder with its full id is its own.
    EXPECT_EQ(apps["Example Helper"].leftovers, std::vector<std::string>{home + "/.config/org.example.Helper"});

    const FindListing before = findListing(home);
    const CleanResult result = AppUninstaller::uninstall(apps["Example Helper"], home, desktop.outsideTrash());
    EXPECT_TRUE(result.errors.empty()) << result.errors.front();
    // Uninstall trashes the entry and its own folder. .config/helper and its settings stay.
    EXPECT_EQ(findListing(home), without(before, {apps["Example Helper"].bundle, home + "/.config/org.example.Helper"}));
}

// Exec counts as an AppImage only when it names an existing regular file. A folder, a missing path
// or a link to a folder leaves the entry a plain local one.
TEST(AppSafety, AnExecNamingAFolderOrNothingIsNoAppImage) {
    FakeDesktop desktop;
    const auto home = desktop.home();
    // Named like an AppImage but a folder full of the user's work.
    desktop.tree.writeSize("home/Projects/Work.AppImage/thesis.tex", 40'000);  // a folder of the user's
    const auto folder = desktop.entry(desktop.userEntries(), "work.desktop",
                                      "Name=Work\nExec=" + home + "/Projects/Work.AppImage\n");
    const auto gone = desktop.entry(desktop.userEntries(), "gone.desktop", "Name=Gone\nExec=" + home + "/Apps/Gone.AppImage\n");
    desktop.tree.writeSize("home/Apps/Real.AppImage", 30'000);
    // A link named like an AppImage that points at the Projects folder.
    desktop.tree.symlink(home + "/Projects", "home/Apps/Linked.AppImage");
    desktop.entry(desktop.userEntries(), "linked.desktop", "Name=Linked\nExec=" + home + "/Apps/Linked.AppImage\n");
    // An argument placeholder after the path doesn't stop the file from being recognised.
    desktop.entry(desktop.userEntries(), "real.desktop", "Name=Real\nExec=" + home + "/Apps/Real.AppImage %f\n");

    auto apps = byName(inventory(desktop, false));
    EXPECT_EQ(apps["Real"].origin, AppOrigin::appImage);
    for (const char* name : {"Work", "Gone", "Linked"}) {
        EXPECT_EQ(apps[name].origin, AppOrigin::local) << name;
        EXPECT_EQ(apps[name].package, "") << name;
        // These entries lie in the user's own folder, so they may be removed.
        EXPECT_FALSE(apps[name].refusal) << name;  // its entry is the user's own: it may go
    }
    const FindListing before = findListing(home);
    const TrashOperation trash = desktop.outsideTrash();
    for (const char* name : {"Work", "Gone", "Linked"}) {
        const CleanResult result = AppUninstaller::uninstall(apps[name], home, trash);
        EXPECT_TRUE(result.errors.empty()) << name << ": " << result.errors.front();
    }
    // Only the three entries vanish. Work.AppImage's contents, the link and Real.AppImage remain.
    EXPECT_EQ(findListing(home), without(before, {folder, gone, apps["Linked"].bundle}));

    // Handed an AppImage that is a folder, the uninstaller refuses and touches nothing.
    InstalledApp forged = apps["Real"];
    forged.package = home + "/Projects/Work.AppImage";
    const FindListing still = findListing(home);
    EXPECT_EQ(AppUninstaller::uninstall(forged, home, trash).errors,
              std::vector<std::string>{"Refused, not an app in an Applications folder: " + forged.bundle});
    EXPECT_EQ(findListing(home), still);
}

// User copies of Flatpak and snap entries are removed together with the app they name. Data a
// remaining installation still uses stays.
TEST(AppSafety, AUsersCopyOfAFlatpakOrSnapEntryGoesWhenItsAppDoes) {
    // The usual way to change how an app starts: copy its entry into one's own folder.
    FakeDesktop desktop;
    const auto home = desktop.home();
    const auto exported = desktop.entry(desktop.systemFlatpakEntries(), "org.example.Editor.desktop",
                                        "Name=Editor\nExec=flatpak run org.example.Editor\nX-Flatpak=org.example.Editor\n");
    const auto editorCopy = desktop.entry(desktop.userEntries(), "org.example.Editor.desktop",
                                          "Name=Editor\nExec=flatpak run --socket=x11 org.example.Editor\n"
                                          "X-Flatpak=org.example.Editor\n");
    const auto snapEntry = desktop.entry(desktop.snapEntries(), "chat_chat.desktop",
                                         "Name=Chat\nExec=/snap/bin/chat\nX-SnapInstanceName=chat\n");
    const auto chatCopy = desktop.entry(desktop.userEntries(), "chat_chat.desktop",
                                        "Name=Chat\nExec=/snap/bin/chat --quiet\nX-SnapInstanceName=chat\n");
    // Editor is held by both installations. The system one is taken because its exported entry is
    // the one matched.
    desktop.answer("flatpak", "list", "org.example.Editor\tsystem\t1.0\t1 MB\norg.example.Editor\tuser\t1.1\t2 MB\n");
    desktop.answer("snap", "list", "Name Version Rev Tracking Publisher Notes\nchat 1 60 - c -\n");
    // Each removal deletes its packaged entry, so success can be confirmed.
    desktop.script("flatpak", "uninstall", "rm -f '" + exported + "'\n");
    desktop.script("snap", "remove", "rm -f '" + snapEntry + "'\n");
    desktop.tree.writeSize("home/.config/org.example.Editor/x", 100);
    desktop.tree.writeSize("home/.config/chat_chat/x", 100);

    auto apps = byName(inventory(desktop, false));
    const InstalledApp& editor = apps["Editor"];
    EXPECT_EQ(editor.origin, AppOrigin::flatpak);
    EXPECT_EQ(editor.packagedEntry, exported);
    EXPECT_TRUE(editor.systemInstallation);  // the installation its own entry comes from
    EXPECT_EQ(editor.version, "1.0");
    EXPECT_FALSE(editor.refusal);
    // The user's installation still holds Editor, so its folders aren't offered as leftovers.
    EXPECT_TRUE(editor.leftovers.empty());
    EXPECT_EQ(apps["Chat"].origin, AppOrigin::snap);
    EXPECT_EQ(apps["Chat"].packagedEntry, snapEntry);

    const FindListing before = findListing(home);
    const TrashOperation trash = desktop.outsideTrash();
    CleanResult result = AppUninstaller::uninstall(editor, home, trash);
    EXPECT_TRUE(result.errors.empty()) << result.errors.front();
    // The logged call carries --system, matching the row chosen from the system export folder.
    EXPECT_EQ(desktop.calls().back(), "flatpak uninstall --system -y -- org.example.Editor");
    result = AppUninstaller::uninstall(apps["Chat"], home, trash);
    EXPECT_TRUE(result.errors.empty()) << result.errors.front();
    EXPECT_EQ(desktop.calls().back(), "snap remove -- chat");
    // The Editor of the user's installation still uses its data.
    EXPECT_EQ(findListing(home), without(before, {editorCopy, chatCopy, home + "/.config/chat_chat"}));
}

// Output is capped at maxOutputBytes. A tool that never stops, or stops only after more than the
// cap, counts as unanswered.
TEST(AppSafety, AToolThatPrintsForEverIsCutOffAndCountsAsNoAnswer) {
    FakeDesktop desktop;
    // Shared static limit, restored at the end of the test.
    PackageTools::setQueryLimit(std::chrono::milliseconds(500));
    const auto editor = desktop.entry(desktop.userFlatpakEntries(), "org.example.Editor.desktop", "Name=Editor\n");
    desktop.entry(desktop.systemEntries(), "gimp.desktop", "Name=GIMP\nExec=gimp\n");
    // One never stops; the other stops, but only after more than any real answer.
    desktop.tree.write("fake/flatpak.sh", "exec yes 'org.example.Editor\tuser\t1.0\t1 MB'\n");
    // This output stops, but only 1000 bytes past the cap.
    desktop.tree.write("fake/dpkg-query.sh", "yes 'gimp: " + desktop.systemEntries() + "/gimp.desktop' | head -c " +
                                                 std::to_string(PackageTools::maxOutputBytes + 1000) + "\n");

    // run still returns an answer: it is marked timed out and its output is cut at the cap.
    const auto answer = PackageTools::run("flatpak", {"list"});
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->timedOut);
    EXPECT_LE(answer->output.size(), PackageTools::maxOutputBytes);

    std::vector<std::string> unanswered;
    auto apps = byName(inventory(desktop, false, &unanswered));
    // dpkg-query's overlong output counts as no answer, just like a timeout. snap, which isn't
    // made to misbehave here, doesn't appear.
    EXPECT_EQ(unanswered, (std::vector<std::string>{"dpkg-query didn't answer within 500 milliseconds.",
                                                    "flatpak list didn't answer within 500 milliseconds."}));
    // With no usable owner list, GIMP falls back to local and is refused.
    EXPECT_EQ(apps["GIMP"].origin, AppOrigin::local);
    EXPECT_TRUE(apps["GIMP"].refusal);
    EXPECT_TRUE(apps["Editor"].refusal);
    std::string silent;
    // flatpak ps runs into the same endless output, so Editor counts as running.
    EXPECT_TRUE(AppUninstaller::isRunning(apps["Editor"], desktop.tree / "proc", &silent));
    EXPECT_EQ(silent, "flatpak ps didn't answer within 500 milliseconds.");
    PackageTools::setQueryLimit(Shell::probeLimit);
    (void)editor;
}

// Removing one installation's copy of a Flatpak must leave alone the data folders the other copy
// reads.
TEST(AppSafety, AFlatpakThatAnotherInstallationHoldsTooKeepsItsData) {
    // Both copies of the app read and write the same ~/.var/app folder: removing one copy
    // must leave the other its data.
    FakeDesktop desktop;
    const auto home = desktop.home();
    desktop.entry(desktop.userFlatpakEntries(), "org.example.Editor.desktop", "Name=Editor\n");
    // The system's export folder comes first here, so its entry is the one shown.
    const auto entry = desktop.entry(desktop.systemFlatpakEntries(), "org.example.Editor.desktop", "Name=Editor\n");
    desktop.entry(desktop.userFlatpakEntries(), "org.example.Draw.desktop", "Name=Draw\n");
    desktop.answer("flatpak", "list",
                   "org.example.Editor\tsystem\t1.0\t5 MB\norg.example.Editor\tuser\t2.0\t6 MB\n"
                   "org.example.Draw\tuser\t1.0\t1 MB\n");
    // The script deletes the system entry, which lies outside home.
    desktop.script("flatpak", "uninstall", "rm -f '" + entry + "'\n");
    desktop.tree.writeSize("home/.var/app/org.example.Editor/config/x", 9'000);
    desktop.tree.writeSize("home/.config/org.example.Editor/y", 1'000);
    desktop.tree.writeSize("home/.var/app/org.example.Draw/config/x", 2'000);

    auto apps = byName(inventory(desktop, true));
    EXPECT_FALSE(apps["Editor"].refusal);
    // Editor is held by both installations, so no folder is offered. Draw, held by one only, gets
    // its .var/app folder.
    EXPECT_TRUE(apps["Editor"].leftovers.empty());
    EXPECT_EQ(apps["Draw"].leftovers, std::vector<std::string>{home + "/.var/app/org.example.Draw"});

    const FindListing before = findListing(home);
    const CleanResult result = AppUninstaller::uninstall(apps["Editor"], home, desktop.outsideTrash());
    EXPECT_TRUE(result.errors.empty()) << result.errors.front();
    EXPECT_EQ(desktop.calls().back(), "flatpak uninstall --system -y -- org.example.Editor");
    // Nothing inside home changed: Editor's .var/app and .config folders both survive the system
    // removal.
    EXPECT_EQ(findListing(home), before);
}

}  // namespace korvane::test
