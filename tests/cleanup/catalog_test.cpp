// The catalog on real temporary homes: one laid out the way the rows are written
// (Library/Caches/...), one laid out as a Linux user's (~/.cache, ~/.config,
// ~/.local/share, user-dirs.dirs), plus the discovered places and the pick lists.

#include "cleanup/catalog.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/linux_cache_places.h"
#include "support/scoped_environment.h"
#include "support/temp_tree.h"

namespace korvane {
namespace {

// Each test gets a new temporary tree with a home folder, and SetUp hands that home to the scoped
// environment before the test calls Catalog.
class CatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = tree.mkdir("home");
        environment.useHome(home);
    }

    // Collapses rows into id-to-paths. The tests read it with operator[], which yields an empty
    // vector for an absent id, so an expected empty list also passes when the row is missing.
    std::map<std::string, std::vector<std::string>> pathsById(const std::vector<CleanCategory>& rows) {
        std::map<std::string, std::vector<std::string>> result;
        for (const auto& row : rows) result[row.id] = row.paths;
        return result;
    }

    // Owns the temporary home and everything the tests create in it.
    test::TempTree tree;
    // Holds the variable changes made through set and useHome for the life of the test.
    test::ScopedEnvironment environment;
    // Absolute path of the home folder created in SetUp.
    std::string home;
};

// One place per row, as the rows write them, in catalog order (pick lists come from arguments).
const std::vector<std::pair<std::string, std::string>> onePlacePerRow = {
    {"npm", ".npm/_cacache"},
    {"uv", ".cache/uv"},
    {"yarn", "Library/Caches/Yarn"},
    {"pnpm", "Library/pnpm/store"},
    {"homebrew", "Library/Caches/Homebrew"},
    {"pip", "Library/Caches/pip"},
    {"playwright", "Library/Caches/ms-playwright"},
    {"cypress", "Library/Caches/Cypress"},
    {"browsers", "Library/Caches/Mozilla"},
    {"xcode", "Library/Developer/Xcode/DocumentationCache"},
    {"gradle", ".gradle/wrapper/dists"},
    {"maven", ".m2/repository"},
    {"go", "Library/Caches/go-build"},
    {"gomod", "go/pkg/mod"},
    {"cocoapods", "Library/Caches/CocoaPods"},
    {"swiftpm", "Library/Caches/org.swift.swiftpm"},
    {"simulators", "Library/Developer/Xcode/watchOS DeviceSupport"},
    {"android", ".android/cache"},
    {"bun", ".bun/install/cache"},
    {"conda", "miniforge3/pkgs"},
    {"deno", "Library/Caches/deno"},
    {"cargo", ".cargo/registry/src"},
    {"jstools", ".cache/prisma"},
    {"jetbrains", "Library/Caches/JetBrains"},
    {"terraform", ".terraform.d/plugin-cache"},
    {"poetry", "Library/Caches/pypoetry"},
    {"carthage", "Library/Caches/org.carthage.CarthageKit"},
    {"composer", ".composer/cache"},
    {"bundler", ".gem/specs"},
    {"nuget", ".nuget/packages"},
    {"pub", ".pub-cache/git"},
    {"yarnberry", ".yarn/berry/cache"},
    {"expo", ".expo"},
    {"compilercache", ".ccache"},
    {"linters", ".eslintcache"},
    {"kotlin", ".android/build-cache"},
    {"xcodepreviews", "Library/Developer/Xcode/Products"},
    {"aimodels", ".ollama/models"},
    {"appupdates", "Library/Caches/com.tinyspeck.slackmacgap.ShipIt"},
    {"appcaches", "Library/Application Support/Slack/Service Worker/CacheStorage"},
    {"iosupdates", "Library/iTunes/iPod Software Updates"},
    {"mail", "Library/Containers/com.apple.mail/Data/Library/Mail Downloads"},
    {"meetings", "Library/Caches/us.zoom.xos"},
    {"office", "Library/Caches/com.microsoft.OneDriveStandaloneUpdater"},
    {"userlogs", "Library/Logs"},
    {"adobe", "Library/Caches/Adobe"},
    {"lightroom", ""},
    {"design", "Library/Caches/com.figma.Desktop"},
    {"finalcut", "Movies/Wedding.fcpbundle/Day 1/Render Files"},
    {"resolve", "Movies/.gallery"},
    {"audio", "Library/Caches/com.apple.garageband10"},
    {"steam", "Library/Application Support/Steam/steamapps/temp"},
    {"epic", "Library/Application Support/Epic/EpicGamesLauncher/Saved/webcache_4147"},
    {"worktrees", ""},
    {"projects", ""},
    {"downloads", ""},
    {"docker", ""},
};

// Creates every literal place in onePlacePerRow, then checks row order by index. This works only
// because the rows come out in the same order as that list.
TEST_F(CatalogTest, AHomeLaidOutAsTheRowsWriteItHasEveryRowInOrder) {
    for (const auto& [id, relative] : onePlacePerRow) {
        // Empty entries are rows whose paths come from arguments or from no place. .eslintcache is
        // skipped here because that row expects a file, written just below.
        if (!relative.empty() && relative != ".eslintcache") tree.mkdir("home/" + relative);
    }
    tree.write("home/.eslintcache", "{}");
    std::string preview = tree.mkdir("home/Pictures/Lightroom/Catalog Previews.lrdata");
    std::string worktree = tree.mkdir("home/src/app-feature");
    std::string artifact = tree.mkdir("home/src/app/node_modules");
    std::string download = tree.write("home/Downloads/setup.zip", "zip");
    // true adds the row that has no places; the next four lists feed the project, downloads,
    // previews and worktrees pick lists.
    auto rows = Catalog::categories(home, true, {ProjectArtifact{artifact, "node_modules", std::nullopt}}, {download},
                                    {preview}, {worktree});
    // 57 is the number of entries in onePlacePerRow, so every row must appear exactly once.
    ASSERT_EQ(rows.size(), 57u);
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const auto& [id, relative] = onePlacePerRow[index];
        EXPECT_EQ(rows[index].id, id);
        // Rows with an empty entry are left out here; the projects row's path is checked
        // separately below.
        if (!relative.empty()) {
            EXPECT_EQ(rows[index].paths, std::vector<std::string>{home + "/" + relative}) << id;
        }
    }
    // Returns a default row when the id is absent, so the field checks fail instead of reading
    // past the rows.
    auto byId = [&](const std::string& id) {
        for (const auto& row : rows) {
            if (row.id == id) return row;
        }
        return CleanCategory{};
    };
    // Flags, commands and derived values by row.
    const std::map<std::string, std::string> commands = {{"npm", "npm cache clean --force"},
                                                         {"uv", "uv cache clean"},
                                                         {"yarn", "yarn cache clean"},
                                                         {"pnpm", "pnpm store prune"},
                                                         {"homebrew", "brew cleanup -s"},
                                                         {"pip", "pip3 cache purge"},
                                                         {"go", "go clean -cache"},
                                                         {"gomod", "go clean -modcache"},
                                                         {"cocoapods", "pod cache clean --all"},
                                                         {"bun", "bun pm cache rm"},
                                                         {"conda", "conda clean -a -y"},
                                                         {"nuget", "dotnet nuget locals all --clear"},
                                                         {"docker", "docker system prune -a -f"}};
    // The four pick-list rows are the ones fed from arguments. Three of them remove items
    // (projects does not), pick lists plus aimodels clean alone, and exactly two rows are measured
    // by their tool.
    for (const auto& row : rows) {
        auto command = commands.find(row.id);
        EXPECT_EQ(row.command, command == commands.end() ? std::nullopt : std::optional(command->second)) << row.id;
        bool pick = row.id == "lightroom" || row.id == "worktrees" || row.id == "downloads" || row.id == "projects";
        EXPECT_EQ(row.isPickList, pick) << row.id;
        EXPECT_EQ(row.removesItems, pick && row.id != "projects") << row.id;
        EXPECT_EQ(row.isDocker, row.id == "docker") << row.id;
        EXPECT_EQ(row.cleansAlone(), pick || row.id == "aimodels") << row.id;
        EXPECT_EQ(row.measuredByTool(), row.id == "docker" || row.id == "homebrew") << row.id;
    }
    // Here tool() gives the first word of the row's command, and it is empty for a row without a
    // command.
    EXPECT_EQ(byId("nuget").tool(), "dotnet");
    EXPECT_EQ(byId("maven").tool(), std::nullopt);
    EXPECT_EQ(byId("projects").paths, std::vector<std::string>{artifact});
    EXPECT_EQ(byId("docker").name, "Docker");
    EXPECT_EQ(byId("docker").note, "Unused images, containers and build cache");
    EXPECT_EQ(byId("projects").note, "node_modules, .next, target/… reinstall or rebuild to restore");
    EXPECT_EQ(byId("worktrees").note,
              "Untouched for a month, nothing uncommitted; branches and commits are kept, but ignored files such as "
              ".env go with the folder");
    EXPECT_EQ(byId("iosupdates").name, "iPhone & iPad update files");
    EXPECT_EQ(byId("lightroom").note, "Quit Lightroom first; previews rebuild slowly. Smart Previews are kept");
}

// A Linux home has no Library folder. Rows are found through .cache, .config and .local/share, and
// user-dirs.dirs moves the videos and pictures folders to Videos and Photos.
TEST_F(CatalogTest, ALinuxHomeFindsItsCachesThroughTheXdgPlaces) {
    for (const char* folder :
         {".cache/pip", ".cache/uv", ".cache/JetBrains", ".cache/huggingface/hub", ".cache/com.github.app.ShipIt",
          ".config/Code/Cache", ".config/Code/GPUCache", ".config/Code/User/globalStorage",
          ".local/share/Steam/appcache", ".local/share/Steam/steamapps/shadercache", ".npm/_cacache",
          "Videos/CacheClip", "Videos/Edit.fcpbundle/Ev/Render Files", "Photos/Lr/Cat Previews.lrdata",
          ".local/state/app/log", ".cache/Yarn"}) {
        tree.mkdir(std::string("home/") + folder);
    }
    // A single file under globalStorage is listed as a place, not the folder that holds it.
    tree.write("home/.config/Code/User/globalStorage/state.vscdb.backup", "db");
    tree.write("home/.config/user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Videos\"\nXDG_PICTURES_DIR=\"$HOME/Photos\"\n");
    std::string h = home;
    // false leaves out the row with no places; preview folders come from the scan of this home and
    // are passed in as that pick list.
    auto rows = Catalog::categories(h, false, {}, {}, Catalog::lightroomPreviews(h), {});
    // In catalog order. The log folder under .local/state belongs to no expected row.
    std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"npm", {h + "/.npm/_cacache"}},
        {"uv", {h + "/.cache/uv"}},
        {"yarn", {h + "/.cache/Yarn"}},
        {"pip", {h + "/.cache/pip"}},
        {"jetbrains", {h + "/.cache/JetBrains"}},
        {"aimodels", {h + "/.cache/huggingface/hub"}},
        {"appupdates", {h + "/.cache/com.github.app.ShipIt"}},
        {"appcaches",
         {h + "/.config/Code/Cache", h + "/.config/Code/GPUCache",
          h + "/.config/Code/User/globalStorage/state.vscdb.backup"}},
        {"lightroom", {h + "/Photos/Lr/Cat Previews.lrdata"}},
        {"finalcut", {h + "/Videos/Edit.fcpbundle/Ev/Render Files"}},
        {"resolve", {h + "/Videos/CacheClip"}},
        {"steam", {h + "/.local/share/Steam/appcache", h + "/.local/share/Steam/steamapps/shadercache"}},
    };
    std::vector<std::pair<std::string, std::vector<std::string>>> actual;
    for (const auto& row : rows) actual.emplace_back(row.id, row.paths);
    EXPECT_EQ(actual, expected);
}

// XDG folders set to the home itself (or spelled to reach it): the home's own folders are
// not taken for apps or caches, so "work/logs", "src/Cache" or "Google" stay out of the rows.
TEST_F(CatalogTest, XdgFoldersThatAreTheHomeAddNoneOfItsFolders) {
    // Folders whose names a row would match if the home itself were taken as an XDG config, data
    // or cache folder.
    tree.mkdir("home/work/logs");
    tree.mkdir("home/src/Cache");
    tree.mkdir("home/.config/Code/Cache");
    // The home plainly, with a trailing slash, and through "..", all of which must be recognised
    // as the home.
    for (const std::string& value : {home, home + "/", home + "/work/.."}) {
        SCOPED_TRACE(value);
        environment.set("XDG_CONFIG_HOME", value);
        environment.set("XDG_DATA_HOME", value);
        auto byId = pathsById(Catalog::categories(home, false, {}, {}, {}, {}));
        // Empty whether the row is absent or has no places; the home's Code/Cache under .config is
        // not found through a variable that points at the home.
        EXPECT_EQ(byId["appcaches"], std::vector<std::string>{});
    }
    // The same for the cache folder, and for a user folder switched off in user-dirs.dirs.
    tree.mkdir("home/Google");
    tree.mkdir("home/CacheClip");
    tree.mkdir("home/.cache/uv");
    // A videos folder set to the home itself switches that folder off, so the home's CacheClip is
    // not taken for the row that looks for CacheClip.
    tree.write("home/.config/user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/\"\n");
    environment.set("XDG_CONFIG_HOME", std::nullopt);
    environment.set("XDG_DATA_HOME", std::nullopt);
    // A cache home equal to the home adds nothing for the browsers row, yet the literal .cache/uv
    // place still finds uv.
    environment.set("XDG_CACHE_HOME", home);
    auto byId = pathsById(Catalog::categories(home, false, {}, {}, {}, {}));
    EXPECT_FALSE(byId.contains("browsers"));
    EXPECT_FALSE(byId.contains("resolve"));
    EXPECT_EQ(byId["uv"], std::vector<std::string>{home + "/.cache/uv"});
    environment.set("XDG_CACHE_HOME", std::nullopt);
    environment.set("XDG_CONFIG_HOME", home + "/.config");
    // An empty XDG_DATA_HOME next to a set config home still finds the Code cache under .config,
    // and only that one.
    environment.set("XDG_DATA_HOME", "");
    byId = pathsById(Catalog::categories(home, false, {}, {}, {}, {}));
    EXPECT_EQ(byId["appcaches"], std::vector<std::string>{home + "/.config/Code/Cache"});
}

// One folder reached by two spellings is one place of its row: an XDG variable with a
// trailing "/", or a literal place that links to the XDG one. The place keeps the
// spelling without links, whether the row meets it first or last.
TEST_F(CatalogTest, AFolderSpelledTwiceIsListedOnce) {
    tree.writeSize("home/.cache/uv/blob", 10'000);
    tree.writeSize("home/.cache/ccache/blob", 10'000);
    // The link is the compiler-cache row's last place, and the XDG cache variable ends in "/", so
    // each folder has two spellings and must be listed once, without the link.
    tree.symlink(home + "/.cache/ccache", "home/.ccache");  // the row's last place
    environment.set("XDG_CACHE_HOME", home + "/.cache/");
    auto byId = pathsById(Catalog::categories(home, false, {}, {}, {}, {}));
    EXPECT_EQ(byId["uv"], std::vector<std::string>{home + "/.cache/uv"});
    EXPECT_EQ(byId["compilercache"], std::vector<std::string>{home + "/.cache/ccache"});

    // Now the link comes first: "Library/Caches/ccache" links to ".ccache", the real folder.
    test::removeTree(home + "/.ccache");
    test::removeTree(home + "/.cache/ccache");
    std::string real = tree.writeSize("home/.ccache/blob", 10'000);
    real = home + "/.ccache";
    // Now the link comes first in the row and the real folder last, and the result must still be
    // the real path.
    tree.symlink(real, "home/Library/Caches/ccache");
    byId = pathsById(Catalog::categories(home, false, {}, {}, {}, {}));
    EXPECT_EQ(byId["compilercache"], std::vector<std::string>{real});
}

// ~/.cache is a link and XDG_CACHE_HOME names its target: each row's literal ".cache/..."
// place is met first and passes the link, the XDG place reaches the same folder without it.
TEST_F(CatalogTest, ACacheFolderLinkedElsewhereIsListedByItsTarget) {
    // .cache is a link to this folder and XDG_CACHE_HOME names the folder directly, so each row
    // must list the target paths.
    const std::string store = tree.mkdir("home/disk/cache");
    tree.writeSize("home/disk/cache/uv/blob", 10'000);
    tree.writeSize("home/disk/cache/huggingface/hub/model", 10'000);
    tree.writeSize("home/disk/cache/mozilla/firefox/x.default/cache2/entry", 10'000);
    tree.symlink(store, "home/.cache");
    environment.set("XDG_CACHE_HOME", store);
    auto byId = pathsById(Catalog::categories(home, false, {}, {}, {}, {}));
    EXPECT_EQ(byId["uv"], std::vector<std::string>{store + "/uv"});
    EXPECT_EQ(byId["aimodels"], std::vector<std::string>{store + "/huggingface/hub"});
    EXPECT_EQ(byId["browsers"], std::vector<std::string>{store + "/mozilla"});
}

// Where each row's program writes on a Linux desktop by its own default: one home per
// row holding only those places, which that row alone finds, in the row's order.
TEST_F(CatalogTest, EachRowFindsWhereItsProgramsWriteOnLinux) {
    // Each row gets a fresh home that holds only its own default places plus the user-dirs file.
    // The row must list them in order, and after erasing it no other row may find anything, with
    // one named exception.
    for (const auto& [id, places] : test::linuxCachePlaces()) {
        SCOPED_TRACE(id);
        test::TempTree linuxTree;
        const std::string h = linuxTree.mkdir("home");
        environment.useHome(h);
        linuxTree.write("home/.config/user-dirs.dirs", test::debianUserDirs);
        std::vector<std::string> expected;
        for (const auto& place : places) {
            // This row's place is a file; the others are folders with one non-empty entry inside.
            if (place == ".eslintcache") {
                linuxTree.write("home/" + place, "{}");
            } else {
                linuxTree.writeSize("home/" + place + "/entry", 1'000);
            }
            expected.push_back(h + "/" + place);
        }
        auto byId = pathsById(Catalog::categories(h, false, {}, {}, {}, {}));
        EXPECT_EQ(byId[id], expected);
        byId.erase(id);
        // Steam's "logs" folder sits where the app-caches row looks for apps' logs, as on a Mac.
        if (id == "steam") {
            EXPECT_EQ(byId["appcaches"], std::vector<std::string>{h + "/.local/share/Steam/logs"});
            byId.erase("appcaches");
        }
        EXPECT_TRUE(byId.empty()) << testing::PrintToString(byId);
    }
}

// With no places, false yields no rows at all, and true yields just the one row that needs no
// place, with no paths.
TEST_F(CatalogTest, AnEmptyHomeHasOnlyTheDockerRowWhenAsked) {
    EXPECT_TRUE(Catalog::categories(home, false, {}, {}, {}, {}).empty());
    auto rows = Catalog::categories(home, true, {}, {}, {}, {});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, "docker");
    EXPECT_TRUE(rows[0].paths.empty());
}

// A deleted download and a broken link both count as missing, so only the poetry folder and the
// kept download remain, in two rows.
TEST_F(CatalogTest, RowsKeepOnlyPlacesThatExist) {
    tree.mkdir("home/Library/Caches/pypoetry");
    std::string kept = tree.write("home/Downloads/a.dmg", "a");
    std::string deleted = home + "/Downloads/gone.pkg";
    tree.symlink(home + "/nowhere", "home/.cache/pip");  // a broken link is missing
    auto byId = pathsById(Catalog::categories(home, false, {}, {kept, deleted}, {}, {}));
    EXPECT_EQ(byId["poetry"], std::vector<std::string>{home + "/Library/Caches/pypoetry"});
    EXPECT_EQ(byId["downloads"], std::vector<std::string>{kept});
    EXPECT_FALSE(byId.contains("pip"));
    EXPECT_EQ(byId.size(), 2u);
}

// The previews scan does not descend into a match, enters a Smart Previews folder without listing
// it, skips .photoslibrary packages, hidden entries and symlinks, and stops at a depth. The
// default depth finds two here, and a depth of 5 also reaches the deep folder.
TEST_F(CatalogTest, LightroomPreviewsSkipSmartPreviewsAndRespectTheDepth) {
    std::string plain = tree.mkdir("home/Pictures/Lr/Cat Previews.lrdata");
    tree.mkdir("home/Pictures/Lr/Cat Previews.lrdata/Inner Previews.lrdata");  // a match is not entered
    std::string insideSmart = tree.mkdir("home/Pictures/Lr/Cat Smart Previews.lrdata/Old Previews.lrdata");
    tree.mkdir("home/Pictures/Photos Library.photoslibrary/X Previews.lrdata");  // never entered
    tree.mkdir("home/Pictures/.hidden/H Previews.lrdata");                       // hidden entries skipped
    tree.mkdir("home/Pictures/a/b/c/d/Deep Previews.lrdata");                    // depth 5
    tree.symlink(tree.mkdir("elsewhere/L Previews.lrdata"), "home/Pictures/Linked Previews.lrdata");
    auto found = Catalog::lightroomPreviews(home);
    // Sorted because the order of discovery is not part of what is checked.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{plain, insideSmart}));
    EXPECT_EQ(Catalog::lightroomPreviews(home, 2), std::vector<std::string>{plain});
    EXPECT_EQ(Catalog::lightroomPreviews(home, 5).size(), 3u);
}

}  // namespace
}  // namespace korvane
