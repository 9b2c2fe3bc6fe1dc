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

TEST(Xdg, BaseFoldersFollowAbsoluteVariablesOnly) {
    test::ScopedEnvironment environment;
    environment.useHome("/home/u");
    EXPECT_EQ(xdgCacheHome("/home/u"), "/home/u/.cache");
    EXPECT_EQ(xdgConfigHome("/home/u"), "/home/u/.config");
    EXPECT_EQ(xdgDataHome("/home/u"), "/home/u/.local/share");
    EXPECT_EQ(xdgStateHome("/home/u"), "/home/u/.local/state");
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
    EXPECT_EQ(xdgUserDir(home, "DOWNLOAD"), std::nullopt) << "no file";
    tree.write("home/.config/user-dirs.dirs",
               "# comment XDG_MUSIC_DIR=\"$HOME/No\"\n"
               "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n"
               "  XDG_VIDEOS_DIR=\"/media/films\"\n"
               "XDG_PICTURES_DIR=\"$HOME/My \\\"Photos\\\"\"\n"
               "XDG_DESKTOP_DIR=\"$HOME\"\n"
               "XDG_TEMPLATES_DIR=\"$HOMEWORK\"\n"
               "XDG_DOCUMENTS_DIR=relative\n"
               "XDG_DOWNLOAD_DIR=\"$HOME/Later wins\"\n");
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"DOWNLOAD", home + "/Later wins"},
        {"VIDEOS", "/media/films"},
        {"PICTURES", home + "/My \"Photos\""},
        {"DESKTOP", home},
        {"TEMPLATES", std::nullopt},
        {"DOCUMENTS", std::nullopt},
        {"MUSIC", std::nullopt},
    };
    for (const auto& [key, folder] : cases) EXPECT_EQ(xdgUserDir(home, key), folder) << key;
    // Read in one go, the same folders by key.
    EXPECT_EQ(xdgUserDirs(home), (XdgUserDirs{{"DESKTOP", home},
                                              {"DOWNLOAD", home + "/Later wins"},
                                              {"PICTURES", home + "/My \"Photos\""},
                                              {"VIDEOS", "/media/films"}}));
}

TEST(HomeLayout, PlacesAreTheLiteralOneThenItsXdgEquivalents) {
    test::TempTree tree;
    test::ScopedEnvironment environment;
    std::string h = tree.mkdir("home");
    environment.useHome(h);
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
    for (const auto& [relative, places] : cases) EXPECT_EQ(HomeLayout::places(h, relative), places) << relative;

    environment.set("XDG_CACHE_HOME", "/fast/cache");
    EXPECT_EQ(HomeLayout::places(h, ".cache/uv"), (Places{h + "/.cache/uv", "/fast/cache/uv"}));
    EXPECT_EQ(HomeLayout::places(h, "Library/Caches/pip"), (Places{h + "/Library/Caches/pip", "/fast/cache/pip"}));
}

}  // namespace
}  // namespace korvane
