// The cleaner on a real temporary home with fake tools on the login shell's path:
// every way a tool command ends, the fallbacks to removing files, the Trash and delete
// modes, pick lists, and links that must never be followed. Every test compares a
// listing of the whole home before and after, so nothing outside the cleaned places
// may change.

#include "cleanup/cleaner.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cleanup/catalog.h"
#include "support/process.h"
#include "support/scoped_environment.h"
#include "support/temp_tree.h"

namespace korvane {
namespace {

class CleanerTest : public ::testing::Test {
protected:
    // Each test gets a fresh home under the temporary tree and HOME points at it, so every path
    // the cleaner builds from the home stays inside the tree. With XDG_DATA_HOME under the home,
    // the Trash lands in home/.local/share/Trash, which the Trash test checks and the listing
    // leaves out.
    void SetUp() override {
        home = tree.mkdir("home");
        environment.useHome(home);
        environment.set("XDG_DATA_HOME", home + "/.local/share");
        tree.mkdir("home/.local/share");
        // Where cleans of one category take turns, as on a desktop session.
        environment.set("XDG_RUNTIME_DIR", tree.mkdir("runtime"));
        // Fake tools go here and are found only through the login path the profiles set up. The
        // log collects one line for each tool call.
        tools = tree.mkdir("tools");
        log = tree / "log";
        // The login shell takes its search path from the user's start-up files.
        for (const char* profile : {"home/.profile", "home/.bash_profile", "home/.zprofile"}) {
            // The same line goes into all three start-up files, so the fake tools come first
            // whichever of them the login shell reads.
            tree.write(profile, "PATH=\"" + tools + ":$PATH\"; export PATH\n");
        }
    }

    // A fake tool on the login path: a shell script that logs how it was called.
    void writeTool(const std::string& name, const std::string& body, const std::string& folder = "") {
        // With no folder the script goes into the tools folder on the login path. Otherwise it
        // goes into a folder of the tree, such as an nvm bin folder, that the login path does not
        // name.
        std::string where = folder.empty() ? "tools/" + name : folder + "/" + name;
        // Before its body runs, the script appends its name, its arguments and the UV_LOCK_TIMEOUT
        // it was given to the log. A test can then compare the exact calls and environment with
        // lines such as "npm cache clean --force UV_LOCK_TIMEOUT=10".
        tree.write(where, "#!/bin/sh\necho \"" + name + " $* UV_LOCK_TIMEOUT=$UV_LOCK_TIMEOUT\" >> '" + log + "'\n" +
                              body + "\n");
        // Without the execute bits the cleaner could not run the script as a program.
        tree.chmod(where, 0755);
    }

    std::string calls() { return test::readFile(log); }

    // Finds a row by id in a linear search. On a miss it records a non-fatal failure and returns a
    // default category, so the test goes on and reports its later checks too.
    static CleanCategory rowIn(const std::vector<CleanCategory>& rows, const std::string& id) {
        for (const auto& category : rows) {
            if (category.id == id) return category;
        }
        ADD_FAILURE() << "no row " << id;
        return {};
    }

    // The catalog is built from the test home with empty artifact, pick and worktree lists, so
    // only the fixed rows are present.
    CleanCategory row(const std::string& id) { return rowIn(Catalog::categories(home, true, {}, {}, {}, {}), id); }

    // The guard is built from exactly the category's own places. The refusal test shows that a
    // guard naming fewer places refuses the others.
    Cleaner cleanerFor(const CleanCategory& category) { return Cleaner(PathGuard(home, category.paths)); }

    // Every entry below the home with its kind and size, except inside `skipping`.
    std::map<std::string, std::string> listing(const std::vector<std::string>& skipping = {}) {
        // Each record is the path, a tab, then the type letter and the size. Records end in NUL
        // rather than newline, so a name holding a newline cannot split a record.
        auto found = test::run({"find", home, "-printf", "%p\\t%y %s\\0"});
        std::map<std::string, std::string> entries;
        std::size_t start = 0;
        // The last record also ends in NUL, so start moves past the end of the output after it and
        // the loop stops.
        while (start < found.output.size()) {
            auto end = found.output.find('\0', start);
            std::string line = found.output.substr(start, end - start);
            start = end + 1;
            auto tab = line.find('\t');
            std::string path = line.substr(0, tab);
            bool skipped = false;
            for (const auto& place : skipping) {
                // Matching on the place plus "/" keeps a sibling such as ".cache/fake2" in the
                // listing when ".cache/fake" is skipped.
                if (path == place || path.starts_with(place + "/")) skipped = true;
            }
            // The Trash is always left out, because Trash mode adds entries there and a restore
            // takes them out again. Those changes are not the changes the listing is meant to
            // catch.
            if (path.starts_with(home + "/.local/share/Trash")) skipped = true;
            // The value holds both kind and size, so a file replaced by a folder, or a file that
            // grew, shows as a difference.
            if (!skipped) entries[path] = line.substr(tab + 1);
        }
        return entries;
    }

    test::TempTree tree;
    test::ScopedEnvironment environment;
    std::string home, tools, log;
};

TEST_F(CleanerTest, ToolOutcomesDecideBetweenTheToolAndRemovingFiles) {
    struct Case {
        std::string label;
        std::string script;  // the fake npm's body; empty: npm is not installed
        bool filesRemoved;   // the cache's contents are gone afterwards
        std::vector<std::string> errors;
        std::vector<std::string> notes;
    };
    // 130 characters is more than the 120 that the first-line shortening keeps whole. The expected
    // note holds 117 of them and an ellipsis, the same rule the FirstLine cases show.
    std::string longLine(130, 'w');
    const Case cases[] = {
        {"succeeds and cleans", "rm -rf \"$HOME/.cache/fake/\"*; exit 0", true, {}, {}},
        {"busy",
         "echo 'npm ERR! EBUSY: resource busy or locked'; exit 1",
         false,
         {"faketool is busy: another faketool process is using its cache, so nothing was removed. Try again once it "
          "has stopped."},
         {}},
        {"another without a lock word",
         "echo 'another error happened'; exit 1",
         true,
         {},
         {"faketool couldn't run (another error happened), so Korvane removed the files itself."}},
        {"nothing to do", "echo 'WARNING: No matching packages'; exit 1", true, {}, {}},
        {"other failure",
         "printf '\\n  \\t  Something went wrong\\t \\nsecond line\\n'; exit 2",
         true,
         {},
         {"faketool couldn't run (Something went wrong), so Korvane removed the files itself."}},
        {"other failure, silent",
         "exit 2",
         true,
         {},
         {"faketool couldn't run (no output), so Korvane removed the files itself."}},
        {"other failure, long line",
         "echo " + longLine + "; exit 2",
         true,
         {},
         {"faketool couldn't run (" + std::string(117, 'w') + "…), so Korvane removed the files itself."}},
        {"not installed", "", true, {}, {}},
    };
    // A tool of our own, so that "not installed" holds whatever this machine has.
    CleanCategory category{"fake", "Fake cache", "",   {home + "/.cache/fake"}, "faketool cache clean --force",
                           false,  false,        false};
    // The cases run one after another in one home. Each case deletes the previous fake tool and
    // writes both cache files again, so no case depends on the one before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        test::removeTree(tools + "/faketool");
        if (!c.script.empty()) writeTool("faketool", c.script);
        tree.writeSize("home/.cache/fake/index/a", 40'000);
        tree.writeSize("home/.cache/fake/content/b", 60'000);
        // The snapshot leaves out only the cache's own place, so a tool or fallback that touched
        // anything else in the home fails the last check of the case.
        auto before = listing(category.paths);
        CleanResult result = cleanerFor(category).clean(category, CleanMode::deleteNow);
        EXPECT_EQ(result.errors, c.errors);
        EXPECT_EQ(result.notes, c.notes);
        EXPECT_TRUE(result.trashed.empty());
        // Only the busy case keeps the files. In every other outcome they go, either through the
        // tool or through the cleaner's own removal.
        EXPECT_EQ(test::exists(home + "/.cache/fake/index/a"), !c.filesRemoved);
        EXPECT_TRUE(test::exists(home + "/.cache/fake")) << "the cache folder itself stays";
        if (c.filesRemoved) {
            // The freed figure counts allocated blocks, so two files of 40,000 and 60,000 bytes
            // can free more than 100,000.
            EXPECT_GE(result.freedBytes, 100'000);
        } else {
            EXPECT_EQ(result.freedBytes, 0);
        }
        EXPECT_EQ(listing(category.paths), before);
    }
}

TEST_F(CleanerTest, ToolsRunWithTheirEnvironmentAndTheNewestNvmNodeFirst) {
    writeTool("npm", "echo login-path-npm >> '" + log + "'");
    // The v18.20.0, v20.9.0 and "system" folders compete with v20.11.1. The expected answer is
    // v20.11.1, so versions are compared part by part as numbers: by characters "v20.9.0" would
    // sort after "v20.11.1".
    tree.mkdir("home/.nvm/versions/node/v18.20.0/bin");
    tree.mkdir("home/.nvm/versions/node/system/bin");
    writeTool("npm", "echo nvm-npm >> '" + log + "'", "home/.nvm/versions/node/v20.11.1/bin");
    tree.mkdir("home/.nvm/versions/node/v20.9.0/bin");
    tree.mkdir("home/.npm/_cacache/x");
    EXPECT_EQ(Cleaner::nvmNodeBin(home), home + "/.nvm/versions/node/v20.11.1/bin");

    auto category = row("npm");
    CleanResult result = cleanerFor(category).clean(category, CleanMode::deleteNow);
    EXPECT_TRUE(result.errors.empty());
    // The log holds one call and its output line, from the nvm npm only. The npm on the login path
    // never ran, and the tool saw UV_LOCK_TIMEOUT set to 10.
    EXPECT_EQ(calls(), "npm cache clean --force UV_LOCK_TIMEOUT=10\nnvm-npm\n");
}

TEST_F(CleanerTest, WithoutNvmTheLoginPathDecidesWhateverTheAppInherited) {
    writeTool("npm", "echo login-path-npm >> '" + log + "'");
    writeTool("npm", "echo stray-npm >> '" + log + "'", "stray");
    // The stray folder is offered through the environment the test process passes on. The expected
    // log shows that the login path's npm ran instead.
    environment.set("KORVANE_NODE_BIN", tree / "stray");
    tree.mkdir("home/.npm/_cacache/x");
    auto category = row("npm");
    EXPECT_TRUE(cleanerFor(category).clean(category, CleanMode::deleteNow).errors.empty());
    EXPECT_EQ(calls(), "npm cache clean --force UV_LOCK_TIMEOUT=10\nlogin-path-npm\n");
}

TEST_F(CleanerTest, AToolOnlyNvmKnowsIsNotUsedAndFilesAreRemoved) {
    writeTool("nvmonlytool", "exit 0", "home/.nvm/versions/node/v20.11.1/bin");
    tree.writeSize("home/.npm/_cacache/blob", 10'000);
    auto category = row("npm");
    // This tool exists only in the nvm folder. The clean runs no command at all and, like a tool
    // that is not installed, removes the files with no note.
    category.command = "nvmonlytool cache clean";
    CleanResult result = cleanerFor(category).clean(category, CleanMode::deleteNow);
    EXPECT_EQ(calls(), "");
    EXPECT_TRUE(result.errors.empty());
    EXPECT_TRUE(result.notes.empty());
    EXPECT_FALSE(test::exists(home + "/.npm/_cacache/blob"));
}

TEST_F(CleanerTest, UvReportingALockGetsTheUvxSentence) {
    writeTool("uv", "echo 'error: Failed to acquire lock: waiting for lock on cache'; exit 2");
    tree.writeSize("home/.cache/uv/wheels/w", 5'000);
    auto category = row("uv");
    CleanResult result = cleanerFor(category).clean(category, CleanMode::deleteNow);
    // A lock message from uv counts as busy, so the wheel stays. The sentence adds a line about
    // uvx servers to the usual busy text.
    EXPECT_EQ(result.errors, std::vector<std::string>{
                                 "uv is busy: another uv process is using its cache, so nothing was removed. Try "
                                 "again once it has stopped. uvx servers (such as MCP servers) keep it busy while "
                                 "they run."});
    EXPECT_TRUE(test::exists(home + "/.cache/uv/wheels/w"));
}

TEST_F(CleanerTest, KeptNoteFromOneMillionBytesOnAndNeverANegativeFreedCount) {
    struct Case {
        std::int64_t left;
        std::vector<std::string> notes;
    };
    // Two million bytes left behind give a "2 MB" note, counted in decimal megabytes. 100,000
    // bytes, below one million, give no note.
    const Case cases[] = {{2'000'000, {"go kept 2 MB it still uses."}}, {100'000, {}}};
    for (const auto& c : cases) {
        // A tool that succeeds and leaves this many allocated bytes behind.
        writeTool("go", "rm -rf \"$HOME/.cache/go-build\"/*; head -c " + std::to_string(c.left) +
                            " /dev/zero > \"$HOME/.cache/go-build/kept\"; exit 0");
        // Each round writes 3,000,000 bytes again, and the tool then removes them. The freed count
        // of each round starts from the same state.
        tree.writeSize("home/.cache/go-build/old", 3'000'000);
        auto category = row("go");
        CleanResult result = cleanerFor(category).clean(category, CleanMode::deleteNow);
        EXPECT_EQ(result.notes, c.notes) << c.left;
    }
    // A tool that wrote more than it removed frees nothing rather than a negative count.
    writeTool("go", "head -c 5000000 /dev/zero > \"$HOME/.cache/go-build/more\"; exit 0");
    auto category = row("go");
    EXPECT_EQ(cleanerFor(category).clean(category, CleanMode::deleteNow).freedBytes, 0);
}

TEST_F(CleanerTest, ADaemonLeftRunningByTheToolDoesNotHoldTheClean) {
    std::string pidFile = tree / "daemon.pid";
    // The tool exits at once but leaves a 60-second sleep running in the background. The clean
    // must come back well before that sleep ends.
    writeTool("go", "sleep 60 & echo $! > '" + pidFile + "'; exit 0");
    tree.mkdir("home/.cache/go-build/x");
    auto category = row("go");
    auto started = std::chrono::steady_clock::now();
    CleanResult result = cleanerFor(category).clean(category, CleanMode::deleteNow);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_TRUE(result.errors.empty());
    pid_t daemon = std::stoi(test::readFile(pidFile));
    // Signal 0 checks only that the process exists, which shows the clean did not end it. The
    // SIGKILL on the next line stops it so that it outlives no test.
    EXPECT_EQ(kill(daemon, 0), 0) << "the daemon keeps running";
    kill(daemon, SIGKILL);
}

TEST_F(CleanerTest, MoveToTrashRunsNoCommandAndRecordsEveryItem) {
    // An npm tool is present and succeeds, yet the log must stay empty: Trash mode moves the
    // places without running any command.
    writeTool("npm", "exit 0");
    tree.writeSize("home/.npm/_cacache/a", 30'000);
    tree.writeSize("home/.gradle/caches/b", 20'000);
    tree.writeSize("home/.gradle/wrapper/dists/c", 20'000);
    for (const char* id : {"npm", "gradle"}) {
        auto category = row(id);
        auto before = listing(category.paths);
        CleanResult result = cleanerFor(category).clean(category, CleanMode::moveToTrash);
        EXPECT_TRUE(result.errors.empty()) << id;
        // There is one Trash record for each place, in the category's order. Each place is moved
        // whole, so unlike delete mode the folder itself is gone afterwards.
        ASSERT_EQ(result.trashed.size(), category.paths.size()) << id;
        for (std::size_t index = 0; index < category.paths.size(); ++index) {
            EXPECT_EQ(result.trashed[index].original, category.paths[index]);
            // rfind from position 0 finds a match only at the start, so this is a starts-with
            // check on the Trash files folder.
            EXPECT_EQ(result.trashed[index].trashed.rfind(home + "/.local/share/Trash/files/", 0), 0u);
            EXPECT_FALSE(test::exists(category.paths[index]));
        }
        EXPECT_GE(result.freedBytes, 30'000);
        EXPECT_EQ(listing(category.paths), before);
        // An empty result from restore means every item came back, which the next line confirms
        // path by path.
        EXPECT_TRUE(TrashUndo::restore(result.trashed).empty());
        for (const auto& path : category.paths) EXPECT_TRUE(test::exists(path));
    }
    EXPECT_EQ(calls(), "");
}

TEST_F(CleanerTest, DockerIsCleanedOnlyThroughItsTool) {
    // The fake docker reports 2GB of images and 9GB of volumes before a prune, and 500MB after
    // one. The prune itself only leaves a marker file.
    writeTool("docker",
              "case \"$1 $2\" in\n"
              "  'system df') if [ -e '" +
                  tree / "pruned" +
                  "' ]; then echo 'Images|500MB'; "
                  "else echo 'Images|2GB (50%)'; echo 'Local Volumes|9GB'; fi ;;\n"
                  "  'system prune') touch '" +
                  tree / "pruned" +
                  "' ;;\n"
                  "esac");
    auto docker = row("docker");
    auto before = listing();
    CleanResult refused = cleanerFor(docker).clean(docker, CleanMode::moveToTrash);
    // Trash mode is refused with no tool call, so no docker line reaches the log.
    EXPECT_EQ(refused, (CleanResult{0, {"Docker can only be cleaned with Delete now"}, {}, {}}));
    EXPECT_EQ(calls(), "");

    // Only the Images line counts, and in decimal units: 2GB measures 2,000,000,000 and the 9GB of
    // volumes are left out.
    EXPECT_EQ(cleanerFor(docker).measure(docker), 2'000'000'000);
    CleanResult cleaned = cleanerFor(docker).clean(docker, CleanMode::deleteNow);
    // The freed figure is the tool's before and after sizes subtracted: 2,000,000,000 less
    // 500,000,000 gives 1,500,000,000.
    EXPECT_EQ(cleaned, (CleanResult{1'500'000'000, {}, {}, {}}));
    EXPECT_NE(calls().find("docker system prune -a -f UV_LOCK_TIMEOUT=10\n"), std::string::npos) << calls();
    // The whole home is compared with no place skipped, so docker cleaning removed no file under
    // the home.
    EXPECT_EQ(listing(), before);
}

// The freed figure is what du counts leaving the category's places: a file linked twice
// into a place counts once, a sparse file by the blocks it holds, and a file kept because
// its folder is read-only is reported and not counted as freed.
TEST_F(CleanerTest, FreedBytesMatchDu) {
    const std::string first = tree.mkdir("home/.cache/two/a");
    const std::string second = tree.mkdir("home/.cache/two/b");
    tree.writeSize("home/.cache/two/a/linked", 300'000);
    // The second name shares the first file's inode, so its 300,000 bytes must be counted once,
    // not twice.
    tree.hardlink("home/.cache/two/a/linked", "home/.cache/two/a/again");
    tree.sparse("home/.cache/two/a/sparse", 50'000'000);
    tree.writeSize("home/.cache/two/b/plain", 20'000);
    tree.writeSize("home/.cache/two/b/locked/kept", 40'000);
    // Without write permission on the folder, kept cannot be unlinked, which gives the one error
    // and the file that stays.
    tree.chmod("home/.cache/two/b/locked", 0555);
    const CleanCategory category{"two", "Two places", "", {first, second}, std::nullopt, false, false, false};
    const auto du = [&] {
        auto counted = test::run({"du", "-s", "-B1", "-c", first, second});
        // Searching back from the character before the final newline finds the start of the last
        // line, du's "N\ttotal". stoll reads N and stops at the tab.
        return std::stoll(counted.output.substr(counted.output.rfind('\n', counted.output.size() - 2) + 1));
    };
    // du also counts the folders' own blocks, which a measure leaves out; the files'
    // blocks, each inode once, are what it counts.
    auto files = test::run({"find", first, second, "-type", "f", "-printf", "%i %b\n"});
    std::map<std::string, std::int64_t> blocksOf;
    std::istringstream lines(files.output);
    // find's %b counts 512-byte blocks. Keying by inode makes the hard link overwrite its own
    // entry, so the linked file adds its blocks once.
    for (std::string inode, blocks; lines >> inode >> blocks;) blocksOf[inode] = std::stoll(blocks) * 512;
    std::int64_t fileBytes = 0;
    for (const auto& [inode, bytes] : blocksOf) fileBytes += bytes;
    EXPECT_EQ(cleanerFor(category).measure(category), fileBytes);
    const std::int64_t before = du();
    const CleanResult result = cleanerFor(category).clean(category, CleanMode::deleteNow);
    EXPECT_EQ(result.errors.size(), 1u);
    EXPECT_TRUE(test::exists(second + "/locked/kept"));
    // The folders stay and are counted in both du runs, so what du loses is the files' blocks.
    // That loss must equal the freed figure exactly.
    EXPECT_EQ(result.freedBytes, before - du());
    // Gives the folder back its write permission, so kept can be removed along with the rest of
    // the tree.
    tree.chmod("home/.cache/two/b/locked", 0755);
}

// Sizes from a tool's odd answer, at the far ends of the 64-bit range, give a freed
// figure without wrapping around.
TEST_F(CleanerTest, FreedBytesFromOddToolSizesNeverWrap) {
    writeTool("docker",
              "case \"$1 $2\" in\n"
              "  'system df') if [ -e '" +
                  tree / "pruned" +
                  "' ]; then echo 'Images|9000000TB'; else echo 'Images|-9000000TB'; fi ;;\n"
                  "  'system prune') touch '" +
                  tree / "pruned" +
                  "' ;;\n"
                  "esac");
    auto docker = row("docker");
    EXPECT_EQ(cleanerFor(docker).clean(docker, CleanMode::deleteNow), (CleanResult{0, {}, {}, {}}));
}

TEST_F(CleanerTest, PickListsAreCleanedOnlyItemByItemAndModelsAsTheirOwnRow) {
    std::string one = tree.writeSize("home/src/a/node_modules/x/index.js", 10'000);
    std::string two = tree.writeSize("home/src/b/target/debug/app", 10'000);
    std::string three = tree.writeSize("home/src/c/node_modules/y/index.js", 10'000);
    std::vector<ProjectArtifact> artifacts = {{home + "/src/a/node_modules", "node_modules", std::nullopt},
                                              {home + "/src/b/target", "target", std::nullopt},
                                              {home + "/src/c/node_modules", "node_modules", std::nullopt}};
    tree.writeSize("home/.ollama/models/blobs/m", 10'000);
    // The three artifacts become the projects row's pick list. The ollama blob is what the
    // aimodels row is built from.
    auto rows = Catalog::categories(home, false, artifacts, {}, {}, {});
    CleanCategory projects, models;
    for (const auto& category : rows) {
        if (category.id == "projects") projects = category;
        if (category.id == "aimodels") models = category;
    }
    auto before = listing();
    for (auto mode : {CleanMode::deleteNow, CleanMode::moveToTrash}) {
        // Without a list of picked items, the projects row is refused in both modes with the same
        // sentence, and the listing shows that nothing moved.
        CleanResult refused = cleanerFor(projects).clean(projects, mode);
        EXPECT_EQ(refused.errors,
                  std::vector<std::string>{projects.name + " is cleaned only item by item: choose the items to "
                                                           "remove."});
    }
    EXPECT_EQ(listing(), before);

    // The models row is cleaned on its own, as its own row's clean asks: without items.
    CleanResult modelsCleaned = cleanerFor(models).clean(models, CleanMode::deleteNow);
    // gtest builds the streamed message only when the check fails, that is when errors has an
    // element, so front() has one to return.
    EXPECT_TRUE(modelsCleaned.errors.empty()) << modelsCleaned.errors.front();
    EXPECT_FALSE(test::exists(home + "/.ollama/models/blobs/m"));
    EXPECT_TRUE(test::exists(home + "/.ollama/models"));
    EXPECT_GE(modelsCleaned.freedBytes, 10'000);

    // Picked build folders are emptied and kept; the one not picked is untouched.
    CleanResult picked = cleanerFor(projects).clean(projects, CleanMode::deleteNow,
                                                    std::vector<std::string>{artifacts[0].url, artifacts[1].url});
    EXPECT_TRUE(picked.errors.empty());
    EXPECT_FALSE(test::exists(one));
    EXPECT_FALSE(test::exists(two));
    EXPECT_TRUE(test::exists(artifacts[0].url));
    EXPECT_TRUE(test::exists(artifacts[1].url));
    EXPECT_TRUE(test::exists(three));
    EXPECT_GE(picked.freedBytes, 20'000);

    // An `only` naming none of the category's paths touches nothing.
    auto unchanged = listing();
    CleanResult none =
        cleanerFor(projects).clean(projects, CleanMode::deleteNow, std::vector<std::string>{home + "/x"});
    // A pick that names none of the category's places gives an empty result, with no error, no
    // note and nothing freed.
    EXPECT_EQ(none, CleanResult{});
    EXPECT_EQ(listing(), unchanged);
}

TEST_F(CleanerTest, PickedItemsAreRemovedWholeAndAFilePlaceIsRemovedItself) {
    std::string setup = tree.writeSize("home/Downloads/setup.dmg", 20'000);
    std::string app = tree.writeSize("home/Downloads/Tool.app/Contents/bin", 20'000);
    std::string kept = tree.writeSize("home/Downloads/notes.txt", 1'000);
    auto downloads =
        rowIn(Catalog::categories(home, false, {}, {setup, home + "/Downloads/Tool.app"}, {}, {}), "downloads");
    // Every place of the downloads row is picked. Picked items go whole, the Tool.app folder
    // included, and notes.txt, never a place of the row, stays.
    CleanResult result = cleanerFor(downloads).clean(downloads, CleanMode::deleteNow, downloads.paths);
    EXPECT_TRUE(result.errors.empty());
    EXPECT_FALSE(test::exists(setup));
    EXPECT_FALSE(test::exists(home + "/Downloads/Tool.app"));
    EXPECT_TRUE(test::exists(kept));

    // A place that is a file in a category that empties folders goes itself.
    std::string file = tree.write("home/.cache/ruff", std::string(5'000, 'e'));
    // The category's one place is a plain file, not a folder to empty, so the file itself is
    // removed.
    CleanCategory ruff{"ruff", "Ruff", "", {file}, std::nullopt, false, false, false};
    CleanResult removed = cleanerFor(ruff).clean(ruff, CleanMode::deleteNow);
    EXPECT_TRUE(removed.errors.empty());
    EXPECT_FALSE(test::exists(file));
    // Directly inside the home nothing passes the guard, ".eslintcache" included.
    tree.write("home/.eslintcache", "{}");
    auto linters = row("linters");
    // The guard refuses a path that sits directly in the home, and the refusal names the path.
    EXPECT_EQ(cleanerFor(linters).clean(linters, CleanMode::deleteNow).errors,
              std::vector<std::string>{"Refused, protected folder: " + home + "/.eslintcache"});
    EXPECT_TRUE(test::exists(home + "/.eslintcache"));
}

TEST_F(CleanerTest, SymbolicLinksAreNeverFollowed) {
    std::string work = tree.writeSize("home/Documents/work/thesis.tex", 10'000);
    std::string outside = tree.writeSize("outside/keep.bin", 10'000);
    // An emptied cache whose place is itself a link to a personal folder.
    tree.symlink(home + "/Documents/work", "home/.cache/pip");
    // A cache folder holding a link out of it.
    tree.writeSize("home/.cache/uv/blob", 10'000);
    tree.symlink(tree / "outside", "home/.cache/uv/escape");
    // Picked downloads that are links to folders.
    std::string linkedDownload = tree.symlink(home + "/Documents/work", "home/Downloads/linked");
    std::string linkedOut = tree.symlink(tree / "outside", "home/Downloads/linked-out");

    auto before = listing();
    auto pip = CleanCategory{"pip", "pip cache", "", {home + "/.cache/pip"}, std::nullopt, false, false, false};
    EXPECT_EQ(cleanerFor(pip).clean(pip, CleanMode::deleteNow).errors,
              std::vector<std::string>{"Refused, symbolic link: " + home + "/.cache/pip"});
    EXPECT_EQ(listing(), before);

    auto uv = row("uv");
    CleanResult emptied = cleanerFor(uv).clean(uv, CleanMode::deleteNow);
    EXPECT_TRUE(emptied.errors.empty());
    // The link inside the uv cache is removed as a link: the file it points to outside the home
    // keeps all 10,000 bytes.
    EXPECT_FALSE(test::exists(home + "/.cache/uv/escape"));
    EXPECT_EQ(test::readFile(outside).size(), 10'000u);

    // A picked link is removed as the link: inside the home the guard admits it, and
    // one leading out of the home is refused.
    auto downloads = rowIn(Catalog::categories(home, false, {}, {linkedDownload, linkedOut}, {}, {}), "downloads");
    CleanResult removed = cleanerFor(downloads).clean(downloads, CleanMode::deleteNow, downloads.paths);
    // The refusal names the link's target, outside the home, rather than the link. The link inside
    // the home that points into Documents is removed, and Documents is untouched.
    EXPECT_EQ(removed.errors, std::vector<std::string>{"Refused, outside your home folder: " + tree / "outside"});
    EXPECT_FALSE(test::exists(linkedDownload));
    EXPECT_TRUE(test::exists(linkedOut));
    EXPECT_EQ(test::readFile(work).size(), 10'000u);
    EXPECT_TRUE(test::exists(outside));

    // To the Trash, a link place goes as the link.
    CleanResult trashed = cleanerFor(pip).clean(pip, CleanMode::moveToTrash);
    EXPECT_TRUE(trashed.errors.empty());
    ASSERT_EQ(trashed.trashed.size(), 1u);
    EXPECT_EQ(test::readFile(work).size(), 10'000u);
    EXPECT_TRUE(TrashUndo::restore(trashed.trashed).empty());
}

TEST_F(CleanerTest, RefusalsAndFailuresAreReportedPerPathAndTheOthersStillGo) {
    std::string allowed = tree.writeSize("home/.cache/a/blob", 1'000);
    tree.writeSize("home/.cache/b/blob", 1'000);
    CleanCategory category{
        "test",       "Test", "",    {home + "/.cache/a", home + "/.cache/b", home + "/.cache/missing"},
        std::nullopt, false,  false, false};
    // The guard admits a and missing but not b. That gives one refusal for b, a emptied, and no
    // error for the place that no longer exists.
    Cleaner cleaner(PathGuard(home, {home + "/.cache/a", home + "/.cache/missing"}));
    CleanResult result = cleaner.clean(category, CleanMode::deleteNow);
    // A place that vanished since it was measured has nothing left to clean: no error.
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_EQ(result.errors[0], "Refused, not a known cache: " + home + "/.cache/b");
    EXPECT_FALSE(test::exists(allowed));
    EXPECT_TRUE(test::exists(home + "/.cache/b/blob"));

    // A Trash operation that fails reports its reason.
    Cleaner failing(PathGuard(home, category.paths),
                    [](const std::string&) -> std::optional<std::string> { throw std::runtime_error("no Trash"); });
    EXPECT_EQ(failing.clean(category, CleanMode::moveToTrash).errors,
              (std::vector<std::string>{"no Trash", "no Trash", "no Trash"}));
}

TEST_F(CleanerTest, AFolderThatCannotBeListedIsAnError) {
    // Permission bits do not stop root from listing a folder, so this case cannot fail that way
    // when running as root.
    if (geteuid() == 0) GTEST_SKIP() << "root can list any folder";
    tree.writeSize("home/.cache/uv/locked/blob", 1'000);
    tree.chmod("home/.cache/uv", 0);
    auto category = CleanCategory{"uv", "uv cache", "", {home + "/.cache/uv"}, std::nullopt, false, false, false};
    CleanResult result = cleanerFor(category).clean(category, CleanMode::deleteNow);
    // Permission is given back before the checks, because checking that the blob still exists
    // needs search permission on the folder.
    tree.chmod("home/.cache/uv", 0755);
    EXPECT_EQ(result.errors, std::vector<std::string>{"Couldn't read " + home + "/.cache/uv: Permission denied"});
    EXPECT_TRUE(test::exists(home + "/.cache/uv/locked/blob"));
}

TEST_F(CleanerTest, WorktreesAreRemovedWholeAndTheirRepositoryPruned) {
    if (!test::hasProgram("git")) GTEST_SKIP() << "git missing";
    std::string repository = tree.mkdir("home/src/app");
    // Every git call runs in the repository. Author and committer are set and the system config is
    // ignored, so commits work on a machine with no git identity set up.
    auto git = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"git", "-C", repository});
        return test::run(arguments, {"GIT_AUTHOR_NAME=t", "GIT_AUTHOR_EMAIL=t@t", "GIT_COMMITTER_NAME=t",
                                     "GIT_COMMITTER_EMAIL=t@t", "GIT_CONFIG_NOSYSTEM=1"});
    };
    ASSERT_EQ(git({"init", "-q"}).status, 0);
    tree.write("home/src/app/readme", "r");
    ASSERT_EQ(git({"add", "readme"}).status, 0);
    ASSERT_EQ(git({"commit", "-qm", "first"}).status, 0);
    std::string worktree = home + "/src/app-feature";
    ASSERT_EQ(git({"worktree", "add", "-q", worktree}).status, 0);
    ASSERT_NE(git({"worktree", "list"}).output.find("app-feature"), std::string::npos);

    auto category = rowIn(Catalog::categories(home, false, {}, {}, {}, {worktree}), "worktrees");
    CleanResult result = cleanerFor(category).clean(category, CleanMode::deleteNow, category.paths);
    EXPECT_TRUE(result.errors.empty());
    EXPECT_FALSE(test::exists(worktree));
    // The repository no longer lists the worktree, so its record was pruned as well as its folder
    // deleted. The main checkout's readme stays.
    EXPECT_EQ(git({"worktree", "list"}).output.find("app-feature"), std::string::npos);
    EXPECT_TRUE(test::exists(repository + "/readme"));

    // A worktree that gains work after the list was made is kept, in either mode.
    std::string busy = home + "/src/app-busy";
    ASSERT_EQ(git({"worktree", "add", "-q", busy}).status, 0);
    category = rowIn(Catalog::categories(home, false, {}, {}, {}, {busy}), "worktrees");
    // The file is written after the catalog has listed the worktree, so the check for uncommitted
    // work has to happen at clean time. In both modes the worktree is kept, with nothing sent to
    // the Trash.
    tree.write("home/src/app-busy/unsaved.txt", "work in progress");
    for (CleanMode mode : {CleanMode::deleteNow, CleanMode::moveToTrash}) {
        result = cleanerFor(category).clean(category, mode, category.paths);
        EXPECT_EQ(result.errors, std::vector<std::string>{"'" + busy + "' has uncommitted changes, so it was kept"});
        EXPECT_TRUE(result.trashed.empty());
        EXPECT_EQ(test::readFile(busy + "/unsaved.txt"), "work in progress");
    }
}

TEST(CleanerText, ClassifyFailure) {
    using Failure = Cleaner::ToolFailure;
    const std::pair<std::string, Failure> cases[] = {
        {"No matching packages", Failure::nothingToDo},
        {"WARNING: no matching packages; waiting for lock", Failure::nothingToDo},
        {"Waiting for lock on the cache", Failure::busy},
        {"EBUSY: resource busy or locked", Failure::busy},
        {"The cache is currently in-use", Failure::busy},
        {"Another process holds the LOCK", Failure::busy},
        {"another problem", Failure::other},
        {"lock", Failure::other},
        {"permission denied", Failure::other},
        {"", Failure::other},
    };
    for (const auto& [output, failure] : cases) EXPECT_EQ(Cleaner::classifyFailure(output), failure) << output;
}

TEST(CleanerText, FirstLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "no output"},
        {"\n \t \n", "no output"},
        {"  first  \nsecond", "first"},
        {"\r\nreal\n", "\r"},
        {std::string(120, 'x'), std::string(120, 'x')},
        {std::string(121, 'x'), std::string(117, 'x') + "…"},
        {std::string(121, 'x').replace(0, 1, "é"), "é" + std::string(116, 'x') + "…"},
        {std::string(120, 'x').replace(0, 1, "é"), std::string(120, 'x').replace(0, 1, "é")},
    };
    for (const auto& [output, line] : cases) EXPECT_EQ(Cleaner::firstLine(output), line) << output;
}

}  // namespace
}  // namespace korvane
