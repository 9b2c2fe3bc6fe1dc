#pragma once

// What the developer tests share: waiting for the model on the event loop, git with
// back-dated activity, and a made-up home with projects, repositories and a fake docker.

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/background.h"
#include "support/patience.h"
#include "support/process.h"
#include "support/scoped_environment.h"
#include "support/temp_tree.h"
#include "ui/run_until.h"

namespace korvane::test {

inline constexpr std::int64_t oldTime = 1'600'000'000;  // September 2020

// Runs the event loop until `finished` holds (or the time is up).
// Starts an operation that takes a `done` continuation and waits for it.
template <class Operation>
::testing::AssertionResult await(Operation operation, int milliseconds = patience) {
    bool finished = false;
    operation([&finished] { finished = true; });
    if (runUntil([&finished] { return finished; }, milliseconds)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the operation did not finish";
}

// Until the model's work on the pool has run and what it handed back has been applied.
inline void settle() {
    EXPECT_TRUE(settleBackground()) << "the model's background work never ended";
}

// git for the test's own set-up, every date it records set to `when`.
inline void git(const std::vector<std::string>& arguments, std::int64_t when = oldTime) {
    std::vector<std::string> argv = {"git"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const std::string date = "@" + std::to_string(when) + " +0000";
    const auto result =
        run(argv, {"GIT_AUTHOR_NAME=Test", "GIT_AUTHOR_EMAIL=test@example.com", "GIT_COMMITTER_NAME=Test",
                   "GIT_COMMITTER_EMAIL=test@example.com", "GIT_AUTHOR_DATE=" + date, "GIT_COMMITTER_DATE=" + date,
                   "GIT_CONFIG_GLOBAL=/dev/null", "GIT_CONFIG_NOSYSTEM=1"});
    ASSERT_EQ(result.status, 0) << result.output;
}

// A home folder whose login shell finds a fake docker first. The fake logs its
// arguments (one per line, "--" after each run), prints $FAKE_DOCKER_OUTPUT's file for
// "images" and exits with $FAKE_DOCKER_STATUS.
struct DeveloperHome {
    TempTree tree;
    ScopedEnvironment environment;
    std::string home = tree.mkdir("home");
    std::string dockerLog = tree / "docker.log";
    std::string dockerOutput = tree.write("docker-images.txt", "");

    DeveloperHome() {
        tree.write("bin/docker",
                   "#!/bin/sh\n"
                   "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$FAKE_DOCKER_LOG\"; done\n"
                   "echo -- >> \"$FAKE_DOCKER_LOG\"\n"
                   "if [ \"$1\" = images ]; then cat \"$FAKE_DOCKER_OUTPUT\"; else echo \"$FAKE_DOCKER_SAY\"; fi\n"
                   "exit \"$FAKE_DOCKER_STATUS\"\n");
        tree.chmod("bin/docker", 0755);
        const std::string profile = "PATH=" + shellQuote(tree / "bin") + ":\"$PATH\"\nexport PATH\n";
        tree.write("home/.profile", profile);
        tree.write("home/.zprofile", profile);
        environment.useHome(home);
        environment.set("FAKE_DOCKER_LOG", dockerLog);
        environment.set("FAKE_DOCKER_OUTPUT", dockerOutput);
        environment.set("FAKE_DOCKER_SAY", "");
        dockerStatus(0);
    }

    void dockerStatus(int status) { environment.set("FAKE_DOCKER_STATUS", std::to_string(status)); }
    void dockerSays(const std::string& text) { environment.set("FAKE_DOCKER_SAY", text); }
    void dockerImages(const std::string& lines) { tree.write("docker-images.txt", lines); }

    std::string path(const std::string& relative) const { return tree / ("home/" + relative); }

    // A project below the home with its marker file and its entries dated `when`, and
    // build folders holding `bytes` bytes of data each.
    void project(const std::string& relative, const std::string& marker, const std::vector<std::string>& buildFolders,
                 std::int64_t when, std::int64_t bytes = 40'000) {
        const std::string base = "home/" + relative;
        tree.write(base + "/" + marker, "{}\n");
        tree.write(base + "/src/main.txt", "code\n");
        for (const auto& folder : buildFolders) tree.writeSize(base + "/" + folder + "/data.bin", bytes);
        tree.touch(base + "/" + marker, when);
        tree.touch(base + "/src/main.txt", when);
        tree.touch(base + "/src", when);
        for (const auto& folder : buildFolders) tree.touch(base + "/" + folder, when);
    }

    // A repository with its first commit, dated `when`.
    std::string repository(const std::string& relative, std::int64_t when = oldTime) {
        const std::string repo = tree / ("home/" + relative);
        tree.write("home/" + relative + "/README", "hello\n");
        git({"init", "-q", "-b", "main", repo}, when);
        git({"-C", repo, "add", "."}, when);
        git({"-C", repo, "commit", "-q", "-m", "first"}, when);
        return repo;
    }

    // A worktree of `repo` at `relative` (below the home) on a new branch, dated `when`.
    std::string worktree(const std::string& repo, const std::string& relative, const std::string& branch,
                         std::int64_t when = oldTime) {
        const std::string path = tree / ("home/" + relative);
        git({"-C", repo, "worktree", "add", "-q", "-b", branch, path}, when);
        return path;
    }
};

}  // namespace korvane::test
