/*
 * Exercises the worktree cleanup queries in DevTools against canned git output and against real
 * repositories built in temporary folders. The parsing tests feed literal text to parseWorktrees,
 * reflogSeconds, personalIgnoredFiles, ignoredSummary and isStale. The other tests build
 * back-dated repositories and check listing, activity dates, change detection, the 30-day
 * selection in oldWorktrees, removal and pruning. Several tests plant repository configuration
 * that would touch a marker file, assert that the marker is still absent after the DevTools calls,
 * and then show that a plain git run does create it.
 */
#include "cleanup/worktrees.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/process.h"
#include "support/temp_tree.h"

namespace korvane {

// gtest finds this overload by argument-dependent lookup, so it has to sit in namespace korvane;
// failures then show path, branch or "(none)", and the main and prunable flags only when they are
// set.
void PrintTo(const Worktree& w, std::ostream* out) {
    *out << "{" << w.path << ", " << w.branch.value_or("(none)") << (w.isMain ? ", main" : "")
         << (w.isPrunable ? ", prunable" : "") << "}";
}

// Prints only the count of ignored files, not their names, and the last activity as raw Unix
// seconds.
void PrintTo(const OldWorktree& w, std::ostream* out) {
    *out << "{" << w.url << " in " << w.repository << ", " << w.branch.value_or("(none)") << ", "
         << w.lastActivity.unixSeconds() << ", " << w.ignoredFiles.size() << " ignored}";
}

}  // namespace korvane

namespace korvane::test {

namespace {

// Returns a copy of the first entry whose path matches exactly, so tests can check one worktree
// without relying on the order git lists them in.
std::optional<Worktree> listedAt(const std::vector<Worktree>& listed, const std::string& path) {
    for (const auto& worktree : listed) {
        if (worktree.path == path) return worktree;
    }
    return std::nullopt;
}

// The default date for set-up git calls; it is 100,000,000 seconds before now(), far outside any
// 30-day window.
constexpr std::int64_t oldTime = 1'600'000'000;  // September 2020

// Runs git for the test's own set-up, with every date it records set to `when`
// (commits and reflog entries alike), so that activity can be back-dated.
void git(const std::vector<std::string>& arguments, std::int64_t when = oldTime) {
    std::vector<std::string> argv = {"git"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // git accepts "@<seconds> <zone>" as a raw date, so when = 1'600'000'000 gives "@1600000000
    // +0000".
    const std::string date = "@" + std::to_string(when) + " +0000";
    // GIT_CONFIG_GLOBAL=/dev/null and GIT_CONFIG_NOSYSTEM=1 keep the user's and the machine's
    // configuration out of set-up, and the fixed name and email let commits succeed with no
    // identity configured.
    const auto result =
        run(argv, {"GIT_AUTHOR_NAME=Test", "GIT_AUTHOR_EMAIL=test@example.com", "GIT_COMMITTER_NAME=Test",
                   "GIT_COMMITTER_EMAIL=test@example.com", "GIT_AUTHOR_DATE=" + date, "GIT_COMMITTER_DATE=" + date,
                   "GIT_CONFIG_GLOBAL=/dev/null", "GIT_CONFIG_NOSYSTEM=1"});
    // ASSERT inside a void helper only returns from the helper, so a failed step prints git's
    // output but the calling test carries on.
    ASSERT_EQ(result.status, 0) << result.output;
}

// A fixed "current" time keeps staleness results off the clock: it is 10,000 seconds after the
// recent worktree was made.
Date now() {
    return Date::fromUnix(1'700'000'000);
}

// A repository at projects/repo with extra worktrees of every kind the queries tell
// apart; they sit beside it, as `git worktree add ../x` puts them.
struct Repository {
    // Declared before repo because members are initialised in declaration order and repo is built
    // from tree.
    TempTree tree;
    std::string repo = tree / "projects/repo";

    // The .gitignore is committed first so that every added worktree checks it out and reports
    // .env, node_modules and logs as ignored rather than untracked.
    Repository() {
        tree.write("projects/repo/README", "hello\n");
        tree.write("projects/repo/.gitignore", ".env\nnode_modules/\n*.log\n");
        git({"init", "-q", "-b", "main", repo});
        git({"-C", repo, "add", "."});
        git({"-C", repo, "commit", "-q", "-m", "first"});
        addWorktree("old-clean", "feature/x");
        // Three kinds of ignored file; the later ignoredFiles check expects only ".env" to
        // survive.
        tree.write("projects/old-clean/.env", "TOKEN=1\n");
        tree.mkdir("projects/old-clean/node_modules/dep");
        tree.write("projects/old-clean/debug.log", "x");
        addWorktree("old-dirty", "dirty");
        // A changed tracked file makes this worktree dirty.
        tree.write("projects/old-dirty/README", "changed\n");
        // Its branch's reflog is dated 10,000 seconds before now(), well inside the window.
        addWorktree("recent", "recent", 1'699'990'000);
        addWorktree("locked", "locked");
        git({"-C", repo, "worktree", "lock", tree / "projects/locked"});
        addWorktree("gone", "gone");
        // Deleting the folder while git keeps its record makes git report this worktree as
        // prunable.
        removeTree(tree / "projects/gone");
    }

    void addWorktree(const std::string& name, const std::string& branch, std::int64_t when = oldTime) {
        // The date passed on sets the commit and reflog timestamps that lastActivity later reads.
        git({"-C", repo, "worktree", "add", "-q", "-b", branch, tree / ("projects/" + name)}, when);
    }
};

}  // namespace

// Blocks end at a blank line. A block with no "worktree" line is dropped, a repeated field keeps
// its last value (/w/later, b), "detached" leaves the branch empty, the first block is the main
// one and "refs/heads/" is stripped.
TEST(WorktreeParsing, PorcelainBlocks) {
    const auto parsed = DevTools::parseWorktrees(
        "worktree /r\nHEAD 1111\nbranch refs/heads/main\n\n"
        "worktree /w/detached\nHEAD 2222\ndetached\n\n"
        "worktree /w/gone\nHEAD 3333\nbranch refs/heads/feature/x\nprunable gitdir file points to non-existent "
        "location\n\n"
        "HEAD 4444\nbranch refs/heads/no-path\n\n"
        "worktree /w/twice\nworktree /w/later\nbranch refs/heads/a\nbranch refs/heads/b\n\n");
    const std::vector<Worktree> expected = {
        {"/r", "main", true, false},
        {"/w/detached", std::nullopt, false, false},
        {"/w/gone", "feature/x", false, true},
        {"/w/later", "b", false, false},
    };
    EXPECT_EQ(parsed, expected);
    // Empty output yields no worktrees.
    EXPECT_TRUE(DevTools::parseWorktrees("").empty());
}

TEST(WorktreeParsing, ActivityIgnoredFilesAndStaleness) {
    EXPECT_EQ(DevTools::reflogSeconds("HEAD@{1700000500}\n"), 1'700'000'500.0);
    // Empty text, a missing selector, reversed or empty braces, a trailing non-digit and a leading
    // space all give no time.
    for (const char* bad : {"", "HEAD", "HEAD@}1{", "HEAD@{}", "HEAD@{12x}", "HEAD@{ 12}"}) {
        EXPECT_EQ(DevTools::reflogSeconds(bad), std::nullopt) << bad;
    }

    EXPECT_EQ(DevTools::personalIgnoredFiles("!! node_modules/\n!! build/out.log\n!! .env\n?? new.txt\n"
                                             "!! \"odd name.txt\"\n!! conf/\n!! pkg.egg-info/\n!! a/b.pyc\n"
                                             " M README\n!! src/__pycache__/x\n"),
              (std::vector<std::string>{".env", "odd name.txt", "conf"}));
    // Pins the length of the rebuildable list so that a change to it is noticed.
    EXPECT_EQ(DevTools::rebuildable().size(), 26u);

    // No ignored files gives no summary; a nested "app/.env" is still named as .env, and the
    // remaining entries are only counted.
    EXPECT_EQ(DevTools::ignoredSummary({}), std::nullopt);
    EXPECT_EQ(DevTools::ignoredSummary({"app/.env"}), "has ignored .env");
    EXPECT_EQ(DevTools::ignoredSummary({".env", "a", "b"}), "has ignored .env and 2 more");

    const Worktree extra{"/w", "b", false, false};
    // The boundary is exactly 30 × 86,400 = 2,592,000 seconds before now(): activity at the
    // boundary is not stale, while one second earlier is.
    const Date boundary = now().adding(-30 * 86400.0);
    EXPECT_FALSE(DevTools::isStale(extra, boundary, 30, now()));
    EXPECT_TRUE(DevTools::isStale(extra, boundary.adding(-1), 30, now()));
    // Unknown activity, a main worktree and a prunable worktree are never stale, even when old.
    EXPECT_FALSE(DevTools::isStale(extra, std::nullopt, 30, now()));
    EXPECT_FALSE(DevTools::isStale({"/w", "b", true, false}, boundary.adding(-1), 30, now()));
    EXPECT_FALSE(DevTools::isStale({"/w", "b", false, true}, boundary.adding(-1), 30, now()));
}

// The default depth finds the ".git" at level 4 but not the one at level 5, skips node_modules,
// target and hidden folders, and does not count a ".git" file as a repository.
TEST(Worktrees, FindRepositoriesStopsAtDepthAndSkipsBuildAndHiddenFolders) {
    TempTree tree;
    git({"init", "-q", tree / "root"});                      // a root that is a repository
    git({"init", "-q", tree / "root/a/b/three"});            // ".git" at level 4
    git({"init", "-q", tree / "root/a/b/c/four"});           // ".git" at level 5
    git({"init", "-q", tree / "root/node_modules/dep"});     // never entered
    git({"init", "-q", tree / "root/x/target/crate"});       // never entered
    git({"init", "-q", tree / "root/.hidden/repo"});         // never entered
    tree.write("root/linked/.git", "gitdir: /elsewhere\n");  // a linked worktree's ".git" file
    EXPECT_EQ(DevTools::findRepositories({tree / "root"}),
              (std::vector<std::string>{tree / "root", tree / "root/a/b/three"}));
    // A depth of 5 adds the level-5 repository, giving three.
    EXPECT_EQ(DevTools::findRepositories({tree / "root"}, 5).size(), 3u);
    // A missing root gives no repositories, not an error.
    EXPECT_TRUE(DevTools::findRepositories({tree / "missing"}).empty());
}

TEST(Worktrees, ListsAndJudgesRealWorktrees) {
    Repository r;
    const auto listed = DevTools::worktrees(r.repo);
    // Six entries: the main one plus five added, counting "gone", which stays listed as prunable.
    ASSERT_EQ(listed.size(), 6u);
    EXPECT_EQ(listed[0], (Worktree{r.repo, "main", true, false}));
    EXPECT_EQ(listedAt(listed, r.tree / "projects/old-clean"),
              (Worktree{r.tree / "projects/old-clean", "feature/x", false, false}));
    EXPECT_EQ(listedAt(listed, r.tree / "projects/gone"), (Worktree{r.tree / "projects/gone", "gone", false, true}));
    // A path that is not a repository lists nothing.
    EXPECT_TRUE(DevTools::worktrees(r.tree / "projects/nothing").empty());

    // Both dates come from the back-dated set-up commits.
    EXPECT_EQ(DevTools::lastActivity(r.tree / "projects/old-clean"), Date::fromUnix(oldTime));
    EXPECT_EQ(DevTools::lastActivity(r.tree / "projects/recent"), Date::fromUnix(1'699'990'000));
    EXPECT_FALSE(DevTools::hasChanges(r.tree / "projects/old-clean"));
    EXPECT_TRUE(DevTools::hasChanges(r.tree / "projects/old-dirty"));
    EXPECT_TRUE(DevTools::hasChanges(r.tree / "projects/gone"));  // unreadable counts as changed
    EXPECT_EQ(DevTools::ignoredFiles(r.tree / "projects/old-clean"), std::vector<std::string>{".env"});
    EXPECT_EQ(DevTools::mainRepository(r.tree / "projects/old-clean"), r.repo);
    // The projects folder lies in no repository, so there is no main repository.
    EXPECT_EQ(DevTools::mainRepository(r.tree / "projects"), std::nullopt);

    // git lists extra worktrees in the order its folder of records reads, so compare by path.
    auto old = DevTools::oldWorktrees({r.tree / "projects"}, 30, now());
    std::sort(old.begin(), old.end(), [](const auto& a, const auto& b) { return a.url < b.url; });
    // Only locked and old-clean qualify: old-dirty has changes, recent is too new, gone is
    // prunable and the main worktree is excluded; locked is offered here, and removal refuses it
    // later.
    const std::vector<OldWorktree> expected = {
        {r.tree / "projects/locked", r.repo, "locked", Date::fromUnix(oldTime), {}},
        {r.tree / "projects/old-clean", r.repo, "feature/x", Date::fromUnix(oldTime), {".env"}},
    };
    EXPECT_EQ(old, expected);
    // With a 5,000-day window, oldTime's roughly 1,157 days is too recent for anything to qualify.
    EXPECT_TRUE(DevTools::oldWorktrees({r.tree / "projects"}, 5000, now()).empty());

    // Pruning drops gone's record, so six becomes five.
    EXPECT_TRUE(DevTools::pruneWorktrees(r.repo));
    EXPECT_EQ(DevTools::worktrees(r.repo).size(), 5u);
    // Pruning something that is not a repository reports failure.
    EXPECT_FALSE(DevTools::pruneWorktrees(r.tree / "projects/nothing"));
}

TEST(Worktrees, RemovalLooksAgainAndNeverForces) {
    Repository r;
    ASSERT_EQ(DevTools::oldWorktrees({r.tree / "projects"}, 30, now()).size(), 2u);

    // Work begun after the scan: the worktree stays, with the work in it.
    r.tree.write("projects/old-clean/notes.txt", "unsaved thoughts\n");
    // removeWorktree looks at the worktree again instead of trusting the earlier scan, so the new
    // untracked file keeps it.
    auto kept = DevTools::removeWorktree(r.repo, r.tree / "projects/old-clean");
    EXPECT_NE(kept.status, 0);
    EXPECT_EQ(readFile(r.tree / "projects/old-clean/notes.txt"), "unsaved thoughts\n");

    // git itself refuses a dirty or locked worktree when asked without force.
    for (const char* name : {"old-dirty", "locked"}) {
        auto refused = DevTools::removeWorktree(r.repo, r.tree / "projects/" + name);
        EXPECT_NE(refused.status, 0) << name;
        EXPECT_TRUE(exists(r.tree / "projects/" + name)) << name;
    }

    // Once the file is gone, the same worktree is removed and the listing drops from six to five
    // (gone is still listed).
    removeTree(r.tree / "projects/old-clean/notes.txt");
    auto removed = DevTools::removeWorktree(r.repo, r.tree / "projects/old-clean");
    EXPECT_EQ(removed.status, 0) << removed.output;
    EXPECT_FALSE(exists(r.tree / "projects/old-clean"));
    EXPECT_EQ(DevTools::worktrees(r.repo).size(), 5u);
}

// A worktree git cannot read (here its index is garbage) is kept, and the reason says
// that git gave no answer rather than that there are changes.
TEST(Worktrees, AWorktreeGitCannotReadIsKeptForThatReason) {
    Repository r;
    const std::string path = r.tree / "projects/old-clean";
    EXPECT_EQ(DevTools::changes(path), DevTools::Changes::none);
    // Overwriting the worktree's index in the main repository's records makes git status fail for
    // it.
    r.tree.write("projects/repo/.git/worktrees/old-clean/index", "not an index");
    EXPECT_EQ(DevTools::changes(path), DevTools::Changes::unknown);
    // An unknown answer is treated as changed for selection, but removal reports a different
    // reason.
    EXPECT_TRUE(DevTools::hasChanges(path));
    const auto kept = DevTools::removeWorktree(r.repo, path);
    // Status 1 and a message of its own separate "git gave no answer" from "has changes".
    EXPECT_EQ(kept.status, 1);
    EXPECT_EQ(kept.output, "git didn't answer about '" + path + "', so it was kept");
    EXPECT_TRUE(exists(path));
    r.tree.write("projects/old-dirty/new.txt", "x");
    // A worktree with a genuine untracked file gets the uncommitted-changes wording.
    EXPECT_EQ(DevTools::keptBecause(r.tree / "projects/old-dirty"),
              "'" + (r.tree / "projects/old-dirty") + "' has uncommitted changes, so it was kept");
}

TEST(Worktrees, RepositoryConfigurationRunsNoPrograms) {
    Repository r;
    const std::string marker = r.tree / "ran";
    // Hooks would run on a checkout; the fsmonitor program on every status.
    for (const std::string& folder : {r.repo, r.tree / "projects/old-clean"}) {
        // The fsmonitor command touches the marker and then fails; it is set in both the main
        // repository and old-clean.
        git({"-C", folder, "config", "core.fsmonitor", "touch " + shellQuote(marker) + "; false"});
    }
    // The hook is made executable so that git would run it on any checkout.
    r.tree.write("projects/repo/.git/hooks/post-checkout", "#!/bin/sh\ntouch " + shellQuote(marker) + "\n");
    r.tree.chmod("projects/repo/.git/hooks/post-checkout", 0755);

    EXPECT_EQ(DevTools::oldWorktrees({r.tree / "projects"}, 30, now()).size(), 2u);
    EXPECT_FALSE(DevTools::hasChanges(r.repo));
    EXPECT_EQ(DevTools::mainRepository(r.tree / "projects/old-clean"), r.repo);
    EXPECT_EQ(DevTools::removeWorktree(r.repo, r.tree / "projects/old-clean").status, 0);
    EXPECT_TRUE(DevTools::pruneWorktrees(r.repo));
    // None of the DevTools calls above, including removal and pruning, may have created the
    // marker.
    EXPECT_FALSE(exists(marker));

    // The same configuration does run a program for a plain git status.
    run({"git", "-C", r.repo, "status", "--porcelain"});
    EXPECT_TRUE(exists(marker));
}

TEST(Worktrees, RepositoryFiltersAndSignatureProgramsNeverRun) {
    Repository r;
    const std::string marker = r.tree / "ran";
    const std::string program = r.tree / "program";
    // The program touches the marker and then copies its input unchanged, so it works as a
    // pass-through clean filter.
    r.tree.write("program", "#!/bin/sh\ntouch " + shellQuote(marker) + "\ncat\n");
    r.tree.chmod("program", 0755);
    // A clean filter runs whenever git compares a changed file's content; a signature
    // program whenever log or reflog meets a signed commit. The driver's name holds an
    // "=", which a "-c name=value" would split at.
    r.tree.write("projects/old-clean/.gitattributes", "* filter=a=b\n");
    git({"-C", r.repo, "config", "filter.a=b.clean", program});
    git({"-C", r.repo, "config", "filter.a=b.required", "true"});
    git({"-C", r.repo, "config", "log.showSignature", "true"});
    git({"-C", r.repo, "config", "gpg.program", program});
    // A raw commit object with an empty signature header; the shell expands $(...) to the tree id
    // before hash-object reads it.
    const std::string signedCommit =
        "tree $(git -C " + shellQuote(r.repo) + " rev-parse 'HEAD^{tree}')\n"
        "author Test <test@example.com> 1600000000 +0000\ncommitter Test <test@example.com> 1600000000 +0000\n"
        "gpgsig -----BEGIN PGP SIGNATURE-----\n \n -----END PGP SIGNATURE-----\n\nsigned\n";
    auto made = shell("printf \"" + signedCommit + "\" | git -C " + shellQuote(r.repo) +
                          " hash-object -w -t commit --stdin",
                      {"GIT_CONFIG_GLOBAL=/dev/null", "GIT_CONFIG_NOSYSTEM=1"});
    ASSERT_EQ(made.status, 0) << made.output;
    // hash-object prints the new id on its first line.
    std::string commit = made.output.substr(0, made.output.find('\n'));
    // Moves recent's branch onto the signed commit without touching files, so reading its log
    // meets the signature.
    git({"-C", r.tree / "projects/recent", "reset", "-q", "--soft", commit});
    r.tree.write("projects/old-clean/README", "hello\n");  // same content, new file times

    EXPECT_TRUE(DevTools::lastActivity(r.tree / "projects/recent").has_value());
    EXPECT_TRUE(DevTools::hasChanges(r.tree / "projects/old-clean"));  // the new .gitattributes
    // Only the marker matters here; the list itself is not checked.
    DevTools::ignoredFiles(r.tree / "projects/old-clean");
    // Removal is still refused because of the new .gitattributes.
    EXPECT_NE(DevTools::removeWorktree(r.repo, r.tree / "projects/old-clean").status, 0);
    EXPECT_FALSE(exists(marker));

    // The same configuration does run the programs for a plain git.
    run({"git", "-C", r.tree / "projects/recent", "log", "-1", "--format=%ct"});
    EXPECT_TRUE(exists(marker));
}

TEST(Worktrees, OnlyARealWorktreeIsOffered) {
    Repository r;
    // Another project of the user's: old, clean, the only copy of its work.
    r.tree.write("projects/other/work.txt", "mine\n");
    git({"init", "-q", "-b", "main", r.tree / "projects/other"});
    git({"-C", r.tree / "projects/other", "add", "."});
    git({"-C", r.tree / "projects/other", "commit", "-q", "-m", "mine"});
    // The repository's record of old-clean now names that project instead.
    r.tree.write("projects/repo/.git/worktrees/old-clean/gitdir", r.tree / "projects/other/.git\n");
    ASSERT_TRUE(listedAt(DevTools::worktrees(r.repo), r.tree / "projects/other").has_value());
    EXPECT_FALSE(listedAt(DevTools::worktrees(r.repo), r.tree / "projects/other")->isPrunable);

    std::vector<std::string> offered;
    // oldWorktrees must not offer a folder that is really another repository, even though git
    // lists it.
    for (const OldWorktree& old : DevTools::oldWorktrees({r.tree / "projects"}, 30, now())) offered.push_back(old.url);
    EXPECT_EQ(std::count(offered.begin(), offered.end(), r.tree / "projects/other"), 0);

    // A worktree whose record is sound is still offered.
    r.tree.write("projects/repo/.git/worktrees/old-clean/gitdir", r.tree / "projects/old-clean/.git\n");
    offered.clear();
    for (const OldWorktree& old : DevTools::oldWorktrees({r.tree / "projects"}, 30, now())) offered.push_back(old.url);
    EXPECT_EQ(std::count(offered.begin(), offered.end(), r.tree / "projects/old-clean"), 1);
}

TEST(Worktrees, PathWithALineBreakIsReadAsOnePath) {
    Repository r;
    // The worktree's folder name carries a line break and a second "worktree" line; its
    // records are otherwise sound, so git lists it as present, not prunable.
    const std::string victim = r.tree / "victim";
    r.tree.write("victim/only-copy.txt", "precious\n");
    // In line-based output this folder name would read as a second "worktree" entry naming victim.
    const std::string crafted = r.tree / "projects/z\nworktree " + victim;
    std::filesystem::create_directories(std::filesystem::path(crafted).parent_path());
    std::filesystem::rename(r.tree / "projects/old-clean", crafted);
    // Points the record at the renamed folder so git lists it as present.
    r.tree.write("projects/repo/.git/worktrees/old-clean/gitdir", crafted + "/.git\n");

    const auto listed = DevTools::worktrees(r.repo);
    ASSERT_TRUE(listedAt(listed, crafted).has_value());
    EXPECT_FALSE(listedAt(listed, crafted)->isPrunable);
    EXPECT_FALSE(listedAt(listed, victim).has_value());
    for (const OldWorktree& old : DevTools::oldWorktrees({r.tree / "projects"}, 30, now())) {
        EXPECT_NE(old.url, victim);
    }
    // The length is given explicitly because the literal holds NUL bytes, and a plain char pointer
    // would stop at the first one; 11+1+6+1+1+11+1+11+1+10+2 = 56.
    const std::string nulSeparated("worktree /r\0HEAD 1\0\0worktree /a\nworktree /b\0prunable x\0\0", 56);
    // NUL separation keeps "/a\nworktree /b" as one path; the first block is main and has no
    // branch line.
    EXPECT_EQ(DevTools::parseWorktrees(nulSeparated),
              (std::vector<Worktree>{{"/r", std::nullopt, true, false}, {"/a\nworktree /b", std::nullopt, false, true}}));
}

TEST(Worktrees, UntrackedWorkCountsWhateverTheConfigurationSays) {
    Repository r;
    // This setting hides untracked files from a plain status.
    git({"-C", r.repo, "config", "status.showUntrackedFiles", "no"});
    r.tree.write("projects/old-clean/notes.txt", "unsaved thoughts\n");

    // The untracked notes.txt must still count as a change, keep old-clean out of the offer and
    // stop removal.
    EXPECT_TRUE(DevTools::hasChanges(r.tree / "projects/old-clean"));
    for (const OldWorktree& old : DevTools::oldWorktrees({r.tree / "projects"}, 30, now())) {
        EXPECT_NE(old.url, r.tree / "projects/old-clean");
    }
    EXPECT_NE(DevTools::removeWorktree(r.repo, r.tree / "projects/old-clean").status, 0);
    EXPECT_EQ(readFile(r.tree / "projects/old-clean/notes.txt"), "unsaved thoughts\n");
}

TEST(Worktrees, SubmoduleFiltersNeverRunEither) {
    TempTree tree;
    const std::string marker = tree / "ran";
    tree.write("sub/f", "x\n");
    tree.write("sub/.gitattributes", "* filter=evil\n");
    git({"init", "-q", "-b", "main", tree / "sub"});
    git({"-C", tree / "sub", "add", "."});
    git({"-C", tree / "sub", "commit", "-q", "-m", "sub"});
    tree.write("super/README", "hello\n");
    git({"init", "-q", "-b", "main", tree / "super"});
    // Allows adding a submodule from a local path, which git's file-protocol restriction otherwise
    // refuses.
    git({"-C", tree / "super", "-c", "protocol.file.allow=always", "submodule", "add", "-q", tree / "sub", "sub"});
    git({"-C", tree / "super", "commit", "-q", "-m", "super"});
    // The filter is configured inside the submodule, where the ".gitattributes" attribute names
    // it.
    git({"-C", tree / "super/sub", "config", "filter.evil.clean", "touch " + shellQuote(marker) + "; cat"});
    tree.write("super/sub/f", "changed\n");

    // The change inside the submodule shows up without the filter running.
    EXPECT_TRUE(DevTools::hasChanges(tree / "super"));
    EXPECT_FALSE(exists(marker));

    // Work inside a submodule counts whatever the configuration says.
    git({"-C", tree / "super", "config", "diff.ignoreSubmodules", "all"});
    EXPECT_TRUE(DevTools::hasChanges(tree / "super"));
}

TEST(Worktrees, RepositoryThatNeverAnswersIsGivenUp) {
    TempTree tree;
    git({"init", "-q", "-b", "main", tree / "code/stuck"});
    tree.mkdir("code/stuck/.git/worktrees/other");
    // git opens HEAD to tell a repository, and a named pipe with no writer never opens.
    removeTree(tree / "code/stuck/.git/HEAD");
    // If mkfifo fails, the test stops instead of hanging on a normal HEAD.
    ASSERT_EQ(run({"mkfifo", tree / "code/stuck/.git/HEAD"}).status, 0);

    // Every git command goes through the same runner, so one stands for all.
    EXPECT_TRUE(DevTools::worktrees(tree / "code/stuck").empty());
}

}  // namespace korvane::test
