/*
 * A fixed table pairing each row's name with one or more home-relative folders, kept in a
 * function-local static and returned by reference, beside a text of six XDG_*_DIR lines, each
 * ending in a newline and keeping "$HOME" unexpanded for whatever reads the file to resolve.
 * Nothing here touches the disk: a test joins each path to its own home folder and makes the
 * places there.
 */
#pragma once

// Where each catalog row's programs write on a Linux desktop by their own defaults,
// home-relative, in the row's order; rows of Mac-only programs have none. Shared by
// the catalog's tests and the command line's, which fill a home with these places.

#include <string>
#include <utility>
#include <vector>

namespace korvane::test {

// The table is built on the first call only, and C++ makes that first initialisation safe when
// threads race to it; later calls return the same object without rebuilding it.
inline const std::vector<std::pair<std::string, std::vector<std::string>>>& linuxCachePlaces() {
    // Paths carry no leading slash, so appending one to a home folder keeps it inside that home.
    // Rows can share a parent folder (".gradle", ".android" and ".local/share/Steam" each appear
    // under more than one entry), so a test that creates these places must tolerate a parent
    // folder that already exists.
    static const std::vector<std::pair<std::string, std::vector<std::string>>> places = {
        {"npm", {".npm/_cacache"}},
        {"uv", {".cache/uv"}},
        {"yarn", {".cache/yarn"}},
        {"pnpm", {".local/share/pnpm/store"}},
        {"homebrew", {".cache/Homebrew"}},
        {"pip", {".cache/pip"}},
        {"playwright", {".cache/ms-playwright"}},
        {"cypress", {".cache/Cypress"}},
        {"browsers",
         {".cache/BraveSoftware", ".cache/google-chrome", ".cache/google-chrome-beta", ".cache/google-chrome-unstable",
          ".cache/chromium", ".cache/mozilla", ".cache/spotify"}},
        {"gradle", {".gradle/caches", ".gradle/wrapper/dists"}},
        {"maven", {".m2/repository"}},
        {"go", {".cache/go-build"}},
        {"gomod", {"go/pkg/mod"}},
        {"cocoapods", {"Library/Caches/CocoaPods"}},  // the same place as on a Mac
        {"swiftpm", {".cache/org.swift.swiftpm"}},
        {"android", {".android/cache"}},
        {"bun", {".bun/install/cache"}},
        {"conda", {"miniconda3/pkgs", "anaconda3/pkgs", "miniforge3/pkgs"}},
        {"deno", {".cache/deno"}},
        {"cargo", {".cargo/registry/cache", ".cargo/registry/src"}},
        {"jstools",
         {".cache/node-gyp", ".cache/electron", ".cache/electron-builder", ".cache/puppeteer", ".cache/prisma"}},
        {"jetbrains", {".cache/JetBrains"}},
        {"terraform", {".terraform.d/plugin-cache"}},
        {"poetry", {".cache/pypoetry", ".cache/pipenv"}},
        {"composer", {".cache/composer", ".composer/cache"}},
        {"bundler", {".bundle/cache", ".gem/specs"}},
        {"nuget", {".nuget/packages"}},
        {"pub", {".pub-cache/hosted", ".pub-cache/git"}},
        {"yarnberry", {".yarn/berry/cache"}},
        {"expo", {".expo"}},
        {"compilercache", {".cache/ccache", ".cache/sccache", ".ccache"}},
        {"linters", {".cache/pre-commit", ".cache/golangci-lint", ".eslintcache", ".cache/ruff"}},
        {"kotlin", {".konan/cache", ".gradle/build-cache-1", ".android/build-cache"}},
        {"aimodels", {".ollama/models", ".cache/huggingface/hub", ".cache/huggingface/datasets", ".cache/huggingface/xet"}},
        {"appcaches", {".config/discord/Cache", ".config/discord/GPUCache"}},
        {"resolve", {"Videos/CacheClip"}},
        {"steam",
         {".local/share/Steam/appcache", ".local/share/Steam/depotcache", ".local/share/Steam/logs",
          ".local/share/Steam/steamapps/shadercache", ".local/share/Steam/steamapps/downloading",
          ".local/share/Steam/steamapps/temp"}},
    };
    // The reference stays valid until the program ends, so a caller may keep it rather than copy
    // the table.
    return places;
}

// The user-dirs.dirs a Debian desktop's first login writes.
inline const char* const debianUserDirs =
    "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
    "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n"
    "XDG_PICTURES_DIR=\"$HOME/Pictures\"\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n";

}  // namespace korvane::test
