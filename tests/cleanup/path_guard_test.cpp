// The path guard and the protected places on a real temporary home: every refusal
// kind with its message, "..", symbolic links on both sides, and the Linux places.

#include "cleanup/path_guard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cleanup/protected_paths.h"
#include "index/disk_index.h"
#include "support/scoped_environment.h"
#include "support/temp_tree.h"

namespace korvane {
namespace {

using Kind = PathGuardError::Kind;

// Each test gets a fresh temporary tree with a home folder inside it. The home is normalised
// through DiskIndex::normalize so expected paths match the ones errors report, and the
// environment's home points at it for code that reads the current home. The environment member is
// declared after the tree, so it is restored before the tree is removed.
class PathGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = DiskIndex::normalize(tree.mkdir("home"));
        environment.useHome(home);
    }

    // The refusal for `path`, or absent when it is admitted.
    std::optional<PathGuardError> refusal(const PathGuard& guard, const std::string& path) {
        // Turns a thrown PathGuardError into a value so cases can compare its kind and path; other
        // exceptions still propagate.
        try {
            guard.check(path);
            return std::nullopt;
        } catch (const PathGuardError& error) {
            return error;
        }
    }

    test::TempTree tree;
    test::ScopedEnvironment environment;
    std::string home;
};

// Checks run in order. A path that resolves to the home itself or anywhere outside it is
// outsideHome. Next, a protected place is protectedFolder even when it is listed. Only then must
// the path match a listed entry exactly, so a folder below an admitted cache, like Caches/inner,
// is notInCatalog. Paths are normalised first, so .. and ./ are resolved before judging, and the
// normalised path is what the error reports.
TEST_F(PathGuardTest, RefusalsAndAdmissions) {
    tree.mkdir("home/Library/Caches/inner");
    tree.mkdir("home/proj/.git/objects");
    tree.mkdir("home/.cache/pip");
    std::string h = home;
    // The list mixes caches that can be admitted with protected places, showing that listing never
    // overrides protection. .config/Code/Cache is admitted without existing on disk.
    PathGuard guard(h, {h + "/Library", h + "/Library/Caches", h + "/proj/.git/objects",
                        h + "/Library/Mobile Documents/doc", h + "/Library/CloudStorage/Drive", h + "/.local/share",
                        h + "/.local/share/Trash", h + "/.cache/pip", h + "/.config/Code/Cache"});
    struct Case {
        std::string path;
        std::optional<Kind> kind;  // absent: admitted
        std::string reported;      // the normalised path the error carries
    };
    // Shares the home's text as a prefix but lies outside it.
    const std::string sibling = h + "2/a/b";
    const Case cases[] = {
        {h, Kind::outsideHome, h},
        {h + "/", Kind::outsideHome, h},
        {sibling, Kind::outsideHome, sibling},
        {"/etc/passwd", Kind::outsideHome, "/etc/passwd"},
        {h + "/x/../../etc", Kind::outsideHome, DiskIndex::normalize(h + "/../etc")},
        {h + "/Library", Kind::protectedFolder, h + "/Library"},
        {h + "/a/../Library", Kind::protectedFolder, h + "/Library"},
        {h + "/.cache", Kind::protectedFolder, h + "/.cache"},
        {h + "/.cache/../.ssh", Kind::protectedFolder, h + "/.ssh"},
        {h + "/Library/Caches", std::nullopt, ""},
        {h + "/Library/Caches/./", std::nullopt, ""},
        {h + "/.cache/pip", std::nullopt, ""},
        {h + "/.config/Code/Cache", std::nullopt, ""},
        {h + "/Library/Caches/inner", Kind::notInCatalog, h + "/Library/Caches/inner"},
        {h + "/proj/.git/objects", Kind::protectedFolder, h + "/proj/.git/objects"},
        {h + "/proj/.git/other", Kind::notInCatalog, h + "/proj/.git/other"},
        {h + "/Library/Mobile Documents/doc", Kind::protectedFolder, h + "/Library/Mobile Documents/doc"},
        {h + "/Library/CloudStorage/Drive", Kind::protectedFolder, h + "/Library/CloudStorage/Drive"},
        {h + "/.local/share", Kind::protectedFolder, h + "/.local/share"},
        {h + "/.local/share/Trash", Kind::protectedFolder, h + "/.local/share/Trash"},
    };
    for (const auto& c : cases) {
        auto error = refusal(guard, c.path);
        if (!c.kind) {
            EXPECT_FALSE(error) << c.path << ": " << (error ? error->description() : "");
            continue;
        }
        ASSERT_TRUE(error) << c.path;
        EXPECT_EQ(error->kind(), *c.kind) << c.path;
        EXPECT_EQ(error->path(), c.reported) << c.path;
        // Both description() and what() are the kind's prefix followed by the reported path.
        std::string prefix = *c.kind == Kind::outsideHome       ? "Refused, outside your home folder: "
                             : *c.kind == Kind::protectedFolder ? "Refused, protected folder: "
                                                                : "Refused, not a known cache: ";
        EXPECT_EQ(error->description(), prefix + c.reported);
        EXPECT_EQ(std::string(error->what()), prefix + c.reported);
    }
}

// With nothing listed, an unprotected path inside home falls through to notInCatalog.
TEST_F(PathGuardTest, AnEmptyAllowedListAdmitsNothing) {
    PathGuard guard(home, {});
    auto error = refusal(guard, home + "/a/b");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::notInCatalog);
}

// Both the listed entries and the checked path are followed to their targets before comparing, so
// a link and its target match either way round.
TEST_F(PathGuardTest, SymbolicLinksAreComparedAtTheirTargets) {
    std::string target = tree.mkdir("home/.cache/real");
    std::string link = tree.symlink(target, "home/.cache/link");
    EXPECT_FALSE(refusal(PathGuard(home, {link}), target));
    EXPECT_FALSE(refusal(PathGuard(home, {target}), link));

    // A home reached through a link is the same home.
    std::string homeLink = tree.symlink(home, "home-link");
    EXPECT_FALSE(refusal(PathGuard(homeLink, {target}), homeLink + "/.cache/real"));

    // A place that is a link to a personal folder is judged as that folder.
    tree.mkdir("home/Documents/work");
    // The link is named like an admitted cache but resolves to Documents, so it is refused as
    // protected and the error reports the target.
    std::string toDocuments = tree.symlink(home + "/Documents", "home/.cache/pip");
    auto documents = refusal(PathGuard(home, {toDocuments}), toDocuments);
    ASSERT_TRUE(documents);
    EXPECT_EQ(documents->kind(), Kind::protectedFolder);
    EXPECT_EQ(documents->path(), home + "/Documents");

    // A link from inside a cache to a place outside the home is outside the home.
    std::string escape = tree.symlink("/etc", "home/.cache/real/escape");
    auto outside = refusal(PathGuard(home, {escape}), escape);
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->kind(), Kind::outsideHome);
    EXPECT_EQ(outside->path(), "/etc");
}

// isProtected mostly matches exact places: /usr and /etc are protected but /usr/share and
// /etc/hosts are not, and /SystemX does not count as inside /System. Some places are protected
// below their top as well, as /System/Library, cloud storage folders and the contents of Xcode
// apps directly inside /Applications show.
TEST_F(PathGuardTest, ProtectedPlaces) {
    std::string h = home;
    // Folders named in user-dirs.dirs, whether written with $HOME or as absolute paths, are
    // protected alongside the standard names. So Downloads stays protected after the download
    // folder moves to Fetched.
    tree.write("home/.config/user-dirs.dirs",
               "# written by xdg-user-dirs-update\n"
               "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n"
               "XDG_VIDEOS_DIR=\"$HOME/Films\"\n"
               "XDG_PICTURES_DIR=\"" +
                   h + "/Photos\"\n");
    // A cache folder moved by XDG_CACHE_HOME is protected as a place even outside home, while its
    // contents are not.
    std::string movedCache = tree.mkdir("elsewhere-cache");
    environment.set("XDG_CACHE_HOME", movedCache);
    const std::pair<std::string, bool> cases[] = {
        {"/", true},
        {"/Applications", true},
        {"/Applications/Xcode.app/Contents", true},
        {"/Applications/Xcode-beta.app", true},
        {"/Applications/MyXcode.app", false},
        {"/Applications/Tools/Xcode.app", false},
        {"/System", true},
        {"/System/Library", true},
        {"/SystemX", false},
        {"/Library/Developer/CommandLineToolsOld", true},
        {"/usr", true},
        {"/usr/share", false},
        {"/etc", true},
        {"/etc/hosts", false},
        {"/var", true},
        {"/boot", true},
        {"/opt", true},
        {"/srv", true},
        {"/home", true},
        {"/root", true},
        {"/proc", true},
        {"/sys", true},
        {"/dev", true},
        {"/run", true},
        {"/lib", true},
        {"/lib64", true},
        {"/media", true},
        {"/mnt", true},
        {"/snap", true},
        {"/tmp", true},
        {"/tmp/x", false},
        {h, true},
        {h + "/Library", true},
        {h + "/Downloads", true},
        {h + "/Downloads/setup.zip", false},
        {h + "/Library/Mobile Documents", true},
        {h + "/Library/CloudStorage/Box/x", true},
        {h + "/src/app/.git", true},
        {h + "/src/app/.github", false},
        {h + "/.cache", true},
        {h + "/.cache/pip", false},
        {h + "/.config", true},
        {h + "/.local", true},
        {h + "/.local/share", true},
        {h + "/.local/state", true},
        {h + "/.local/share/Trash", true},
        {h + "/.local/share/Trash/files/x", false},
        {h + "/.ssh", true},
        {h + "/.ssh/known_hosts", false},
        {h + "/.gnupg", true},
        {h + "/Fetched", true},
        {h + "/Fetched/old.iso", false},
        {h + "/Films", true},
        {h + "/Photos", true},
        {h + "/Films/../Films/", true},
        {movedCache, true},
        {movedCache + "/pip", false},
    };
    // Paths are normalised before matching, so Films/../Films/ counts as Films.
    for (const auto& [path, expected] : cases) EXPECT_EQ(ProtectedPaths::isProtected(path, h), expected) << path;
    // Without a home argument the current user's home (HOME here) is used.
    EXPECT_TRUE(ProtectedPaths::isProtected(h + "/.ssh"));
}

}  // namespace
}  // namespace korvane
