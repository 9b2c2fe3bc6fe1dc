/*
 * Tests AppUninstaller::uninstall and AppUninstaller::isRunning against a FakeDesktop, whose fake
 * tools record their command lines for calls() to read back. UninstallFixture builds a Flatpak and
 * a Debian InstalledApp, each with a real desktop entry and support files written into the fake
 * tree; the AppImage and local apps are built inline in their tests. Each test calls uninstall
 * with TrashUndo::moveToTrash, then checks the CleanResult's errors, trashed items and freed bytes
 * against the recorded calls and against what is still on disk.
 */
#include "apps/app_uninstaller.h"

#include <gtest/gtest.h>

#include "apps/package_tools.h"
#include "cleanup/trash.h"
#include "fake_desktop.h"
#include "platform/process.h"

namespace korvane::test {

namespace {

// Each builder makes a fresh InstalledApp; a test may call both on one fixture, and then they
// share one tree and one call log.
struct UninstallFixture {
    FakeDesktop desktop;
    // Initialised from desktop, which works only because members are built in declaration order;
    // declaring home first would read a FakeDesktop that doesn't exist yet.
    std::string home = desktop.home();

    // system picks the system-wide or per-user Flatpak entry folder and sets systemInstallation,
    // which the uninstall command turns into --system through pkexec or --user run directly.
    InstalledApp flatpak(bool system) {
        InstalledApp app;
        app.name = "Editor";
        app.origin = AppOrigin::flatpak;
        app.package = "org.example.Editor";
        app.bundleID = app.package;
        app.systemInstallation = system;
        app.bundle = desktop.entry(system ? desktop.systemFlatpakEntries() : desktop.userFlatpakEntries(),
                                   "org.example.Editor.desktop", "Name=Editor\n");
        // Given, not measured: freedBytes in the tests is this figure plus what the support files
        // take.
        app.bundleBytes = 12'000'000;
        // writeSize returns the written file's path; cutting it at home.size() + 15 keeps home
        // plus "/.config/Editor" (1 + 7 + 1 + 6 = 15 characters), so the leftover is the folder
        // rather than the settings file, as the first test asserts.
        app.leftovers = {desktop.tree.writeSize("home/.config/Editor/settings", 4'000).substr(0, home.size() + 15)};
        return app;
    }

    InstalledApp debian(const std::string& package) {
        InstalledApp app;
        app.name = "GIMP";
        app.origin = AppOrigin::debian;
        app.package = package;
        app.bundleID = "gimp";
        app.bundle = desktop.entry(desktop.systemEntries(), "gimp.desktop", "Name=GIMP\n");
        app.bundleBytes = 20'000'000;
        // Only the folder becomes a leftover; the 3,000-byte gimprc inside it gives it something
        // to measure.
        desktop.tree.writeSize("home/.config/gimp/gimprc", 3'000);
        app.leftovers = {home + "/.config/gimp"};
        return app;
    }
};

}  // namespace

TEST(AppUninstaller, FlatpaksAreRemovedByFlatpakThenSupportFilesGoToTheTrash) {
    UninstallFixture fixture;
    InstalledApp app = fixture.flatpak(false);
    ASSERT_EQ(app.leftovers, std::vector<std::string>{fixture.home + "/.config/Editor"});
    // The fake flatpak uninstall deletes the desktop entry as a real removal would, so the entry
    // is gone without the uninstaller trashing it.
    fixture.desktop.script("flatpak", "uninstall", "rm -f '" + app.bundle + "'\n");
    CleanResult result = AppUninstaller::uninstall(app, fixture.home, TrashUndo::moveToTrash);
    // The streamed errors.front() is evaluated only when the expectation fails, that is when
    // errors isn't empty.
    EXPECT_TRUE(result.errors.empty()) << result.errors.front();
    // A user installation runs flatpak directly with --user, and -- puts the id where it can't be
    // read as an option.
    EXPECT_EQ(fixture.desktop.calls(), std::vector<std::string>{"flatpak uninstall --user -y -- org.example.Editor"});
    EXPECT_FALSE(exists(app.bundle));
    EXPECT_FALSE(exists(fixture.home + "/.config/Editor"));
    ASSERT_EQ(result.trashed.size(), 1u);  // only the support folder: the package manager keeps no undo
    EXPECT_EQ(result.trashed[0].original, fixture.home + "/.config/Editor");
    EXPECT_TRUE(exists(result.trashed[0].trashed));
    // 12,000,000 bundle bytes plus the 4,000-byte settings file, or more, since the folder may
    // take more space on disk than its file's length.
    EXPECT_GE(result.freedBytes, 12'004'000);
}

// Each case builds its app on a fresh fixture and lists the exact calls expected, with '@' marking
// the fake bin folder.
TEST(AppUninstaller, SystemWidePackagesGoThroughPkexec) {
    struct Case {
        const char* name;
        std::function<InstalledApp(UninstallFixture&)> make;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"system flatpak",
         [](UninstallFixture& f) { return f.flatpak(true); },
         {"pkexec @/flatpak uninstall --system -y -- org.example.Editor",
          "flatpak uninstall --system -y -- org.example.Editor"}},
        {"debian",
         [](UninstallFixture& f) { return f.debian("gimp"); },
         {"apt-get -s remove -- gimp", "pkexec @/apt-get remove -y -- gimp", "apt-get remove -y -- gimp"}},
    };
    for (const auto& c : cases) {
        UninstallFixture fixture;
        InstalledApp app = c.make(fixture);
        // The simulation names only gimp, so the removal goes ahead; the Flatpak case never runs
        // apt-get.
        fixture.desktop.answer("apt-get", "remove", "Remv gimp [2.10.34-1]\n");
        // A real removal takes the package's entry with it (not the simulation).
        fixture.desktop.script("flatpak", "uninstall", "rm -f '" + app.bundle + "'\n");
        // One apt-get script serves both the -s simulation and the real removal; only the real one
        // deletes the entry.
        fixture.desktop.script("apt-get", "remove", "[ \"$1\" = -s ] || rm -f '" + app.bundle + "'\n");
        CleanResult result = AppUninstaller::uninstall(app, fixture.home, TrashUndo::moveToTrash);
        EXPECT_TRUE(result.errors.empty()) << c.name;
        std::vector<std::string> expected;
        // Taken by value, so the replacement edits a copy and the const table stays as written.
        for (auto call : c.calls) {
            // pkexec is handed the tool's absolute path in the fake tree; the plain call after it
            // is the tool itself, which pkexec ran.
            if (auto at = call.find('@'); at != std::string::npos) call.replace(at, 1, fixture.desktop.tree / "bin");
            expected.push_back(call);
        }
        EXPECT_EQ(fixture.desktop.calls(), expected) << c.name;
        // Both support files, 3,000 and 4,000 bytes, count as 4,096 here, so the freed figure
        // follows the space the leftover takes rather than its file length.
        EXPECT_EQ(result.freedBytes, app.bundleBytes + 4'096) << c.name;
    }
}

// The simulation would remove two more packages; the error names them in listed order without gimp
// itself and with the :all suffix dropped, and nothing runs after the simulation.
TEST(AppUninstaller, ARemovalThatWouldTakeOtherPackagesIsLeftToTheUser) {
    // apt-get says "Purg" instead of "Remv" where the user's configuration purges on removal.
    for (const char* verb : {"Remv", "Purg"}) {
        UninstallFixture fixture;
        InstalledApp app = fixture.debian("gimp");
        // Copied into a std::string so the + below joins strings; two const char* can't be added.
        const std::string v = verb;
        fixture.desktop.answer("apt-get", "remove",
                               v + " gimp-plugins [1]\n" + v + " gimp [2.10]\n" + v + " gimp-help:all [2]\n");
        CleanResult result = AppUninstaller::uninstall(app, fixture.home, TrashUndo::moveToTrash);
        EXPECT_EQ(result.errors,
                  std::vector<std::string>{
                      "Removing gimp would also remove gimp-plugins, gimp-help, so it's left to your package manager."})
            << verb;
        EXPECT_EQ(fixture.desktop.calls(), std::vector<std::string>{"apt-get -s remove -- gimp"}) << verb;
        // The support files stay and nothing counts as freed.
        EXPECT_TRUE(exists(fixture.home + "/.config/gimp"));
        EXPECT_EQ(result.freedBytes, 0);
    }
}

TEST(AppUninstaller, ADismissedPasswordPromptIsCancelledAndTouchesNothing) {
    UninstallFixture fixture;
    InstalledApp app = fixture.debian("gimp");
    fixture.desktop.answer("apt-get", "remove", "Remv gimp [2.10]\n");
    // pkexec exits with 126, which the uninstaller reports as "Cancelled.".
    fixture.desktop.pkexecStatus(126);
    CleanResult result = AppUninstaller::uninstall(app, fixture.home, TrashUndo::moveToTrash);
    EXPECT_EQ(result.errors, std::vector<std::string>{"Cancelled."});
    // The package step runs before the support files, so its cancellation leaves them where they
    // were.
    EXPECT_TRUE(exists(fixture.home + "/.config/gimp"));
    EXPECT_TRUE(result.trashed.empty());
}

// A password prompt answered late, then a removal that succeeds: the app is gone, and so
// are its support files.
TEST(AppUninstaller, ASlowPasswordPromptThenSuccessRemovesTheSupportFilesToo) {
    UninstallFixture fixture;
    InstalledApp app = fixture.debian("gimp");
    fixture.desktop.answer("apt-get", "remove", "Remv gimp [2.10]\n");
    fixture.desktop.script("apt-get", "remove", "[ \"$1\" = -s ] || rm -f '" + app.bundle + "'\n");
    // Answered slowly, well within the prompt's limit on any machine.
    fixture.desktop.tree.write("bin/pkexec", "#!/bin/sh\nsleep 3\nexec \"$@\"\n");
    fixture.desktop.tree.chmod("bin/pkexec", 0755);
    // The prompt limit is process-wide, so it is saved, raised to 60 seconds for this one
    // uninstall and put back before the checks.
    const auto limit = PackageTools::promptLimit();
    PackageTools::setPromptLimit(std::chrono::seconds(60));
    CleanResult result = AppUninstaller::uninstall(app, fixture.home, TrashUndo::moveToTrash);
    PackageTools::setPromptLimit(limit);
    EXPECT_TRUE(result.errors.empty()) << (result.errors.empty() ? "" : result.errors.front());
    EXPECT_FALSE(exists(fixture.home + "/.config/gimp"));
    EXPECT_FALSE(result.trashed.empty());
}

TEST(AppUninstaller, AppImagesAndLocalEntriesGoToTheTrash) {
    UninstallFixture fixture;
    auto& tree = fixture.desktop.tree;
    InstalledApp app;
    app.name = "Viewer";
    app.origin = AppOrigin::appImage;
    // For an AppImage, package holds the image file's path; it is trashed first and the user's
    // desktop entry second.
    app.package = tree.writeSize("home/Apps/Viewer.AppImage", 100'000);
    app.bundle = fixture.desktop.entry(fixture.desktop.userEntries(), "viewer.desktop", "Name=Viewer\n");
    app.bundleBytes = 102'400;
    CleanResult result = AppUninstaller::uninstall(app, fixture.home, TrashUndo::moveToTrash);
    EXPECT_TRUE(result.errors.empty());
    ASSERT_EQ(result.trashed.size(), 2u);
    EXPECT_EQ(result.trashed[0].original, app.package);
    EXPECT_EQ(result.trashed[1].original, app.bundle);
    EXPECT_FALSE(exists(app.package));
    // Equals the given bundleBytes, not the 100,000-byte image's own size.
    EXPECT_EQ(result.freedBytes, 102'400);
    // Nothing here needs a package tool.
    EXPECT_TRUE(fixture.desktop.calls().empty());
}

TEST(AppUninstaller, EntriesOutsideTheHomeWithoutAPackageAreRefused) {
    UninstallFixture fixture;
    InstalledApp app;
    app.name = "Tool";
    app.origin = AppOrigin::local;
    // A local app whose entry lies in the system folder, with no package to remove it through.
    app.bundle = fixture.desktop.entry(fixture.desktop.systemEntries(), "tool.desktop", "Name=Tool\n");
    fixture.desktop.tree.mkdir("home/.config/tool");
    app.leftovers = {fixture.home + "/.config/tool"};
    CleanResult result = AppUninstaller::uninstall(app, fixture.home, TrashUndo::moveToTrash);
    EXPECT_EQ(result.errors, std::vector<std::string>{"Refused, not an app in an Applications folder: " + app.bundle});
    EXPECT_TRUE(exists(app.bundle));
    EXPECT_TRUE(exists(fixture.home + "/.config/tool"));
    // Package names that a tool would read as an option or that name nothing are refused too.
    InstalledApp odd = fixture.debian("-oAPT::Get=1");
    // A name starting with '-' is refused before any tool runs, and the empty call log after it
    // covers both apps.
    EXPECT_EQ(AppUninstaller::uninstall(odd, fixture.home, TrashUndo::moveToTrash).errors.size(), 1u);
    EXPECT_TRUE(fixture.desktop.calls().empty());
}

TEST(AppUninstaller, ASupportFileGoneSinceTheListLeavesOneErrorAndTheRestMoves) {
    UninstallFixture fixture;
    InstalledApp app = fixture.flatpak(false);
    // Listed first, so a missing item at the head of the list still lets the later ones move.
    app.leftovers.insert(app.leftovers.begin(), fixture.home + "/.cache/Editor");  // removed by the user since
    fixture.desktop.tree.writeSize("home/.local/share/org.example.Editor/x", 1'000);
    app.leftovers.push_back(fixture.home + "/.local/share/org.example.Editor");
    fixture.desktop.script("flatpak", "uninstall", "rm -f '" + app.bundle + "'\n");
    CleanResult result = AppUninstaller::uninstall(app, fixture.home, TrashUndo::moveToTrash);
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_NE(result.errors[0].find(".cache/Editor"), std::string::npos) << result.errors[0];
    // .config/Editor and .local/share/org.example.Editor go to the Trash despite the error.
    EXPECT_EQ(result.trashed.size(), 2u);
}

TEST(AppUninstaller, ARunningAppIsFoundByItsScopeOrByFlatpak) {
    UninstallFixture fixture;
    InstalledApp app = fixture.flatpak(false);
    auto& tree = fixture.desktop.tree;
    // A cgroup line whose last unit is app-flatpak-, the Flatpak id, the pid and .scope marks the
    // app as running.
    tree.write("proc/4711/cgroup",
               "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
               "app-flatpak-org.example.Editor-4711.scope\n");
    EXPECT_TRUE(AppUninstaller::isRunning(app, tree / "proc"));
    // The same pid now sits in a session scope, which names no app.
    tree.write("proc/4711/cgroup", "0::/user.slice/user-1000.slice/session-2.scope\n");
    EXPECT_FALSE(AppUninstaller::isRunning(app, tree / "proc"));
    // flatpak ps is asked as well, and a line holding the id counts as running even with no
    // matching scope.
    fixture.desktop.answer("flatpak", "ps", "org.other.App\norg.example.Editor\n");
    EXPECT_TRUE(AppUninstaller::isRunning(app, tree / "proc"));
    // A Debian entry's scope carries its file id, escaped the systemd way.
    InstalledApp gimp = fixture.debian("gimp");
    // \x2d is systemd's escape for '-', so this scope belongs to an entry named gimp-2.10 and is
    // not taken for gimp.
    tree.write("proc/99/cgroup", "0::/user.slice/app.slice/app-gnome-gimp\\x2d2.10-99.scope\n");
    EXPECT_FALSE(AppUninstaller::isRunning(gimp, tree / "proc"));
    tree.write("proc/99/cgroup", "0::/user.slice/app.slice/app-gnome-gimp-99.scope\n");
    EXPECT_TRUE(AppUninstaller::isRunning(gimp, tree / "proc"));
}

}  // namespace korvane::test
