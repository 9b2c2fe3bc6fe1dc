#include "apps/app_inventory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>

#include "fake_desktop.h"

namespace korvane::test {

namespace {

// One entry of every origin, support files of several kinds, and the package tools'
// recorded answers.
struct InventoryFixture {
    FakeDesktop desktop;
    std::string gimpEntry, vimEntry, editorEntry, chatEntry, appImageEntry, localEntry;

    InventoryFixture() {
        auto& tree = desktop.tree;
        gimpEntry = desktop.entry(desktop.systemEntries(), "gimp.desktop", "Name=GIMP\nExec=gimp-2.10 %U\nIcon=gimp\n");
        vimEntry = desktop.entry(desktop.systemEntries(), "vim.desktop", "Name=Vim\nExec=vim %F\n");
        desktop.entry(desktop.systemEntries(), "bash-help.desktop", "Name=Bash\nExec=bash\n");  // a required package
        desktop.entry(desktop.systemEntries(), "python3.11.desktop", "Name=Python\nExec=python3.11\nNoDisplay=true\n");
        desktop.entry(desktop.systemEntries(), "gimp_extra.desktop", "Name=GIMP extra\nExec=gimp-2.10\n");
        editorEntry = desktop.entry(desktop.userFlatpakEntries(), "org.example.Editor.desktop",
                                    "Name=Editor\nExec=/usr/bin/flatpak run --branch=stable org.example.Editor\n"
                                    "X-Flatpak=org.example.Editor\n");
        chatEntry = desktop.entry(desktop.snapEntries(), "chat_chat.desktop",
                                  "Name=Chat\nExec=env BAMF=1 /snap/bin/chat\nX-SnapInstanceName=chat\n");
        tree.writeSize("home/Apps/Viewer-2.1.AppImage", 300'000);
        appImageEntry = desktop.entry(desktop.userEntries(), "viewer.desktop",
                                      "Name=Viewer\nExec=\"" + tree / "home/Apps/Viewer-2.1.AppImage" + "\" %f\n");
        localEntry = desktop.entry(desktop.userEntries(), "notes.desktop", "Name=Notes\nExec=notes\n");
        tree.writeSize("snaps/chat_60.snap", 2'000'000);

        // dpkg-query answers the search and the status query from one text: each parser
        // takes its own lines.
        desktop.answer("dpkg-query", "",
                       "gimp: " + gimpEntry + "\nvim-common: " + vimEntry + "\nbash: " + systemPath("bash-help") +
                           "\ngimp: " + systemPath("gimp_extra") + "\ndiversion by x from: /usr/share/y\n" +
                           "dpkg-query: no path found matching pattern " + systemPath("python3.11") + "\n" +
                           "gimp\t20000\t2.10.34-1\toptional\nvim-common\t400\t2:9.0\toptional\n" +
                           "bash\t7000\t5.2\trequired\n");
        desktop.answer("flatpak", "list", "org.example.Editor\tuser\t3.2\t12.5\xc2\xa0MB\n");
        desktop.answer("snap", "list",
                       "Name  Version  Rev  Tracking  Publisher  Notes\nchat  0.9.1  60  latest/stable  acme  -\n");

        // Support files: by id, by its last dotted part, in any case, and the traps.
        tree.writeSize("home/.config/gimp/gimprc", 5'000);
        tree.writeSize("home/.cache/GIMP/thumb", 7'000);
        tree.writeSize("home/.local/share/org.example.Editor/data", 11'000);
        tree.writeSize("home/.config/Editor/settings", 1'000);
        tree.writeSize("home/.var/app/org.example.Editor/config/x", 20'000);
        tree.writeSize("home/.local/share/flatpak/repo/objects", 50'000);  // Exec's "flatpak" must never match
        tree.writeSize("home/.config/notes-extra/x", 100);                 // not an exact name
        tree.mkdir("outside/vim");
        tree.symlink(tree / "outside/vim", "home/.config/vim");  // a link that leaves its place
        tree.writeSize("home/.local/state/chat/log", 900);
    }

    std::string systemPath(const std::string& id) const { return desktop.systemEntries() + "/" + id + ".desktop"; }

    std::vector<InstalledApp> inventory(bool includeContainers) {
        return AppInventory::apps(AppInventory::defaultFolders(desktop.home()), desktop.home(), includeContainers,
                                  desktop.tree / "snaps");
    }
};

}  // namespace

TEST(AppInventory, ListsEachOriginWithItsPackageSizeAndSupportFilesLargestFirst) {
    InventoryFixture fixture;
    const auto apps = fixture.inventory(false);
    const auto& home = fixture.desktop.home();

    std::vector<std::string> names;
    for (const auto& app : apps) names.push_back(app.name);
    // Totals: GIMP 20,480,000 + 12 KB support, Editor 12.5 MB + 12 KB, Chat 2 MB (+4 KB), Vim 409,600,
    // Viewer 300,000; Notes only its entry. Bash (required), Python (hidden) and GIMP's second entry are left out.
    EXPECT_EQ(names, (std::vector<std::string>{"GIMP", "Editor", "Chat", "Vim", "Viewer", "Notes"}));

    std::map<std::string, InstalledApp> byName;
    for (const auto& app : apps) byName[app.name] = app;
    const auto& gimp = byName["GIMP"];
    EXPECT_EQ(gimp.origin, AppOrigin::debian);
    EXPECT_EQ(gimp.package, "gimp");
    EXPECT_EQ(gimp.version, "2.10.34-1");
    EXPECT_EQ(gimp.bundleBytes, 20'000 * 1024);
    EXPECT_EQ(gimp.icon, "gimp");
    EXPECT_EQ(gimp.leftovers, (std::vector<std::string>{home + "/.config/gimp", home + "/.cache/GIMP"}));
    EXPECT_GE(gimp.leftoverBytes, 12'000);

    const auto& editor = byName["Editor"];
    EXPECT_EQ(editor.origin, AppOrigin::flatpak);
    EXPECT_EQ(editor.package, "org.example.Editor");
    EXPECT_FALSE(editor.systemInstallation);
    EXPECT_EQ(editor.bundleBytes, 12'500'000);
    EXPECT_EQ(editor.version, "3.2");
    // By its full id only (~/.config/Editor, named after the id's last part, is a host
    // folder); never ~/.local/share/flatpak although Exec runs "flatpak".
    EXPECT_EQ(editor.leftovers, (std::vector<std::string>{home + "/.local/share/org.example.Editor"}));

    const auto& chat = byName["Chat"];
    EXPECT_EQ(chat.origin, AppOrigin::snap);
    EXPECT_EQ(chat.package, "chat");
    EXPECT_EQ(chat.version, "0.9.1");
    EXPECT_GE(chat.bundleBytes, 2'000'000);
    EXPECT_TRUE(chat.leftovers.empty());  // its id is "chat_chat": ~/.local/state/chat is no exact match

    EXPECT_EQ(byName["Vim"].package, "vim-common");
    EXPECT_TRUE(byName["Vim"].leftovers.empty());  // ~/.config/vim leads out of ~/.config

    const auto& viewer = byName["Viewer"];
    EXPECT_EQ(viewer.origin, AppOrigin::appImage);
    EXPECT_EQ(viewer.package, fixture.desktop.tree / "home/Apps/Viewer-2.1.AppImage");
    EXPECT_GE(viewer.bundleBytes, 300'000);

    EXPECT_EQ(byName["Notes"].origin, AppOrigin::local);
    EXPECT_TRUE(byName["Notes"].leftovers.empty());

    // Each package manager was asked once, not once per app.
    EXPECT_EQ(fixture.desktop.callsStartingWith("dpkg-query -S"), 1);
    EXPECT_EQ(fixture.desktop.callsStartingWith("dpkg-query -W"), 1);
    EXPECT_EQ(fixture.desktop.callsStartingWith("flatpak list --app --columns=application,installation,version,size"),
              1);
    EXPECT_EQ(fixture.desktop.callsStartingWith("snap list"), 1);
    EXPECT_EQ(fixture.desktop.calls().size(), 4u) << testing::PrintToString(fixture.desktop.calls());
}

TEST(AppInventory, FlatpakDataFolderCountsOnlyWithContainers) {
    InventoryFixture fixture;
    const auto& home = fixture.desktop.home();
    auto find = [](const std::vector<InstalledApp>& apps) {
        for (const auto& app : apps)
            if (app.name == "Editor") return app;
        return InstalledApp{};
    };
    EXPECT_EQ(find(fixture.inventory(true)).leftovers.back(), home + "/.var/app/org.example.Editor");
    EXPECT_EQ(find(fixture.inventory(false)).leftovers.size(), 1u);
}

TEST(AppInventory, SupportFilesNeedASafeIdAndAnExactName) {
    FakeDesktop desktop;
    auto& tree = desktop.tree;
    const auto home = desktop.home();
    tree.mkdir("home/.config/org.example.Tool");
    tree.mkdir("home/.config/tool");
    tree.mkdir("home/.config/toolbox");
    tree.mkdir("home/.local/share/applications");
    tree.mkdir("home/.cache/Trash");
    EXPECT_EQ(AppInventory::leftovers(std::string("org.example.Tool"), std::nullopt, home, false),
              (std::vector<std::string>{home + "/.config/org.example.Tool", home + "/.config/tool"}));
    for (const std::string& id : std::vector<std::string>{"", ".", "..", "../..", "a/b", std::string("to\0ol", 5)})
        EXPECT_TRUE(AppInventory::leftovers(id, id, home, true).empty()) << id;
    // Folders every app shares are never one app's support files.
    EXPECT_TRUE(AppInventory::leftovers(std::string("applications"), std::nullopt, home, false).empty());
    EXPECT_TRUE(AppInventory::leftovers(std::string("org.x.Trash"), std::nullopt, home, false).empty());
}

// How well the entry file's id names `package`, compared without case: the id itself (3),
// its last dotted part (2), or its end after a "-" or "." (1); 0 otherwise.
int namedLike(const std::string& file, const std::string& package) {
    const auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    };
    std::string id = file.substr(file.rfind('/') + 1);
    id = lower(id.substr(0, id.size() - std::string(".desktop").size()));
    const std::string name = lower(package);
    if (id == name) return 3;
    if (id.substr(id.rfind('.') + 1) == name) return 2;
    if (id.size() > name.size() && id.ends_with(name)) {
        const char before = id[id.size() - name.size() - 1];
        if (before == '-' || before == '.') return 1;
    }
    return 0;
}

TEST(AppInventory, RealMachineListsDebianEntriesWithTheirPackages) {
    // Read only: this machine's own entries, compared with what dpkg-query says of each.
    if (!hasProgram("dpkg-query")) GTEST_SKIP() << "no dpkg-query";
    ScopedEnvironment environment;
    TempTree tree;
    environment.useHome(tree.path());
    environment.set("XDG_DATA_DIRS", "/usr/share");
    const auto apps = AppInventory::apps({"/usr/share/applications"}, tree.path(), false);
    std::map<std::string, std::string> listed;
    for (const auto& app : apps) {
        if (app.origin != AppOrigin::debian) continue;
        listed[app.bundle] = app.package;
        EXPECT_GT(app.bundleBytes, 0) << app.package;
        EXPECT_TRUE(app.version.has_value()) << app.package;
    }
    // What dpkg-query says of each visible entry, one file at a time. A package with several
    // entries shows as the one named like it (xterm by debian-xterm, not debian-uxterm),
    // else as the first by name.
    auto files = shell(
        "for f in /usr/share/applications/*.desktop; do "
        "grep -qE '^(NoDisplay|Hidden)=true' \"$f\" || echo \"$f\"; done");
    std::vector<std::string> visible;
    std::istringstream lines(files.output);
    for (std::string file; std::getline(lines, file);) visible.push_back(file);
    std::sort(visible.begin(), visible.end());
    std::map<std::string, std::pair<std::string, int>> best;  // package → entry file, how well it is named
    for (const auto& file : visible) {
        auto owner = run({"dpkg-query", "-S", file});
        if (owner.status != 0) continue;
        std::string package = owner.output.substr(0, owner.output.find(':'));
        auto priority = run({"dpkg-query", "-W", "-f=${Priority}", package});
        if (AppInventory::isCorePackage(package, priority.output)) continue;
        const int named = namedLike(file, package);
        auto [found, added] = best.try_emplace(package, file, named);
        if (!added && named > found->second.second) found->second = {file, named};
    }
    std::map<std::string, std::string> expected;
    for (const auto& [package, entry] : best) expected[entry.first] = package;
    EXPECT_EQ(listed, expected);
    EXPECT_FALSE(expected.empty());
}

}  // namespace korvane::test
