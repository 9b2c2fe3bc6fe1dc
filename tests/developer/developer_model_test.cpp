// The developer model over real temporary homes: real projects with build folders of
// different ages, real git repositories with worktrees of every kind, a fake docker on
// the login shell's path, and the real explorer model's Cleanup List.

#include "developer/developer_model.h"

#include <QSignalSpy>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "app/settings.h"
#include "cleanup/byte_format.h"
#include "developer_test_support.h"
#include "explorer/explorer_model.h"
#include "index/size_scanner.h"

namespace korvane {
namespace {

using test::DeveloperHome;
using test::git;
using test::oldTime;

const std::string dockerListing =
    R"({"CreatedSince":"3 weeks ago","ID":"a1b2c3d4e5f6","Repository":"node","Size":"1.1GB","Tag":"20"})"
    "\n"
    R"({"CreatedSince":"2 months ago","ID":"0badc0ffee001234","Repository":"<none>","Size":"734MB","Tag":"<none>"})"
    "\n"
    R"({"CreatedSince":"1 day ago","ID":"feedfacecafe","Repository":"it's","Size":"12MB","Tag":"v'1"})"
    "\n";

// The build folders' paths, sorted (the scan keeps the walk's order, which the disk decides).
std::vector<std::string> folders(const IdleProject& project) {
    std::vector<std::string> names;
    for (const auto& folder : project.buildFolders) names.push_back(folder.url);
    std::sort(names.begin(), names.end());
    return names;
}

class DeveloperModelTest : public ::testing::Test {
protected:
    void TearDown() override {
        explorer.reset();
        test::settle();
    }

    DeveloperModel& model() {
        if (!developer) developer = std::make_unique<DeveloperModel>(h.home);
        return *developer;
    }

    void load(DeveloperModel& m) {
        ASSERT_TRUE(test::await([&](auto done) { m.load(done); }));
    }

    ExplorerModel& makeExplorer() {
        settings = std::make_unique<Settings>(QString::fromStdString(h.tree / "Korvane.conf"));
        settings->setValue(QStringLiteral("backgroundUpdateInterval"), 0);
        ExplorerModel::Environment env;
        env.home = h.home;
        env.dataFolder = h.tree / "data";
        env.settings = settings.get();
        explorer = std::make_unique<ExplorerModel>(env);
        return *explorer;
    }

    DeveloperHome h;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<ExplorerModel> explorer;
    std::unique_ptr<DeveloperModel> developer;
};

// A projects tree: idle and recent web and Rust projects, a "build" folder and a
// "target" without Cargo.toml that are nobody's build output, and empty dependencies.
void makeProjects(DeveloperHome& h) {
    h.project("Projects/old-web", "package.json", {"node_modules", ".next", "build"}, oldTime, 60'000);
    h.project("Projects/recent-web", "package.json", {"node_modules"}, Date::now().unixSeconds() - 3600);
    h.project("code/old-rust", "Cargo.toml", {"target"}, oldTime, 200'000);
    h.project("code/stray-target", "Makefile", {"target"}, oldTime);
    h.project("code/nested/deep/web", "package.json", {"node_modules"}, oldTime, 20'000);
}

TEST_F(DeveloperModelTest, ScanFindsIdleProjectsLargestFirstWithTheirBuildFolders) {
    makeProjects(h);
    DeveloperModel& m = model();
    QSignalSpy results(&m, &DeveloperModel::resultsChanged);
    load(m);
    EXPECT_EQ(results.count(), 1);
    EXPECT_FALSE(m.isLoading());
    EXPECT_EQ(m.message(), std::nullopt);  // a scan never speaks

    const auto& idle = m.idleProjects();
    ASSERT_EQ(idle.size(), 3u);
    EXPECT_EQ(idle[0].folder, h.path("code/old-rust"));
    EXPECT_EQ(folders(idle[0]), std::vector<std::string>{h.path("code/old-rust/target")});
    EXPECT_EQ(idle[1].folder, h.path("Projects/old-web"));
    // "build" is nobody's marker folder: only node_modules and .next are build output here.
    EXPECT_EQ(folders(idle[1]),
              (std::vector<std::string>{h.path("Projects/old-web/.next"), h.path("Projects/old-web/node_modules")}));
    EXPECT_EQ(idle[2].folder, h.path("code/nested/deep/web"));
    EXPECT_EQ(idle[1].lastTouched, Date::fromUnix(oldTime));
    for (const auto& project : idle) {
        for (const auto& folder : project.buildFolders) {
            EXPECT_TRUE(folder.isFolder);
            EXPECT_EQ(folder.bytes, SizeScanner::size(folder.url)) << folder.url;  // no index: walked
        }
        EXPECT_GT(project.bytes(), 0);
    }
    EXPECT_GE(idle[0].bytes(), idle[1].bytes());
    EXPECT_GE(idle[1].bytes(), idle[2].bytes());

    // Age 0: everything touched before the scan is idle, the recent project too.
    m.setIdleDays(0);
    load(m);
    EXPECT_EQ(m.idleProjects().size(), 4u);
    m.setIdleDays(365 * 20);
    load(m);
    EXPECT_TRUE(m.idleProjects().empty());
}

TEST(DeveloperScanGrouping, IdleRulesAndOrder) {
    const Date cutoff = Date::fromUnix(1'000'000);
    const std::vector<ProjectArtifact> artifacts = {
        {"/p/a/node_modules", "node_modules", Date::fromUnix(10)},
        {"/p/b/target", "target", std::nullopt},                   // no date: always idle
        {"/p/a/.next", "next", Date::fromUnix(5'000'000)},         // the group's first date decides
        {"/p/c/node_modules", "node_modules", cutoff},             // exactly at the cutoff: not idle
        {"/p/d/node_modules", "node_modules", Date::fromUnix(1)},  // nothing in it: left out
        {"/p/e/node_modules", "node_modules", Date::fromUnix(1)},
    };
    const std::map<std::string, std::int64_t> sizes = {{"/p/a/node_modules", 10}, {"/p/a/.next", 5},
                                                       {"/p/b/target", 30},       {"/p/c/node_modules", 99},
                                                       {"/p/d/node_modules", 0},  {"/p/e/node_modules", 15}};
    const auto idle =
        DeveloperScan::idleProjects(artifacts, cutoff, [&](const std::string& path) { return sizes.at(path); });
    ASSERT_EQ(idle.size(), 3u);
    EXPECT_EQ(idle[0], (IdleProject{"/p/b", std::nullopt, {{"/p/b/target", 30, true}}}));
    // Equal totals may come in either order.
    std::set<std::string> rest = {idle[1].folder, idle[2].folder};
    EXPECT_EQ(rest, (std::set<std::string>{"/p/a", "/p/e"}));
    const IdleProject& a = idle[1].folder == "/p/a" ? idle[1] : idle[2];
    EXPECT_EQ(a.bytes(), 15);
    EXPECT_EQ(a.lastTouched, Date::fromUnix(10));
}

TEST_F(DeveloperModelTest, SizesComeFromTheExplorersIndexWhenItKnowsThePath) {
    makeProjects(h);
    ExplorerModel& e = makeExplorer();
    ASSERT_TRUE(test::await([&](auto done) { e.buildIndex(done); }));
    ASSERT_NE(e.index(), nullptr);
    DeveloperModel& m = e.developer();
    EXPECT_EQ(&e.developer(), &m);  // made once
    EXPECT_EQ(m.explorer(), &e);
    EXPECT_EQ(m.home(), h.home);

    // Grown after the index was made: the index's figure stands, the disk is not walked.
    const std::string target = h.path("code/old-rust/target");
    const std::int64_t indexed = *e.index()->knownSize(target);
    h.tree.writeSize("home/code/old-rust/target/more.bin", 500'000);
    load(m);
    ASSERT_FALSE(m.idleProjects().empty());
    EXPECT_EQ(m.idleProjects()[0].buildFolders[0].url, target);
    EXPECT_EQ(m.idleProjects()[0].buildFolders[0].bytes, indexed);
    EXPECT_LT(indexed, SizeScanner::size(target));
}

TEST_F(DeveloperModelTest, BuildFoldersGoOntoTheCleanupList) {
    makeProjects(h);
    ExplorerModel& e = makeExplorer();
    DeveloperModel& m = e.developer();
    load(m);
    ASSERT_EQ(m.idleProjects().size(), 3u);
    const IdleProject rust = m.idleProjects()[0];
    const IdleProject web = m.idleProjects()[1];

    m.cleanIdleProjects({web});
    EXPECT_EQ(m.message(), QStringLiteral("Added old-web's build folders to the Cleanup List."));
    ASSERT_EQ(e.queue().items.size(), 2u);
    EXPECT_EQ(e.queue().items[0].url, web.buildFolders[0].url);
    EXPECT_EQ(e.queue().items[0].bytes, web.buildFolders[0].bytes);
    EXPECT_EQ(e.queue().items[0].source, "Developer");
    EXPECT_TRUE(test::exists(web.buildFolders[0].url));  // nothing is removed yet

    // Two projects, only the second one's folders accepted: still the several-projects sentence.
    m.cleanIdleProjects({web, rust});
    EXPECT_EQ(m.message(), QStringLiteral("Added the build folders of 2 projects to the Cleanup List."));
    EXPECT_EQ(e.queue().items.size(), 3u);

    // Everything refused: the explorer's refusal is the message.
    m.cleanIdleProjects({rust});
    EXPECT_EQ(m.message(), QStringLiteral("target is already on the cleanup list."));

    e.setMessage(std::nullopt);
    m.cleanIdleProjects({});
    EXPECT_EQ(m.message(), QStringLiteral("Nothing could be added to the Cleanup List."));

    DeveloperModel alone(h.home);
    alone.cleanIdleProjects({web});
    EXPECT_EQ(alone.message(), QStringLiteral("Nothing could be added to the Cleanup List."));
}

// A repository with extra worktrees of every kind, and a second repository that has a
// worktree of the same folder name.
struct Repositories {
    std::string repo;
    std::string other;
    std::string oldClean, oldDirty, recent, locked, gone, recentDirty, twin;

    explicit Repositories(DeveloperHome& h) {
        repo = h.repository("code/app");
        oldClean = h.worktree(repo, "code/app-worktrees/old-clean", "feature/x");
        oldDirty = h.worktree(repo, "code/app-worktrees/old-dirty", "dirty");
        h.tree.write("home/code/app-worktrees/old-dirty/README", "changed\n");
        recent = h.worktree(repo, "code/app-worktrees/recent", "recent", Date::now().unixSeconds() - 60);
        recentDirty =
            h.worktree(repo, "code/app-worktrees/recent-dirty", "recent-dirty", Date::now().unixSeconds() - 60);
        h.tree.write("home/code/app-worktrees/recent-dirty/README", "changed\n");
        locked = h.worktree(repo, "code/app-worktrees/locked", "locked");
        git({"-C", repo, "worktree", "lock", locked});
        gone = h.worktree(repo, "code/app-worktrees/gone", "gone");
        test::removeTree(gone);
        h.tree.writeSize("home/code/app-worktrees/old-clean/big.bin", 300'000);
        git({"-C", oldClean, "add", "big.bin"});
        git({"-C", oldClean, "commit", "-q", "-m", "big"});

        other = h.repository("Projects/other");
        twin = h.worktree(other, "Projects/other-worktrees/old-clean", "twin");
        h.repository("Projects/lonely");  // only its main checkout
    }
};

TEST_F(DeveloperModelTest, ScanListsRepositoriesWithExtraWorktreesAndTheirDetails) {
    Repositories r(h);
    DeveloperModel& m = model();
    load(m);

    ASSERT_EQ(m.repositories().size(), 2u);
    const auto& app = *std::find_if(m.repositories().begin(), m.repositories().end(),
                                    [&](const auto& entry) { return entry.repository == r.repo; });
    EXPECT_EQ(app.worktrees.size(), 7u);
    EXPECT_TRUE(app.worktrees[0].isMain);
    for (const auto& entry : m.repositories()) EXPECT_NE(entry.repository, h.path("Projects/lonely"));

    // Sizes for every extra worktree, the missing one included; none for main checkouts.
    for (const std::string& path : {r.oldClean, r.oldDirty, r.recent, r.locked, r.gone, r.recentDirty, r.twin}) {
        EXPECT_TRUE(m.worktreeSizes().contains(path)) << path;
    }
    EXPECT_EQ(m.worktreeSizes().size(), 7u);
    EXPECT_EQ(m.worktreeSizes().at(r.oldClean), SizeScanner::size(r.oldClean));
    EXPECT_EQ(m.worktreeSizes().at(r.gone), 0);

    // Activity for present extra worktrees; the missing one has none.
    EXPECT_EQ(m.worktreeActivity().size(), 6u);
    EXPECT_FALSE(m.worktreeActivity().contains(r.gone));
    EXPECT_EQ(m.worktreeActivity().at(r.oldDirty), Date::fromUnix(oldTime));

    // git status ran only for the old ones: the recent dirty worktree is not marked.
    EXPECT_EQ(m.worktreesWithChanges(), std::set<std::string>{r.oldDirty});

    auto stale = m.staleWorktrees();
    std::sort(stale.begin(), stale.end());
    std::vector<WorktreeTarget> expected = {{r.twin, r.other}, {r.locked, r.repo}, {r.oldClean, r.repo}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(stale, expected);

    // The list follows the age setting at once, without a scan.
    m.setWorktreeDays(20000);
    EXPECT_TRUE(m.staleWorktrees().empty());
}

TEST_F(DeveloperModelTest, AFolderARecordMerelyNamesIsNotMeasuredAsAWorktree) {
    const std::string repo = h.repository("code/app");
    const std::string real = h.worktree(repo, "code/app-worktrees/real", "real");
    const std::string named = h.worktree(repo, "code/app-worktrees/named", "named");
    h.tree.writeSize("home/code/app-worktrees/real/big.bin", 200'000);
    // The record of "named" now points into a folder of the user's that is no worktree.
    h.tree.writeSize("home/Documents/private/big.bin", 300'000);
    h.tree.write("home/code/app/.git/worktrees/named/gitdir", h.path("Documents/private") + "/.git\n");
    DeveloperModel& m = model();
    load(m);

    EXPECT_EQ(m.worktreeSizes().at(real), SizeScanner::size(real));
    EXPECT_GT(m.worktreeSizes().at(real), 0);
    ASSERT_TRUE(m.worktreeSizes().contains(h.path("Documents/private")));
    EXPECT_EQ(m.worktreeSizes().at(h.path("Documents/private")), 0);
    EXPECT_FALSE(m.worktreeSizes().contains(named));
}

TEST_F(DeveloperModelTest, RemovingWorktreesNeverForcesAndKeepsWhatChangedSinceTheScan) {
    Repositories r(h);
    DeveloperModel& m = model();
    load(m);
    const std::int64_t appSize = m.worktreeSizes().at(r.oldClean);

    // The twin in the other repository gets work after the scan: it must be kept, and its
    // bytes must not count, although its folder has the same name as the removed one.
    h.tree.write("home/Projects/other-worktrees/old-clean/notes.txt", "unsaved\n");
    ASSERT_TRUE(test::await([&](auto done) {
        m.removeWorktrees({{r.oldClean, r.repo}, {r.twin, r.other}, {r.locked, r.repo}}, done);
    }));
    EXPECT_EQ(m.message(), QStringLiteral("Removed 1 worktree, freeing ") +
                               QString::fromStdString(ByteFormat::longText(appSize)) +
                               QStringLiteral(". Their branches are kept. Git kept old-clean, locked because it has "
                                              "changes."));
    EXPECT_FALSE(test::exists(r.oldClean));
    EXPECT_EQ(test::readFile(r.twin + "/notes.txt"), "unsaved\n");
    EXPECT_TRUE(test::exists(r.locked));
    // The branch stays; the rescan has run.
    EXPECT_EQ(test::run({"git", "-C", r.repo, "branch", "--list", "feature/x"}).output, "  feature/x\n");
    EXPECT_FALSE(m.worktreeSizes().contains(r.oldClean));

    // Nothing removed: plural, zero bytes.
    ASSERT_TRUE(test::await([&](auto done) { m.removeWorktrees({{r.twin, r.other}}, done); }));
    EXPECT_EQ(m.message(), QStringLiteral("Removed 0 worktrees, freeing 0 bytes. Their branches are kept. Git kept "
                                          "old-clean because it has changes."));
}

TEST_F(DeveloperModelTest, SingleRemovalAndPruning) {
    Repositories r(h);
    DeveloperModel& m = model();
    load(m);
    const auto worktreeAt = [&](const std::string& path) {
        for (const auto& entry : m.repositories()) {
            for (const auto& worktree : entry.worktrees) {
                if (worktree.path == path) return worktree;
            }
        }
        return Worktree{};
    };

    ASSERT_TRUE(test::await([&](auto done) { m.removeWorktree(worktreeAt(r.recent), r.repo, done); }));
    EXPECT_EQ(m.message(), QStringLiteral("Removed the worktree at ~/code/app-worktrees/recent."));
    EXPECT_FALSE(test::exists(r.recent));

    // Refusals come back as git's own words, trimmed; the folder stays.
    for (const std::string& path : {r.locked, r.oldDirty}) {
        ASSERT_TRUE(test::await([&](auto done) { m.removeWorktree(worktreeAt(path), r.repo, done); }));
        ASSERT_TRUE(m.message());
        EXPECT_FALSE(m.message()->isEmpty());
        EXPECT_FALSE(m.message()->startsWith(QStringLiteral("Removed"))) << m.message()->toStdString();
        EXPECT_EQ(*m.message(), m.message()->trimmed());
        EXPECT_TRUE(test::exists(path));
    }

    EXPECT_TRUE(m.worktreeSizes().contains(r.gone));
    ASSERT_TRUE(test::await([&](auto done) { m.pruneWorktrees(r.repo, done); }));
    EXPECT_EQ(m.message(), QStringLiteral("Cleared records of worktrees that no longer exist."));
    EXPECT_FALSE(m.worktreeSizes().contains(r.gone));

    ASSERT_TRUE(test::await([&](auto done) { m.pruneWorktrees(h.path("code/nothing"), done); }));
    EXPECT_TRUE(m.message()->contains(QStringLiteral("nothing"))) << m.message()->toStdString();
}

TEST_F(DeveloperModelTest, DockerImagesAreListedAndRemovedThroughTheTool) {
    h.dockerImages(dockerListing);
    DeveloperModel& m = model();
    load(m);
    ASSERT_TRUE(m.dockerImages());
    ASSERT_EQ(m.dockerImages()->size(), 3u);
    EXPECT_EQ((*m.dockerImages())[0].repository, "node");
    EXPECT_TRUE((*m.dockerImages())[1].isDangling());

    struct Case {
        DockerImage image;
        std::string argument;
        QString message;
    };
    const std::vector<Case> cases = {
        {(*m.dockerImages())[0], "node:20", QStringLiteral("Removed node:20.")},
        {(*m.dockerImages())[1], "0badc0ffee001234", QStringLiteral("Removed 0badc0ffee001234.")},
        // A quote is no part of Docker's names: such a name never reaches docker.
        {(*m.dockerImages())[2], "", QStringLiteral("\"it's:v'1\" is not an image name Docker knows.")},
    };
    for (const auto& c : cases) {
        test::removeTree(h.dockerLog);
        ASSERT_TRUE(test::await([&](auto done) { m.removeImage(c.image, done); }));
        EXPECT_EQ(m.message(), c.message);
        // The removal, then the rescan's listing.
        const std::string removal = c.argument.empty() ? "" : "rmi\n--\n" + c.argument + "\n--\n";
        EXPECT_EQ(test::readFile(h.dockerLog), removal + "images\n--format\n{{json .}}\n--\n");
    }

    test::removeTree(h.dockerLog);
    ASSERT_TRUE(test::await([&](auto done) { m.pruneDanglingImages(done); }));
    EXPECT_EQ(m.message(), QStringLiteral("Removed untagged images."));
    EXPECT_TRUE(test::readFile(h.dockerLog).starts_with("image\nprune\n-f\n--\n"));

    // Refusals: one image's is trimmed, the prune's comes as it came.
    h.dockerStatus(1);
    h.dockerSays("  Error: conflict  ");
    ASSERT_TRUE(test::await([&](auto done) { m.removeImage(cases[0].image, done); }));
    EXPECT_EQ(m.message(), QStringLiteral("Error: conflict"));
    ASSERT_TRUE(test::await([&](auto done) { m.pruneDanglingImages(done); }));
    EXPECT_EQ(m.message(), QStringLiteral("  Error: conflict  \n"));
    // That rescan found docker failing: no list.
    EXPECT_EQ(m.dockerImages(), std::nullopt);
}

TEST_F(DeveloperModelTest, WithoutXcodeThereIsNoSimulatorListAndDeletingSaysWhy) {
    DeveloperModel& m = model();
    load(m);
    EXPECT_EQ(m.simulators(), std::nullopt);
    EXPECT_TRUE(m.simulatorSizes().empty());
    ASSERT_TRUE(test::await([&](auto done) { m.deleteUnavailableSimulators(done); }));
    ASSERT_TRUE(m.message());
    EXPECT_FALSE(m.message()->isEmpty());
    EXPECT_NE(m.message(), QStringLiteral("Removed simulators whose iOS version is no longer installed."));
}

TEST_F(DeveloperModelTest, LoadsWhileScanningAskForExactlyOneMorePass) {
    std::atomic<int> scans{0};
    std::atomic<bool> release{false};
    DeveloperTools tools;
    tools.scan = [&](const DeveloperScan::Input& input) {
        ++scans;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        DeveloperScan::Result result;
        result.idleProjects.push_back({input.home + "/p" + std::to_string(input.idleDays), std::nullopt, {}});
        return result;
    };
    DeveloperModel m(h.home, tools);
    QSignalSpy loading(&m, &DeveloperModel::isLoadingChanged);
    bool firstDone = false;
    m.load([&] { firstDone = true; });
    EXPECT_TRUE(m.isLoading());
    int quick = 0;
    m.setIdleDays(7);  // the next pass reads the settings anew
    m.load([&] { ++quick; });
    m.load([&] { ++quick; });
    EXPECT_EQ(quick, 2);  // both returned at once
    EXPECT_TRUE(m.reloadWanted());
    release = true;
    ASSERT_TRUE(runUntil([&] { return firstDone; }));
    EXPECT_EQ(scans, 2);
    EXPECT_FALSE(m.isLoading());
    EXPECT_FALSE(m.reloadWanted());
    EXPECT_EQ(loading.count(), 4);  // on, off, on, off
    EXPECT_EQ(m.idleProjects()[0].folder, h.home + "/p7");
}

}  // namespace
}  // namespace korvane
