// Where the XDG variables and user-dirs.dirs put a home's folders, and the places one
// of the catalog's home-relative names ("Library/Caches/pip") stands for.

#include "platform/home_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/xdg.h"
#include "support/scoped_environment.h"
#include "support/temp_tree.h"

namespace korvane {
namespace {

// After useHome, each base folder is the home joined with its default suffix. A variable replaces
// that default only when its value is absolute.
TEST(Xdg, BaseFoldersFollowAbsoluteVariablesOnly) {
    test::ScopedEnvironment environment;
    environment.useHome("/home/u");
    EXPECT_EQ(xdgCacheHome("/home/u"), "/home/u/.cache");
    EXPECT_EQ(xdgConfigHome("/home/u"), "/home/u/.config");
    EXPECT_EQ(xdgDataHome("/home/u"), "/home/u/.local/share");
    EXPECT_EQ(xdgStateHome("/home/u"), "/home/u/.local/state");
    // currentHome reads the HOME that useHome set, so it agrees with the home passed to the other
    // calls.
    EXPECT_EQ(currentHome(), "/home/u");
    environment.set("XDG_CACHE_HOME", "/fast/cache");
    environment.set("XDG_DATA_HOME", "relative/data");  // not absolute: ignored, as the standard says
    EXPECT_EQ(xdgCacheHome("/home/u"), "/fast/cache");
    EXPECT_EQ(xdgDataHome("/home/u"), "/home/u/.local/share");
}

TEST(Xdg, UserDirsAreReadFromTheConfigHome) {
    test::TempTree tree;
    test::ScopedEnvironment environment;
    std::string home = tree.mkdir("home");
    environment.useHome(home);
    // The user-dirs file is read from the config home. While that file doesn't exist, every key
    // gives nullopt.
    EXPECT_EQ(xdgUserDir(home, "DOWNLOAD"), std::nullopt) << "no file";
    // A commented line that mentions MUSIC is skipped, and leading spaces before a key are
    // accepted. Escaped quotes in a value are unescaped, and "$HOME" alone means the home.
    // "$HOMEWORK" is not "$HOME" followed by a slash, so it is rejected, and so is an unquoted
    // value. A repeated DOWNLOAD key takes its last line.
    tree.write("home/.config/user-dirs.dirs",
               "# comment XDG_MUSIC_DIR=\"$HOME/No\"\n"
               "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n"
               "  XDG_VIDEOS_DIR=\"/media/films\"\n"
               "XDG_PICTURES_DIR=\"$HOME/My \\\"Photos\\\"\"\n"
               "XDG_DESKTOP_DIR=\"$HOME\"\n"
               "XDG_TEMPLATES_DIR=\"$HOMEWORK\"\n"
               "XDG_DOCUMENTS_DIR=relative\n"
               "XDG_DOWNLOAD_DIR=\"$HOME/Later wins\"\n");
    // Traced: XDG_PICTURES_DIR="$HOME/My \"Photos\"" gives home + /My "Photos". Keys that were
    // rejected or never validly set come back as nullopt.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"DOWNLOAD", home + "/Later wins"},
        {"VIDEOS", "/media/films"},
        {"PICTURES", home + "/My \"Photos\""},
        {"DESKTOP", home},
        {"TEMPLATES", std::nullopt},
        {"DOCUMENTS", std::nullopt},
        {"MUSIC", std::nullopt},
    };
    // Only the four keys with a valid value show up when the whole file is read at once.
    for (const auto& [key, folder] : cases) EXPECT_EQ(xdgUserDir(home, key), folder) << key;
    // Read in one go, the same folders by key.
    EXPECT_EQ(xdgUserDirs(home), (XdgUserDirs{{"DESKTOP", home},
                                              {"DOWNLOAD", home + "/Later wins"},
                                              {"PICTURES", home + "/My \"Photos\""},
                                              {"VIDEOS", "/media/films"}}));
}

// The literal path under the home always comes first. Library/Caches maps to the cache home,
// Library/Application Support to the config home and then the data home, other Library names to
// the data home, and Movies to the videos folder. Library/Logs gets no equivalent, while LogsOther
// does, so names match only as whole components. MoviesX is left alone for the same reason.
TEST(HomeLayout, PlacesAreTheLiteralOneThenItsXdgEquivalents) {
    test::TempTree tree;
    test::ScopedEnvironment environment;
    std::string h = tree.mkdir("home");
    environment.useHome(h);
    // PICTURES here equals the literal Pictures, so that name keeps a single place. VIDEOS gives
    // Movies/CacheClip its second place, Videos/CacheClip.
    tree.write("home/.config/user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Videos\"\nXDG_PICTURES_DIR=\"$HOME/Pictures\"\n");
    using Places = std::vector<std::string>;
    const std::pair<std::string, Places> cases[] = {
        {"Library/Caches/pip", {h + "/Library/Caches/pip", h + "/.cache/pip"}},
        {"Library/Caches", {h + "/Library/Caches", h + "/.cache"}},
        {"Library/Application Support/Steam/appcache",
         {h + "/Library/Application Support/Steam/appcache", h + "/.config/Steam/appcache",
          h + "/.local/share/Steam/appcache"}},
        {"Library/pnpm/store", {h + "/Library/pnpm/store", h + "/.local/share/pnpm/store"}},
        {"Library/Logs", {h + "/Library/Logs"}},
        {"Library/LogsOther", {h + "/Library/LogsOther", h + "/.local/share/LogsOther"}},
        {"Movies/CacheClip", {h + "/Movies/CacheClip", h + "/Videos/CacheClip"}},
        {"Pictures", {h + "/Pictures"}},
        {"Downloads", {h + "/Downloads"}},
        {".npm/_cacache", {h + "/.npm/_cacache"}},
        {".cache/uv", {h + "/.cache/uv"}},
        {"MoviesX/a", {h + "/MoviesX/a"}},
    };
    // The relative name is printed on failure to show which case broke.
    for (const auto& [relative, places] : cases) EXPECT_EQ(HomeLayout::places(h, relative), places) << relative;

    // An absolute cache home moves the cache equivalents. The literal .cache/uv under the home
    // stays first, and /fast/cache/uv is added after it.
    environment.set("XDG_CACHE_HOME", "/fast/cache");
    EXPECT_EQ(HomeLayout::places(h, ".cache/uv"), (Places{h + "/.cache/uv", "/fast/cache/uv"}));
    EXPECT_EQ(HomeLayout::places(h, "Library/Caches/pip"), (Places{h + "/Library/Caches/pip", "/fast/cache/pip"}));
}

// Programs that name their Linux cache folder otherwise than the Mac's: the Mac's
// spelling in the cache home stays a place, and the Linux one follows it.
TEST(HomeLayout, CachesSpelledTheLinuxWayFollowTheMacName) {
    test::TempTree tree;
    test::ScopedEnvironment environment;
    std::string h = tree.mkdir("home");
    environment.useHome(h);
    using Places = std::vector<std::string>;
    // The Mac spelling in the cache home comes first, then each Linux spelling. One name can fan
    // out to several folders, as Google does to four. In Yarn/v6 only the first component is
    // translated, and the rest is kept.
    const std::pair<std::string, Places> cases[] = {
        {"Library/Caches/Mozilla", {h + "/Library/Caches/Mozilla", h + "/.cache/Mozilla", h + "/.cache/mozilla"}},
        {"Library/Caches/Google",
         {h + "/Library/Caches/Google", h + "/.cache/Google", h + "/.cache/google-chrome",
          h + "/.cache/google-chrome-beta", h + "/.cache/google-chrome-unstable", h + "/.cache/chromium"}},
        {"Library/Caches/com.spotify.client",
         {h + "/Library/Caches/com.spotify.client", h + "/.cache/com.spotify.client", h + "/.cache/spotify"}},
        {"Library/Caches/Yarn", {h + "/Library/Caches/Yarn", h + "/.cache/Yarn", h + "/.cache/yarn"}},
        {"Library/Caches/Mozilla.sccache",
         {h + "/Library/Caches/Mozilla.sccache", h + "/.cache/Mozilla.sccache", h + "/.cache/sccache"}},
        {"Library/Caches/Yarn/v6", {h + "/Library/Caches/Yarn/v6", h + "/.cache/Yarn/v6", h + "/.cache/yarn/v6"}},
        // Only whole names are translated, and only inside the caches.
        {"Library/Caches/Yarnish", {h + "/Library/Caches/Yarnish", h + "/.cache/Yarnish"}},
        {"Library/Application Support/Yarn",
         {h + "/Library/Application Support/Yarn", h + "/.config/Yarn", h + "/.local/share/Yarn"}},
        {".cache/Yarn", {h + "/.cache/Yarn"}},
    };
    for (const auto& [relative, places] : cases) EXPECT_EQ(HomeLayout::places(h, relative), places) << relative;
    // With a cache home set, both spellings move into it.
    environment.set("XDG_CACHE_HOME", "/fast/cache");
    EXPECT_EQ(HomeLayout::places(h, "Library/Caches/Mozilla"),
              (Places{h + "/Library/Caches/Mozilla", "/fast/cache/Mozilla", "/fast/cache/mozilla"}));
}

// xdg-user-dirs-update writes "$HOME/" for a user folder that was deleted: that folder,
// and an XDG base folder set to the home, stand for nothing; other spellings are tidied.
TEST(HomeLayout, AFolderThatIsTheHomeItselfStandsForNothing) {
    test::TempTree tree;
    test::ScopedEnvironment environment;
    std::string h = tree.mkdir("home");
    // home/work exists, so $HOME/work/.. names a real folder that is the home itself.
    tree.mkdir("home/work");
    environment.useHome(h);
    // DOCUMENTS, DOWNLOAD and MUSIC all spell the home, so they add nothing. PICTURES with a
    // trailing slash equals the literal. VIDEOS, tidied from //Films/./, becomes home/Films.
    tree.write("home/.config/user-dirs.dirs",
               "XDG_DOCUMENTS_DIR=\"$HOME\"\nXDG_DOWNLOAD_DIR=\"$HOME/\"\nXDG_MUSIC_DIR=\"$HOME/work/..\"\n"
               "XDG_PICTURES_DIR=\"$HOME/Pictures/\"\nXDG_VIDEOS_DIR=\"$HOME//Films/./\"\n");
    using Places = std::vector<std::string>;
    const std::pair<std::string, Places> cases[] = {
        {"Documents", {h + "/Documents"}},
        {"Downloads", {h + "/Downloads"}},
        {"Downloads/setup.zip", {h + "/Downloads/setup.zip"}},
        {"Music", {h + "/Music"}},
        {"Pictures", {h + "/Pictures"}},
        {"Pictures/Lr", {h + "/Pictures/Lr"}},
        {"Movies/CacheClip", {h + "/Movies/CacheClip", h + "/Films/CacheClip"}},
    };
    for (const auto& [relative, places] : cases) EXPECT_EQ(HomeLayout::places(h, relative), places) << relative;
    // A cache home spelled as the home in any of these forms is dropped. Library/Caches/Google
    // then gets no Linux spellings at all, and .cache/uv gets no second place.
    for (const std::string& value : {h, h + "/", h + "/work/.."}) {
        environment.set("XDG_CACHE_HOME", value);
        EXPECT_EQ(HomeLayout::places(h, "Library/Caches/Google"), Places{h + "/Library/Caches/Google"}) << value;
        EXPECT_EQ(HomeLayout::places(h, ".cache/uv"), Places{h + "/.cache/uv"}) << value;
    }
    // home/.cache/ tidies to the default cache home. So pip gets h/.cache/pip, and .cache/uv is
    // not listed twice.
    environment.set("XDG_CACHE_HOME", h + "/.cache/");
    EXPECT_EQ(HomeLayout::places(h, "Library/Caches/pip"), (Places{h + "/Library/Caches/pip", h + "/.cache/pip"}));
    EXPECT_EQ(HomeLayout::places(h, ".cache/uv"), Places{h + "/.cache/uv"});
}

// Two spellings of one folder give it once, spelled without a symbolic link whichever
// comes first, as removing refuses a way through a link.
TEST(HomeLayout, OneFolderSpelledTwiceKeepsTheSpellingWithoutLinks) {
    test::TempTree tree;
    test::ScopedEnvironment environment;
    std::string h = tree.mkdir("home");
    environment.useHome(h);
    const std::string real = tree.mkdir("home/store/cache/uv");
    // .cache is a link, so h/.cache/uv reaches the real uv folder through a link on the way.
    tree.symlink(h + "/store/cache", "home/.cache");      // a linked folder on the way
    // uv-link is itself a link to that same folder.
    tree.symlink(h + "/store/cache/uv", "home/uv-link");  // the place itself a link
    const std::string linked = h + "/.cache/uv";
    using Places = std::vector<std::string>;
    // One entry is kept per folder, and a spelling without links wins wherever it stands. A tidied
    // spelling like h//store/./cache/uv/ counts as link-free. When every spelling passes a link,
    // the first one is kept. The kept spelling takes the slot of the folder's first spelling, so
    // the last case gives {real, other}, and the folder h/other is kept even though it doesn't
    // exist.
    const std::pair<Places, Places> cases[] = {
        {{linked, real}, {real}},
        {{real, linked}, {real}},
        {{h + "/uv-link", h + "//store/./cache/uv/"}, {real}},
        {{linked, h + "/uv-link"}, {linked}},  // every spelling passes a link: the first
        {{linked, h + "/other", real}, {real, h + "/other"}},
    };
    for (const auto& [given, kept] : cases) {
        EXPECT_EQ(HomeLayout::distinct(h, given), kept) << testing::PrintToString(given);
    }
    // The home: ~/.cache a link, XDG_CACHE_HOME naming its target.
    environment.set("XDG_CACHE_HOME", h + "/store/cache");
    // ~/.cache/uv and the cache home's uv are one folder, which is given once in its link-free
    // spelling.
    EXPECT_EQ(HomeLayout::places(h, ".cache/uv"), Places{real});
    EXPECT_EQ(HomeLayout::places(h, "Library/Caches/uv"), (Places{h + "/Library/Caches/uv", real}));
    // A home reached through a link is trusted as given: its places keep its spelling.
    const std::string linkedHome = tree.symlink(h, "home-link");
    environment.set("XDG_CACHE_HOME", std::nullopt);
    tree.mkdir("home/.config/app");
    // The folder exists and is reached through the linked home, yet its place keeps the linked
    // home's spelling and is not resolved to h.
    EXPECT_EQ(HomeLayout::places(linkedHome, ".config/app"), Places{linkedHome + "/.config/app"});
}

}  // namespace
}  // namespace korvane
