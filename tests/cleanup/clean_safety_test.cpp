// Cleaning tried as a hostile or unlucky machine would try it, on a real temporary home
// with a folder outside it: links swapped in while a clean runs, links in the middle of
// a cache's path, mounts inside a cache, a Trash that is a link, trees deeper than the
// open-file limit, two cleans at once and tools that never answer. Every test compares
// `find` listings of the whole home and of the outside folder before and after: only
// the chosen place's contents may be gone.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cleanup/catalog.h"
#include "cleanup/cleaner.h"
#include "cleanup/trash.h"
#include "index/size_scanner.h"
#include "support/find_listing.h"
#include "support/patience.h"
#include "support/process.h"
#include "support/scoped_environment.h"
#include "support/temp_tree.h"
#include "support/trash_home.h"

namespace korvane {
namespace {

using test::findListing;

class CleanSafety : public ::testing::Test {
protected:
    void SetUp() override {
        home = tree.mkdir("home");
        outside = tree.mkdir("outside");
        environment.useHome(home);
        environment.set("XDG_DATA_HOME", home + "/.local/share");
        environment.set("XDG_RUNTIME_DIR", tree.mkdir("runtime"));
        // No tool of this machine may run on the temporary home.
        environment.set("PATH", "/usr/bin:/bin");
        for (const char* profile : {"home/.profile", "home/.bash_profile", "home/.zprofile"}) {
            tree.write(profile, "PATH=/usr/bin:/bin; export PATH\n");
        }
        tree.writeSize("home/Documents/thesis.odt", 20'000);
        tree.writeSize("outside/keep/data.bin", 10'000);
    }

    CleanCategory row(const std::string& id) {
        for (const auto& category : Catalog::categories(home, false, {}, {}, {}, {})) {
            if (category.id == id) return category;
        }
        ADD_FAILURE() << "no row " << id;
        return {};
    }

    // A small cache tree: folders within folders and files.
    void fillCache(const std::string& relative) {
        for (int folder = 0; folder < 3; ++folder) {
            for (int file = 0; file < 3; ++file) {
                tree.writeSize(relative + "/org" + std::to_string(folder) + "/lib/f" + std::to_string(file), 4'000);
            }
        }
    }

    test::TempTree tree;
    test::ScopedEnvironment environment;
    std::string home, outside;
};

TEST_F(CleanSafety, ALinkSwappedInWhileCleaningIsNeverFollowed) {
    fillCache("home/.m2/repository");
    fillCache("outside/m2/repository");
    tree.symlink(outside + "/m2", "home/.m2-swap");
    const CleanCategory maven = row("maven");
    ASSERT_EQ(maven.paths, std::vector<std::string>{home + "/.m2/repository"});
    const auto outsideBefore = findListing(outside);
    const auto homeBefore = test::withoutPlace(findListing(home), home + "/.m2");

    // Swaps ~/.m2 with a link to a folder outside the home, over and over.
    std::atomic<bool> stop{false}, paused{false}, resting{false};
    const std::string real = home + "/.m2", link = home + "/.m2-swap";
    std::thread swapper([&] {
        while (!stop) {
            if (paused) {
                resting = true;
                std::this_thread::yield();
                continue;
            }
            resting = false;
            ::renameat2(AT_FDCWD, real.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
        }
    });
    auto pause = [&] {
        // A rest seen before the request may be an earlier one, with a swap still to come
        // from a look at `paused` taken before it was set: only a rest after it counts.
        resting = false;
        paused = true;
        while (!resting) std::this_thread::yield();
        struct stat info;
        if (::lstat(real.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            ::renameat2(AT_FDCWD, real.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
        }
    };
    int refused = 0;
    for (int round = 0; round < 200; ++round) {
        pause();
        fillCache("home/.m2/repository");
        paused = false;
        CleanResult result = Cleaner(PathGuard(home, maven.paths)).clean(maven, CleanMode::deleteNow);
        for (const auto& error : result.errors) {
            // Depending on the moment: the guard sees the link's target outside the home
            // (or, resolving it mid-swap, a place it was not built for), or the remover
            // meets the link on its way down.
            const bool expected = error.starts_with("Refused, symbolic link: ") ||
                                  error.starts_with("Refused, outside your home folder: ") ||
                                  error.starts_with("Refused, not a known cache: ");
            EXPECT_TRUE(expected) << error;
            ++refused;
        }
    }
    stop = true;
    swapper.join();
    struct stat info;
    if (::lstat(real.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        ::renameat2(AT_FDCWD, real.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
    }
    EXPECT_EQ(findListing(outside), outsideBefore);
    EXPECT_EQ(test::withoutPlace(findListing(home), home + "/.m2"), homeBefore);
    std::cout << "rounds refused: " << refused << " of 200\n";
}

TEST_F(CleanSafety, ALinkInTheMiddleOfACachePathIsRefused) {
    struct Case {
        std::string id;
        std::string link;  // made a link to a folder under Documents
        std::string rest;  // created below the link's target, so the row's places exist
    };
    const Case cases[] = {
        {"cargo", ".cargo/registry", "src/crate/lib.rs"},
        {"cargo", ".cargo", "registry/cache/crate.crate"},
        {"uv", ".cache", "uv/wheels/w.whl"},
        {"appcaches", ".config/Code", "Cache/data_0"},
        {"appcaches", ".config", "Code/Cache/data_0"},
        {"maven", ".m2", "repository/org/lib.jar"},
        {"gradle", ".gradle/wrapper", "dists/gradle.zip"},
        {"gomod", "go/pkg", "mod/cache/x.zip"},
        {"npm", ".npm", "_cacache/index/x"},
        {"pip", ".cache", "pip/http/x"},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id + " through " + c.link);
        const std::string target = "home/Documents/linked" + std::to_string(++number);
        tree.writeSize(target + "/" + c.rest, 5'000);
        tree.mkdir("home/" + c.link.substr(0, c.link.rfind('/') == std::string::npos ? 0 : c.link.rfind('/')));
        tree.symlink(tree / target, "home/" + c.link);
        const CleanCategory category = row(c.id);
        ASSERT_FALSE(category.paths.empty());
        const auto homeBefore = findListing(home);
        const auto outsideBefore = findListing(outside);
        for (CleanMode mode : {CleanMode::deleteNow, CleanMode::moveToTrash}) {
            // `only` keeps any tool command out of it: this is about removing places.
            CleanResult result = Cleaner(PathGuard(home, category.paths)).clean(category, mode, category.paths);
            std::vector<std::string> expected;
            for (const auto& path : category.paths) expected.push_back("Refused, symbolic link: " + path);
            EXPECT_EQ(result.errors, expected);
            EXPECT_TRUE(result.trashed.empty());
            EXPECT_EQ(findListing(home), homeBefore);
            EXPECT_EQ(findListing(outside), outsideBefore);
        }
        test::removeTree(home + "/" + c.link.substr(0, c.link.find('/')));
    }
}

TEST_F(CleanSafety, EmptyingNeverCrossesIntoAnotherFileSystem) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    struct Case {
        std::string label;
        std::vector<std::string> mount;  // the mount command's options before source and target
    };
    const Case cases[] = {{"bind mount of the same file system", {"--bind"}}, {"another file system", {"-t", "tmpfs"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fillCache("home/.m2/repository");
        tree.writeSize("outside/share/shared.bin", 7'000);
        const std::string mountPoint = tree.mkdir("home/.m2/repository/share");
        std::vector<std::string> command = {"mount"};
        command.insert(command.end(), c.mount.begin(), c.mount.end());
        command.push_back(c.mount.front() == "--bind" ? outside + "/share" : "none");
        command.push_back(mountPoint);
        if (test::run(command).status != 0) GTEST_SKIP() << "cannot mount here";
        if (c.mount.front() != "--bind") tree.writeSize("home/.m2/repository/share/on-tmpfs.bin", 3'000);
        const auto mountedBefore = findListing(mountPoint);
        const auto outsideBefore = findListing(outside);
        const auto homeBefore = findListing(home);

        const CleanCategory maven = row("maven");
        CleanResult result = Cleaner(PathGuard(home, maven.paths)).clean(maven, CleanMode::deleteNow);
        EXPECT_EQ(result.errors,
                  std::vector<std::string>{"Couldn't remove " + mountPoint + ": another file system is mounted there"});
        EXPECT_EQ(findListing(mountPoint), mountedBefore);
        EXPECT_EQ(findListing(outside), outsideBefore);
        auto expected = test::withoutContentsOf(homeBefore, home + "/.m2/repository");
        expected.insert(mountedBefore.begin(), mountedBefore.end());
        EXPECT_EQ(findListing(home), expected);
        ::umount2(mountPoint.c_str(), MNT_DETACH);
        test::removeTree(home + "/.m2");
    }
}

TEST_F(CleanSafety, ATrashThatIsALinkIsNeitherEmptiedNorMeasuredNorFilled) {
    const std::string trash = home + "/.local/share/Trash";
    struct Case {
        std::string label;
        std::string link;     // relative to the home
        std::string target;   // relative to the home, holding what emptying would delete
        std::string refused;  // the place the refusal names
    };
    const Case cases[] = {
        {"the Trash folder", ".local/share/Trash", "Documents", trash},
        {"its files folder", ".local/share/Trash/files", "Documents/files", trash + "/files"},
        {"its info folder", ".local/share/Trash/info", "Documents/info", trash + "/info"},
        {"a folder above it", ".local/share", "Documents/share", trash},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        test::removeTree(home + "/.local");
        tree.mkdir("home/.local/share/Trash/files");
        tree.mkdir("home/.local/share/Trash/info");
        tree.writeSize("home/" + c.target + "/files/thesis.odt", 8'000);
        tree.writeSize("home/" + c.target + "/Trash/files/draft.odt", 8'000);
        tree.write("home/" + c.target + "/info/thesis.odt.trashinfo", "[Trash Info]\n");
        test::removeTree(home + "/" + c.link);
        tree.symlink(home + "/" + c.target, "home/" + c.link);
        const std::string item = tree.writeSize("home/Pictures/holiday.jpg", 3'000);
        const auto homeBefore = findListing(home);
        const auto outsideBefore = findListing(outside);

        EXPECT_EQ(TrashInfo::empty(home, test::homeTrashOnly), "Refused, symbolic link: " + c.refused);
        EXPECT_EQ(TrashInfo::refusal(home), "Refused, symbolic link: " + c.refused);
        EXPECT_EQ(TrashInfo::size(home, test::homeTrashOnly), std::nullopt);
        try {
            TrashUndo::moveToTrash(item);
            ADD_FAILURE() << "moved into a linked Trash";
        } catch (const std::runtime_error& refusal) {
            EXPECT_EQ(std::string(refusal.what()), "Refused, symbolic link: " + c.refused);
        }
        EXPECT_EQ(findListing(home), homeBefore);
        EXPECT_EQ(findListing(outside), outsideBefore);
        test::removeTree(home + "/Documents");
        tree.writeSize("home/Documents/thesis.odt", 20'000);
    }
}

// Makes `levels` nested folders "d" below `root`, a file in the deepest, working from
// descriptors because the whole path is longer than a path may be.
void makeDeepTree(const std::string& root, int levels) {
    int current = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(current, 0);
    for (int level = 0; level < levels; ++level) {
        ASSERT_EQ(::mkdirat(current, "d", 0755), 0);
        int next = ::openat(current, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(current);
        ASSERT_GE(next, 0);
        current = next;
    }
    int file = ::openat(current, "leaf", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    ::close(file);
    ::close(current);
}

TEST_F(CleanSafety, TreesDeeperThanTheOpenFileLimitAreRemovedWhole) {
    tree.mkdir("home/.cache/deep");
    makeDeepTree(home + "/.cache/deep", 2'100);
    tree.mkdir("home/Downloads/tool");
    makeDeepTree(home + "/Downloads/tool", 2'100);
    const auto homeBefore = findListing(home);
    const auto outsideBefore = findListing(outside);
    ASSERT_GT(homeBefore.size(), 4'200u);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = std::min<rlim_t>(1'024, saved.rlim_max);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limited), 0);
    CleanCategory emptied{"deep", "Deep cache", "", {home + "/.cache/deep"}, std::nullopt, false, false, false};
    CleanResult emptying = Cleaner(PathGuard(home, emptied.paths)).clean(emptied, CleanMode::deleteNow);
    CleanCategory removed{"tool", "Tool", "", {home + "/Downloads/tool"}, std::nullopt, false, false, true};
    CleanResult removing = Cleaner(PathGuard(home, removed.paths)).clean(removed, CleanMode::deleteNow);
    ::setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_TRUE(emptying.errors.empty()) << emptying.errors.front();
    EXPECT_TRUE(removing.errors.empty()) << removing.errors.front();
    auto expected = test::withoutContentsOf(homeBefore, home + "/.cache/deep");
    expected = test::withoutPlace(expected, home + "/Downloads/tool");
    EXPECT_EQ(findListing(home), expected);
    EXPECT_EQ(findListing(outside), outsideBefore);
}

TEST_F(CleanSafety, TwoCleansOfOneCategoryTakeTurnsAndCountFreedBytesOnce) {
    const CleanCategory maven = [&] {
        tree.mkdir("home/.m2/repository");
        return row("maven");
    }();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (int folder = 0; folder < 40; ++folder) {
            for (int file = 0; file < 25; ++file) {
                tree.writeSize("home/.m2/repository/g" + std::to_string(folder) + "/f" + std::to_string(file), 100);
            }
        }
        const std::int64_t size = SizeScanner::size(maven.paths);
        const auto homeBefore = findListing(home);
        CleanResult first, second;
        std::thread other([&] { second = Cleaner(PathGuard(home, maven.paths)).clean(maven, CleanMode::deleteNow); });
        first = Cleaner(PathGuard(home, maven.paths)).clean(maven, CleanMode::deleteNow);
        other.join();
        EXPECT_TRUE(first.errors.empty()) << first.errors.front();
        EXPECT_TRUE(second.errors.empty()) << second.errors.front();
        EXPECT_EQ(first.freedBytes + second.freedBytes, size);
        EXPECT_EQ(findListing(home), test::withoutContentsOf(homeBefore, home + "/.m2/repository"));
    }
}

// A clean killed half way leaves what it had not reached yet, and nothing else: the
// next clean is not kept waiting by the dead one's turn and frees exactly what is left.
TEST_F(CleanSafety, ACleanKilledHalfWayLeavesAConsistentState) {
    tree.mkdir("home/.m2/repository");
    const CleanCategory maven = row("maven");
    for (int folder = 0; folder < 60; ++folder) {
        for (int file = 0; file < 50; ++file) {
            tree.writeSize("home/.m2/repository/g" + std::to_string(folder) + "/f" + std::to_string(file), 100);
        }
    }
    const auto homeBefore = findListing(home);
    const std::int64_t full = SizeScanner::size(maven.paths);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Cleaner(PathGuard(home, maven.paths)).clean(maven, CleanMode::deleteNow);
        ::_exit(0);
    }
    // Kill it once it has removed something but not everything. A loaded machine may be
    // slow to start the child, so the wait is for its first removal (or its end).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::patience);
    int status = 0;
    bool ended = false;
    while (SizeScanner::size(maven.paths) == full && std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(child, &status, WNOHANG) == child) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    const std::int64_t left = SizeScanner::size(maven.paths);
    EXPECT_LT(left, full);
    if (left == 0) GTEST_SKIP() << "the clean ended before it could be killed";

    // On its own thread, so a clean kept waiting for ever fails the test instead of
    // holding it; the thread owns what it uses and may outlive the test then.
    std::packaged_task<CleanResult()> task(
        [home = home, maven] { return Cleaner(PathGuard(home, maven.paths)).clean(maven, CleanMode::deleteNow); });
    std::future<CleanResult> again = task.get_future();
    std::thread(std::move(task)).detach();
    ASSERT_EQ(again.wait_for(std::chrono::milliseconds(test::patience)), std::future_status::ready)
        << "the second clean waits for the killed one's turn";
    const CleanResult result = again.get();
    EXPECT_TRUE(result.errors.empty()) << result.errors.front();
    EXPECT_EQ(result.freedBytes, left);
    EXPECT_EQ(findListing(home), test::withoutContentsOf(homeBefore, home + "/.m2/repository"));
}

TEST_F(CleanSafety, AToolThatNeverEndsIsStoppedWithItsGroupAndReportedAsFailed) {
    const std::string bin = tree.mkdir("bin");
    const std::string pidFile = tree / "helper.pid";
    const std::string termStamp = tree / "term";
    // It ignores the request to stop, as a hung tool may.
    tree.write("bin/hangtool", "#!/bin/sh\n" + test::notesTermIn(termStamp) + "\nsleep 300 &\necho $! > '" + pidFile +
                                   "'\nwhile :; do sleep 1; done\n");
    tree.chmod("bin/hangtool", 0755);
    tree.write("bin/docker", "#!/bin/sh\nexec sleep 300\n");
    tree.chmod("bin/docker", 0755);
    for (const char* profile : {"home/.profile", "home/.bash_profile", "home/.zprofile"}) {
        tree.write(profile, "PATH=\"" + bin + ":/usr/bin:/bin\"; export PATH\n");
    }
    tree.writeSize("home/.cache/hang/blob", 5'000);
    // The limits asked for are recorded. The tool and docker never end, so they run with
    // short ones to keep the test quick; the probe asking whether the tool is there ends
    // by itself and gets all the time a loaded machine needs. A tool stopped before it
    // had set itself up to ignore the request (it writes its helper's pid after that) was
    // stopped for a slow start, not for hanging, so it runs again with twice the time.
    std::vector<std::chrono::milliseconds> limits;
    auto shell = [&](const std::string& line, const ShellEnvironment& variables, std::chrono::milliseconds limit) {
        limits.push_back(limit);
        if (limit != Shell::toolLimit) {
            const bool probe =
                std::ranges::any_of(variables, [](const auto& variable) { return variable.first == "KORVANE_TOOL"; });
            return Shell::run(line, variables, std::chrono::milliseconds(probe ? test::patience : 600));
        }
        for (std::chrono::milliseconds shorter(600);; shorter *= 2) {
            ::unlink(pidFile.c_str());
            ::unlink(termStamp.c_str());
            ShellResult outcome = Shell::run(line, variables, shorter);
            const bool setUp = test::exists(pidFile) && test::readFile(pidFile).ends_with('\n');
            if (setUp || shorter.count() >= test::patience) return outcome;
        }
    };
    CleanCategory category{"hang", "Hang cache", "", {home + "/.cache/hang"}, "hangtool clean", false, false, false};
    const auto homeBefore = findListing(home);
    const auto started = std::chrono::steady_clock::now();
    CleanResult result = Cleaner(PathGuard(home, category.paths), {}, shell).clean(category, CleanMode::deleteNow);
    const double gone = test::secondsSinceBoot();
    // Long before the 300 s the tool and its helper would take.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    // Ended soon after it was asked, though it ignores the request: the shell that runs it
    // goes at the request, and what it started goes with it then.
    const std::optional<double> asked = test::termNotedIn(termStamp);
    ASSERT_TRUE(asked.has_value()) << "asked to stop before it was made to";
    EXPECT_LE(gone - *asked, 2.0 + 10) << "the wait after the request is the grace, not more";
    EXPECT_EQ(result.errors, std::vector<std::string>{
                                 "hangtool didn't finish within 10 minutes, so Korvane stopped it. Nothing else was "
                                 "removed."});
    EXPECT_EQ(limits, (std::vector<std::chrono::milliseconds>{Shell::probeLimit, Shell::toolLimit}));
    EXPECT_EQ(findListing(home), homeBefore);
    const pid_t helper = std::stoi(test::readFile(pidFile));
    const bool stopped = test::endsWithin(helper);
    EXPECT_TRUE(stopped) << "what the tool started is stopped with it";
    if (!stopped) ::kill(helper, SIGKILL);

    // A docker that never answers counts as no answer.
    limits.clear();
    CleanCategory docker{"docker", "Docker", "", {}, "docker system prune -a -f", true, false, false};
    EXPECT_EQ(Cleaner(PathGuard(home, {}), {}, shell).measure(docker), std::nullopt);
    EXPECT_EQ(limits, std::vector<std::chrono::milliseconds>{Shell::probeLimit});
}

}  // namespace
}  // namespace korvane
