/*
 * Builds the clean categories for a home folder from a fixed table of rows, each with an id, name,
 * note, home-relative places and an optional command. Relative places are expanded through
 * HomeLayout::places, a few rows add folders found by scanning the disk, and four rows take lists
 * the caller has already gathered. Paths are deduplicated at each step, rows come out in table
 * order with the includeDocker row last, and only rows that still have paths after
 * keepingExistingPaths, or that last row, are returned.
 */
#include "cleanup/catalog.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>

#include "platform/directory_entries.h"
#include "platform/home_layout.h"
#include "platform/path_normalize.h"

namespace korvane::Catalog {

namespace {

// One table entry. Paths may be empty for rows filled by a scan or a caller's list, and command
// stays null when the row has no tool command.
struct Row {
    const char* id;
    const char* name;
    const char* note;
    std::vector<const char*> paths;  // relative to the home folder
    const char* command = nullptr;
};

// Rows whose places are all fixed; the others are assembled in `categories`.
const std::vector<Row>& fixedRows() {
    // Built once on first call and shared; this order is the order categories emits rows in.
    static const std::vector<Row> rows = {
        {"npm", "npm cache", "Re-downloaded on the next install", {".npm/_cacache"}, "npm cache clean --force"},
        {"uv", "uv cache", "Python packages, re-downloaded when needed", {".cache/uv"}, "uv cache clean"},
        {"yarn", "Yarn cache", "Re-downloaded on the next install", {"Library/Caches/Yarn"}, "yarn cache clean"},
        {"pnpm", "pnpm store", "pnpm prunes only unreferenced packages", {"Library/pnpm/store"}, "pnpm store prune"},
        {"homebrew", "Homebrew cache", "Old downloads and bottles", {"Library/Caches/Homebrew"}, "brew cleanup -s"},
        {"pip", "pip cache", "Re-downloaded when needed", {"Library/Caches/pip"}, "pip3 cache purge"},
        {"playwright",
         "Playwright browsers",
         "Reinstall with npx playwright install",
         {"Library/Caches/ms-playwright"}},
        {"cypress", "Cypress binaries", "Re-downloaded on the next npm install", {"Library/Caches/Cypress"}},
        {"browsers",
         "Browser & Spotify caches",
         "Quit those apps first; caches rebuild",
         {"Library/Caches/BraveSoftware", "Library/Caches/com.brave.Browser", "Library/Caches/Arc",
          "Library/Caches/company.thebrowser.Browser", "Library/Caches/Google", "Library/Caches/Comet",
          "Library/Caches/Mozilla", "Library/Caches/com.spotify.client"}},
        {"xcode",
         "Xcode build data",
         "DerivedData and documentation cache",
         {"Library/Developer/Xcode/DerivedData", "Library/Developer/Xcode/DocumentationCache"}},
        {"gradle", "Gradle caches", "Re-downloaded on the next build", {".gradle/caches", ".gradle/wrapper/dists"}},
        {"maven", "Maven repository", "Re-downloaded on the next build", {".m2/repository"}},
        {"go", "Go build cache", "Rebuilt on the next go build", {"Library/Caches/go-build"}, "go clean -cache"},
        {"gomod", "Go module cache", "Re-downloaded on the next build", {"go/pkg/mod"}, "go clean -modcache"},
        {"cocoapods",
         "CocoaPods cache",
         "Re-downloaded on the next pod install",
         {"Library/Caches/CocoaPods"},
         "pod cache clean --all"},
        {"swiftpm", "Swift PM cache", "Re-downloaded on the next resolve", {"Library/Caches/org.swift.swiftpm"}},
        {"simulators",
         "iOS simulators & device support",
         "Caches and old device symbols; Xcode rebuilds them",
         {"Library/Developer/CoreSimulator/Caches", "Library/Developer/Xcode/iOS DeviceSupport",
          "Library/Developer/Xcode/watchOS DeviceSupport"}},
        {"android", "Android cache", "Re-downloaded when needed", {".android/cache"}},
        {"bun", "Bun cache", "Re-downloaded on the next install", {".bun/install/cache"}, "bun pm cache rm"},
        {"conda",
         "conda packages",
         "Cached package archives; environments are kept",
         {"miniconda3/pkgs", "anaconda3/pkgs", "miniforge3/pkgs"},
         "conda clean -a -y"},
        {"deno", "Deno cache", "Re-downloaded when needed", {"Library/Caches/deno"}},
        {"cargo",
         "Cargo registry",
         "Crate downloads; re-fetched on the next build",
         {".cargo/registry/cache", ".cargo/registry/src"}},
        {"jstools",
         "JS tool downloads",
         "node-gyp, Electron, Puppeteer, Prisma binaries",
         {"Library/Caches/node-gyp", "Library/Caches/electron", "Library/Caches/electron-builder", ".cache/puppeteer",
          ".cache/prisma"}},
        {"jetbrains", "JetBrains caches", "IDE indexes; rebuilt on next open", {"Library/Caches/JetBrains"}},
        {"terraform",
         "Terraform plugin cache",
         "Re-downloaded on the next terraform init",
         {".terraform.d/plugin-cache"}},
        {"poetry",
         "Poetry & pipenv caches",
         "Python packages, re-downloaded when needed",
         {"Library/Caches/pypoetry", "Library/Caches/pipenv"}},
        {"carthage",
         "Carthage cache",
         "Re-downloaded on the next carthage bootstrap",
         {"Library/Caches/org.carthage.CarthageKit"}},
        {"composer",
         "Composer cache",
         "PHP packages, re-downloaded when needed",
         {"Library/Caches/composer", ".composer/cache"}},
        {"bundler",
         "Bundler & RubyGems caches",
         "Ruby gems, re-downloaded when needed",
         {".bundle/cache", ".gem/specs"}},
        {"nuget",
         "NuGet packages",
         ".NET packages, re-downloaded on the next restore",
         {".nuget/packages"},
         "dotnet nuget locals all --clear"},
        {"pub",
         "Dart & Flutter pub cache",
         "Re-downloaded on the next pub get",
         {".pub-cache/hosted", ".pub-cache/git"}},
        {"yarnberry", "Yarn Berry cache", "Re-downloaded on the next yarn install", {".yarn/berry/cache"}},
        {"expo", "Expo cache", "Re-downloaded when needed", {".expo", "Library/Caches/expo"}},
        {"compilercache",
         "Compiler caches",
         "ccache and sccache; builds are slower once",
         {"Library/Caches/ccache", "Library/Caches/Mozilla.sccache", ".ccache"}},
        {"linters",
         "Linter & hook caches",
         "pre-commit, golangci-lint, ESLint and Ruff",
         {".cache/pre-commit", "Library/Caches/golangci-lint", ".eslintcache", ".cache/ruff"}},
        {"kotlin",
         "Kotlin/Native & Gradle build cache",
         "Re-downloaded or rebuilt on the next build",
         {".konan/cache", ".gradle/build-cache-1", ".android/build-cache"}},
        {"xcodepreviews",
         "Xcode previews & archives logs",
         "SwiftUI preview data; rebuilt when you preview",
         {"Library/Developer/Xcode/UserData/Previews", "Library/Developer/Xcode/Products"}},
        {"aimodels",
         "AI models",
         "Ollama and HuggingFace downloads; re-download to restore",
         // Hugging Face keeps the user's login token and settings beside its downloads, so only the
         // download folders are the category, never the whole folder.
         {".ollama/models", ".cache/huggingface/hub", ".cache/huggingface/datasets", ".cache/huggingface/xet",
          ".cache/huggingface/assets", ".cache/huggingface/transformers", ".cache/huggingface/diffusers"}},
        {"appupdates", "App update downloads", "Leftover update packages; apps fetch them again if needed", {}},
        {"appcaches", "App caches & logs", "Electron apps like Cursor, VS Code, Discord. Quit them first", {}},
        {"iosupdates",
         "iPhone & iPad update files",
         "Software updates Finder downloaded; fetched again if needed",
         {"Library/iTunes/iPhone Software Updates", "Library/iTunes/iPad Software Updates",
          "Library/iTunes/iPod Software Updates"}},
        {"mail",
         "Mail downloads",
         "Attachments Mail saved when opened; originals stay in your mailbox",
         {"Library/Containers/com.apple.mail/Data/Library/Mail Downloads"}},
        {"meetings",
         "Zoom, Teams & Slack caches",
         "Quit them first; recordings and chats are kept",
         {"Library/Caches/us.zoom.xos", "Library/Caches/com.microsoft.teams2", "Library/Caches/com.microsoft.teams",
          "Library/Caches/com.tinyspeck.slackmacgap"}},
        {"office",
         "Microsoft Office updates",
         "AutoUpdate and OneDrive update downloads; your files are untouched",
         {"Library/Caches/com.microsoft.autoupdate2", "Library/Caches/com.microsoft.autoupdate.fba",
          "Library/Caches/com.microsoft.OneDriveUpdater", "Library/Caches/com.microsoft.OneDriveStandaloneUpdater"}},
        {"userlogs", "App logs & crash reports", "Diagnostic files apps write; nothing needs them", {"Library/Logs"}},
        {"adobe",
         "Adobe media caches",
         "Premiere and After Effects media cache; rebuilt when needed",
         {"Library/Application Support/Adobe/Common/Media Cache Files",
          "Library/Application Support/Adobe/Common/Media Cache", "Library/Application Support/Adobe/Common/Peak Files",
          "Library/Caches/Adobe"}},
        {"lightroom",
         "Lightroom previews",
         "Quit Lightroom first; previews rebuild slowly. Smart Previews are kept",
         {}},
        {"design",
         "Sketch & Figma caches",
         "Rebuilt when you open files",
         {"Library/Caches/com.bohemiancoding.sketch3", "Library/Caches/com.figma.Desktop"}},
        {"finalcut",
         "Final Cut Pro render files",
         "Final Cut renders them again; originals and proxies are kept",
         {"Library/Caches/com.apple.FinalCut"}},
        {"resolve",
         "DaVinci Resolve cache",
         "Render cache; Resolve rebuilds it",
         {"Movies/CacheClip", "Movies/.gallery"}},
        {"audio",
         "Logic & GarageBand caches",
         "Waveform and app caches; sound libraries are kept",
         {"Library/Caches/com.apple.logic10", "Library/Caches/com.apple.garageband10"}},
        {"steam",
         "Steam caches",
         "Shader cache, logs and unfinished downloads; games are kept",
         {"Library/Application Support/Steam/appcache", "Library/Application Support/Steam/depotcache",
          "Library/Application Support/Steam/logs", "Library/Application Support/Steam/steamapps/shadercache",
          "Library/Application Support/Steam/steamapps/downloading",
          "Library/Application Support/Steam/steamapps/temp"}},
        {"epic",
         "Epic Games caches",
         "Launcher cache and logs; games are kept",
         {"Library/Caches/com.epicgames.EpicGamesLauncher",
          "Library/Application Support/Epic/EpicGamesLauncher/Saved/Logs"}},
        {"worktrees",
         "Old git worktrees",
         "Untouched for a month, nothing uncommitted; branches and commits are kept, but ignored files such as .env go "
         "with the folder",
         {}},
        {"projects", "Project build folders", "node_modules, .next, target/… reinstall or rebuild to restore", {}},
        {"downloads", "Old downloads", "Installers and archives (.dmg, .pkg, .zip, .app…) added over 30 days ago", {}},
    };
    return rows;
}

// A linear search keeps the first occurrence and the order of arrival, at quadratic cost for long
// lists.
void appendUnique(std::vector<std::string>& list, std::string place) {
    if (std::find(list.begin(), list.end(), place) == list.end()) list.push_back(std::move(place));
}

std::vector<std::string> placesOf(const std::string& home, const std::vector<const char*>& relatives) {
    std::vector<std::string> result;
    // The home is normalised once here and each later place the same way, so the two are compared
    // in one form.
    const std::string realHome = normalizePath(home);
    for (const char* relative : relatives) {
        auto places = HomeLayout::places(home, relative);
        for (std::size_t index = 0; index < places.size(); ++index) {
            // An XDG folder set to the home itself (as user-dirs.dirs does for a folder
            // the user switched off) would turn the home's own folders ("Google",
            // "JetBrains") into caches; the literal place stays whatever it is.
            if (index > 0) {
                const std::string real = normalizePath(places[index]);
                // Skips a place that is the home itself or sits directly in it. When the place has
                // no slash, substr takes the whole string, so only the first test can match.
                if (real == realHome || real.substr(0, real.rfind('/')) == realHome) continue;
            }
            appendUnique(result, std::move(places[index]));
        }
    }
    return result;
}

// The folder's entries in listing order (hidden ones included); empty when it cannot be listed.
std::vector<DirectoryEntry> entriesOf(const std::string& folder) {
    // Callers cannot tell an unreadable folder from an empty one; either way a scan simply finds
    // nothing.
    return listDirectory(folder).value_or(std::vector<DirectoryEntry>{});
}

bool existsFollowing(const std::string& path) {
    struct stat info;
    // stat follows links, so a link to an existing target counts and a dangling link does not.
    return stat(path.c_str(), &info) == 0;
}

bool isFolderFollowing(const std::string& path) {
    struct stat info;
    // A link to a folder counts as a folder here.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void walk(const std::string& folder, int depth, int maxDepth, const std::function<bool(std::string_view)>& matching,
          std::vector<std::string>& result) {
    // bundles starts at depth 1, so maxDepth 1 lists only the root's own entries and maxDepth 3
    // reaches matches up to three levels below it.
    if (depth > maxDepth) return;
    for (const auto& entry : entriesOf(folder)) {
        // Hidden entries are skipped, and so is any entry whose type is unknown, as
        // value_or(false) treats it as not a folder.
        if (entry.name.front() == '.' || !entry.isDirectory.value_or(false)) continue;
        std::string path = folder + "/" + entry.name;
        if (matching(entry.name)) {
            result.push_back(path);
            // A match is collected but not entered, so a matching folder nested inside another
            // match is never reported.
            continue;
        }
        // Photo library bundles are not descended into, though such a bundle can itself still
        // match above.
        if (!std::string_view(entry.name).ends_with(".photoslibrary"))
            walk(path, depth + 1, maxDepth, matching, result);
    }
}

// Entries of every place of `relative` whose names pass `keep`, each as a path.
std::vector<std::string> entriesMatching(const std::string& home, const char* relative,
                                         const std::function<bool(std::string_view)>& keep) {
    // Unlike walk, this looks one level deep only and keeps files and hidden entries too; the same
    // joined path from two places is kept once.
    std::vector<std::string> result;
    for (const auto& folder : HomeLayout::places(home, relative)) {
        for (const auto& entry : entriesOf(folder)) {
            if (keep(entry.name)) appendUnique(result, folder + "/" + entry.name);
        }
    }
    return result;
}

std::vector<std::string> bundlesInPlaces(const std::string& home, const char* relative, int maxDepth,
                                         const std::function<bool(std::string_view)>& matching) {
    std::vector<std::string> result;
    for (const auto& root : HomeLayout::places(home, relative)) {
        // Results from several places are merged in place order, each path once.
        for (auto& found : bundles(root, maxDepth, matching)) appendUnique(result, std::move(found));
    }
    return result;
}

CleanCategory pickList(const Row& row, std::vector<std::string> items, bool removesItems) {
    // Pick-list rows carry no command and take the caller's list as their paths unchanged;
    // removesItems is passed through as given.
    return CleanCategory{row.id, row.name, row.note, std::move(items), std::nullopt, false, true, removesItems};
}

}  // namespace

std::vector<std::string> shipItFolders(const std::string& home) {
    // Every entry, file or folder, directly in any place of the caches folder whose name ends with
    // .ShipIt.
    return entriesMatching(home, "Library/Caches", [](std::string_view name) { return name.ends_with(".ShipIt"); });
}

std::vector<std::string> appCachePaths(const std::string& home) {
    static constexpr const char* cacheFolders[] = {
        "Cache", "Code Cache",        "GPUCache",        "CachedData",
        "logs",  "DawnGraphiteCache", "DawnWebGPUCache", "Service Worker/CacheStorage"};
    std::vector<std::string> result;
    const std::string realHome = normalizePath(home);
    // Each entry of each support place is treated as an app; an entry that is a file yields
    // nothing, since isFolderFollowing fails below it.
    for (const auto& support : HomeLayout::places(home, "Library/Application Support")) {
        // An XDG folder set to the home itself would make every folder of the home an
        // app, and its "logs" or "Cache" folders the user's own work.
        if (normalizePath(support) == realHome) continue;
        for (const auto& entry : entriesOf(support)) {
            std::string app = support + "/" + entry.name;
            for (const char* cache : cacheFolders) {
                std::string place = app + "/" + cache;
                // Only existing folders are listed, so a cache name that is a file there is left
                // out.
                if (isFolderFollowing(place)) appendUnique(result, place);
            }
            std::string backup = app + "/User/globalStorage/state.vscdb.backup";
            // This backup is a single file, so it is tested with existsFollowing rather than as a
            // folder.
            if (existsFollowing(backup)) appendUnique(result, backup);
        }
    }
    return result;
}

std::vector<std::string> finalCutRenderFolders(const std::string& home) {
    std::vector<std::string> result;
    auto libraries =
        bundlesInPlaces(home, "Movies", 3, [](std::string_view name) { return name.ends_with(".fcpbundle"); });
    for (const auto& library : libraries) {
        for (const auto& entry : entriesOf(library)) {
            std::string renders = library + "/" + entry.name + "/Render Files";
            // Each entry of a library is tried, and only those holding a Render Files entry add a
            // path; no deduplication happens here, as categories does it afterwards.
            if (existsFollowing(renders)) result.push_back(renders);
        }
    }
    return result;
}

std::vector<std::string> epicWebCaches(const std::string& home) {
    // Entries of the launcher's Saved folder whose names start with webcache; categories appends
    // them after that row's fixed places.
    return entriesMatching(home, "Library/Application Support/Epic/EpicGamesLauncher/Saved",
                           [](std::string_view name) { return name.starts_with("webcache"); });
}

std::vector<std::string> lightroomPreviews(const std::string& home, int maxDepth) {
    return bundlesInPlaces(home, "Pictures", maxDepth, [](std::string_view name) {
        // Both tests are needed: "Trip Smart Previews.lrdata" also ends in " Previews.lrdata" and
        // is refused by the second, while "Trip Previews.lrdata" is kept.
        return name.ends_with(" Previews.lrdata") && !name.ends_with("Smart Previews.lrdata");
    });
}

std::vector<std::string> bundles(const std::string& root, int maxDepth,
                                 const std::function<bool(std::string_view name)>& matching) {
    std::vector<std::string> result;
    // The root itself is never tested against matching; only folders below it are.
    walk(root, 1, maxDepth, matching, result);
    return result;
}

std::vector<CleanCategory> categories(const std::string& home, bool includeDocker,
                                      const std::vector<ProjectArtifact>& projects,
                                      const std::vector<std::string>& downloads,
                                      const std::vector<std::string>& lightroomPreviewList,
                                      const std::vector<std::string>& oldWorktrees) {
    std::vector<CleanCategory> rows;
    for (const Row& row : fixedRows()) {
        std::string_view id = row.id;
        // Each of these four rows takes its list from the caller as is, with no expansion,
        // scanning or deduplication here.
        if (id == "lightroom") {
            rows.push_back(pickList(row, lightroomPreviewList, true));
        } else if (id == "worktrees") {
            rows.push_back(pickList(row, oldWorktrees, true));
        } else if (id == "downloads") {
            rows.push_back(pickList(row, downloads, true));
        } else if (id == "projects") {
            std::vector<std::string> folders;
            // Project artifacts contribute only their url, and this row passes false as
            // removesItems, unlike the other three pick lists.
            for (const auto& artifact : projects) folders.push_back(artifact.url);
            rows.push_back(pickList(row, std::move(folders), false));
        } else {
            std::vector<std::string> paths;
            // Scanned paths come first, then the row's fixed places, each appended once; only one
            // row adds launcher web caches after those.
            if (id == "appupdates") paths = shipItFolders(home);
            if (id == "appcaches") paths = appCachePaths(home);
            if (id == "finalcut") paths = finalCutRenderFolders(home);
            for (auto& place : placesOf(home, row.paths)) appendUnique(paths, std::move(place));
            if (id == "epic") {
                for (auto& place : epicWebCaches(home)) appendUnique(paths, std::move(place));
            }
            std::optional<std::string> command;
            // A null command in the table becomes an absent optional.
            if (row.command != nullptr) command = row.command;
            // A folder reached twice (a variable ending with "/", a place linked to another
            // of the row's) is one place, spelled without links: cleaning refuses a way
            // through one, so the linked spelling would free nothing.
            rows.push_back(CleanCategory{row.id, row.name, row.note, HomeLayout::distinct(home, paths), command, false,
                                         false, false});
        }
    }
    if (includeDocker) {
        // This row has no paths, only its command, and is placed after every table row.
        rows.push_back(CleanCategory{"docker",
                                     "Docker",
                                     "Unused images, containers and build cache",
                                     {},
                                     "docker system prune -a -f",
                                     true,
                                     false,
                                     false});
    }
    std::vector<CleanCategory> kept;
    for (const auto& row : rows) {
        // keepingExistingPaths returns a copy. A row survives only if that copy still has paths or
        // it is the includeDocker row, the only row built with isDocker true, so a row left with
        // no paths is dropped.
        CleanCategory existing = row.keepingExistingPaths();
        if (existing.isDocker || !existing.paths.empty()) kept.push_back(std::move(existing));
    }
    return kept;
}

}  // namespace korvane::Catalog
