/*
 * Checks how the scanner finds build and dependency folders such as node_modules, .next or target
 * that sit beside a project's marker file (package.json or Cargo.toml). It also checks the
 * scanner's depth limit against an equivalent find command, how it dates a project by its newest
 * entry that is not an artifact, and which home folders it takes as default roots. One builder
 * lays out a tree covering nested, hidden, linked, marker-less and too-deep cases, and the first
 * two tests scan that same tree.
 */
#include "cleanup/project_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "support/process.h"
#include "support/temp_tree.h"

namespace korvane::test {

namespace {

// Keeps the scanner's order, so comparing against an expected vector checks the order as well as
// the contents.
std::vector<std::string> urls(const std::vector<ProjectArtifact>& artifacts) {
    std::vector<std::string> paths;
    for (const auto& artifact : artifacts) paths.push_back(artifact.url);
    return paths;
}

// A tree with every case the scanner must tell apart, under tree/"code".
void buildProjects(TempTree& tree) {
    tree.write("code/app/package.json", "{}");
    tree.mkdir("code/app/node_modules/left-pad/node_modules");  // nested: never reported
    // If the scanner went into a reported artifact, this marker would qualify the inner
    // node_modules.
    tree.write("code/app/node_modules/left-pad/package.json", "{}");
    // The .next folder is reported whole; its cache subfolder is not listed on its own.
    tree.mkdir("code/app/.next/cache");
    tree.write("code/app/src/index.js");
    tree.write("code/rusty/Cargo.toml");
    tree.mkdir("code/rusty/target/debug");
    tree.mkdir("code/notrust/target/web/node_modules");  // target without Cargo.toml: not entered
    // This marker would qualify web/node_modules only if the scanner went into a target folder
    // that has no Cargo.toml.
    tree.write("code/notrust/target/web/package.json", "{}");
    tree.mkdir("code/orphan/node_modules");  // no package.json beside it
    // Hidden folders are skipped, so neither this project nor its node_modules shows up in the
    // expected list.
    tree.write("code/.hidden/app/package.json", "{}");
    tree.mkdir("code/.hidden/app/node_modules");
    tree.write("code/linked/package.json", "{}");
    tree.symlink("../app/node_modules", "code/linked/node_modules");  // a link is never an artifact
    // If this link were followed, app's artifacts would also appear under link-to-app; the
    // expected list has them only once.
    tree.symlink("../app", "code/link-to-app");
    // Level 6 is found with the default depth, level 7 is not.
    tree.write("code/a/b/c/d/six/package.json", "{}");
    // Depth counts path parts below the root, including the artifact: a=1, b=2, c=3, d=4, six=5,
    // node_modules=6.
    tree.mkdir("code/a/b/c/d/six/node_modules");
    tree.write("code/a/b/c/d/e/seven/package.json", "{}");
    tree.mkdir("code/a/b/c/d/e/seven/node_modules");
    tree.write("code/site/package.json", "{}");
    // Four more kinds beside one marker; all four are expected, which covers every JavaScript kind
    // the scanner knows.
    for (const char* kind : {".nuxt", ".svelte-kit", ".turbo", ".parcel-cache"})
        tree.mkdir(std::string("code/site/") + kind);
}

}  // namespace

TEST(ProjectScanner, FindsArtifactsBesideTheirMarkersOnly) {
    TempTree tree;
    buildProjects(tree);
    // Uses the default depth, which finds the six-level node_modules but not the seven-level one.
    const auto found = ProjectScanner::artifacts({tree / "code"});

    // Paths are in byte order: "a/" comes before "app" because '/' sorts below 'p', and ".next"
    // comes before "node_modules" because '.' sorts below 'n'.
    std::vector<std::string> expected = {
        tree / "code/a/b/c/d/six/node_modules",
        tree / "code/app/.next",
        tree / "code/app/node_modules",
        tree / "code/rusty/target",
        tree / "code/site/.nuxt",
        tree / "code/site/.parcel-cache",
        tree / "code/site/.svelte-kit",
        tree / "code/site/.turbo",
    };
    EXPECT_EQ(urls(found), expected);
    for (const auto& artifact : found) {
        // The kind is the artifact's last path part, and project() is the url with "/kind" taken
        // off the end.
        EXPECT_EQ(artifact.kind, artifact.url.substr(artifact.url.rfind('/') + 1));
        EXPECT_EQ(artifact.project() + "/" + artifact.kind, artifact.url);
    }
    // Entries 1 and 2 are app's .next and node_modules, so both belong to the same project folder.
    EXPECT_EQ(found[1].project(), tree / "code/app");
    EXPECT_EQ(found[2].project(), tree / "code/app");

    // Depth 7 adds exactly seven/node_modules.
    auto deeper = ProjectScanner::artifacts({tree / "code"}, 7);
    EXPECT_EQ(deeper.size(), found.size() + 1);
    // A root that does not exist gives an empty list, not an error.
    EXPECT_TRUE(ProjectScanner::artifacts({tree / "missing"}).empty());
    // Overlapping roots list an artifact once per root.
    EXPECT_EQ(ProjectScanner::artifacts({tree / "code/app", tree / "code/app"}).size(), 4u);
}

TEST(ProjectScanner, AgreesWithFindForTheSameMarkersAndDepth) {
    // The reference result comes from find, so without it there is nothing to compare.
    if (!hasProgram("find")) GTEST_SKIP() << "find is not installed";
    TempTree tree;
    buildProjects(tree);
    // A second, wider tree of generated projects.
    for (int i = 0; i < 30; ++i) {
        // Each project sits at code/gen/gN/pI, so its artifact is at depth 4 and only depths 4 and
        // up can find it. Projects where i%3==0 get package.json and those where i%4==0 get
        // Cargo.toml; odd i gets node_modules and even i gets target. For example, i=3 is reported
        // and i=6 (package.json with target) is not.
        std::string base = "code/gen/g" + std::to_string(i % 5) + "/p" + std::to_string(i);
        if (i % 3 == 0) tree.write(base + "/package.json", "{}");
        if (i % 4 == 0) tree.write(base + "/Cargo.toml");
        tree.mkdir(base + (i % 2 ? "/node_modules/x" : "/target/x"));
        if (i % 7 == 0) tree.mkdir(base + "/.turbo");
    }

    for (int depth : {2, 4, 6, 8}) {
        const std::string root = tree / "code";
        // Directories only, and never the root itself. A JavaScript artifact name is pruned and
        // printed only when package.json exists in its parent (-execdir runs there). target is
        // handled the same way with Cargo.toml. Any other dot-name is pruned unprinted, matching
        // the scanner's skipping of hidden folders. An artifact name is pruned whether or not it
        // prints, so an unmatched artifact folder is never entered either.
        const auto result = run({"find",       root,        "-mindepth",
                                 "1",          "-maxdepth", std::to_string(depth),
                                 "-type",      "d",         "(",
                                 "(",          "-name",     "node_modules",
                                 "-o",         "-name",     ".next",
                                 "-o",         "-name",     ".nuxt",
                                 "-o",         "-name",     ".svelte-kit",
                                 "-o",         "-name",     ".turbo",
                                 "-o",         "-name",     ".parcel-cache",
                                 ")",          "-prune",    "-execdir",
                                 "test",       "-e",        "package.json",
                                 ";",          "-print",    "-o",
                                 "-name",      "target",    "-prune",
                                 "-execdir",   "test",      "-e",
                                 "Cargo.toml", ";",         "-print",
                                 "-o",         "-name",     ".*",
                                 "-prune",     ")"});
        // A failing find would otherwise look like an empty result and compare as a mismatch with
        // no hint why.
        ASSERT_EQ(result.status, 0) << result.output;
        std::set<std::string> byFind;
        std::istringstream lines(result.output);
        for (std::string line; std::getline(lines, line);) byFind.insert(line);

        // From depth 4 the generated projects alone give 15 hits: five node_modules
        // (i=3,9,...,27), eight target (i=0,4,...,28) and two .turbo (i=0,21). This guards against
        // both sides agreeing on nothing.
        if (depth >= 4) {
            EXPECT_GE(byFind.size(), 10u) << result.output;
        }
        const auto found = urls(ProjectScanner::artifacts({root}, depth));
        // The set comparison ignores order and hides duplicates, so the size check below is what
        // catches an artifact listed twice.
        EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), byFind) << "depth " << depth;
        EXPECT_EQ(found.size(), byFind.size()) << "an artifact was listed twice";
    }
}

// The project's date is the newest modification time among its entries, leaving out artifact
// folders. Here .env at 1'650'000'000 wins even though node_modules and .next are newer.
TEST(ProjectScanner, LastTouchedLeavesOutArtifactFolders) {
    TempTree tree;
    tree.write("app/package.json", "{}");
    tree.write("app/.env", "SECRET=1");
    tree.mkdir("app/node_modules/dep");
    tree.mkdir("app/.next");
    tree.touch("app/package.json", 1'600'000'000);
    tree.touch("app/.env", 1'650'000'000);  // hidden entries count
    tree.touch("app/node_modules", 1'700'000'000);
    tree.touch("app/.next", 1'700'000'000);

    EXPECT_EQ(ProjectScanner::lastTouched(tree / "app"), Date::fromUnix(1'650'000'000));
    const auto found = ProjectScanner::artifacts({tree.path()});
    // The two artifacts are app's .next and node_modules, and each carries its project's date.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].lastTouched, Date::fromUnix(1'650'000'000));
    EXPECT_EQ(found[1].lastTouched, Date::fromUnix(1'650'000'000));

    tree.mkdir("only-builds/node_modules");
    tree.mkdir("only-builds/target");
    // A folder holding only artifacts has nothing to date, and neither does a missing folder; both
    // give nullopt.
    EXPECT_EQ(ProjectScanner::lastTouched(tree / "only-builds"), std::nullopt);
    EXPECT_EQ(ProjectScanner::lastTouched(tree / "missing"), std::nullopt);
}

// The roots come back in byte order, so "Documents" comes before "code" (uppercase sorts first).
// An existing non-folder still counts, and Music is not one of the names looked for.
TEST(ProjectScanner, DefaultRootsAreTheProjectFoldersThatExist) {
    TempTree home;
    home.mkdir("workspace");
    home.mkdir("code");
    home.write("Documents");  // something exists there, even if not a folder
    home.mkdir("Music");
    EXPECT_EQ(ProjectScanner::defaultRoots(home.path()),
              (std::vector<std::string>{home / "Documents", home / "code", home / "workspace"}));
}

}  // namespace korvane::test
