// Leaving the tray app: a termination signal quits it the way Quit does, and once it has
// finished its writes no file write can start and be cut off half-way. What a write cut
// off all the same leaves behind is gone by the next start.

#include <QProcess>
#include <QProcessEnvironment>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/single_instance.h"
#include "index/disk_index.h"
#include "platform/data_folder.h"
#include "support/patience.h"
#include "support/scoped_environment.h"
#include "support/temp_tree.h"
#include "ui/run_until.h"

namespace korvane::test {
namespace {

// The names in a folder, sorted.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The temporary files of writes to `name` in a folder.
std::vector<std::string> temporariesOf(const std::string& folder, const std::string& name) {
    std::vector<std::string> found;
    for (const std::string& entry : namesIn(folder)) {
        if (entry.starts_with("." + name + ".")) found.push_back(entry);
    }
    return found;
}

// A tray app of its own: its home, data folder and runtime folder in `tree`, no desktop
// session, no bus.
QProcessEnvironment appEnvironment(const TempTree& tree) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        environment.remove(QString::fromLatin1(name));
    }
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", QString::fromStdString(tree / "home"));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(tree / "run"));
    environment.insert("KORVANE_DATA_DIR", QString::fromStdString(tree / "data"));
    environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString("unix:path=" + (tree / "no-bus")));
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    return environment;
}

// Runs until the app answers a second launch: it has taken the request and said so. The
// launch waits for that answer as long as the app lives, since a starting app reads
// requests only once its event loop runs; a launch that gave up after a moment would leave
// its request for the app to take later, and one every moment would keep a slow app
// opening its window again and again instead of starting.
::testing::AssertionResult answersALaunch(QProcess& app) {
    ScopedEnvironment runtime;
    runtime.set("XDG_RUNTIME_DIR", app.processEnvironment().value(QStringLiteral("XDG_RUNTIME_DIR")).toStdString());
    const bool answered = runUntil(
        [&] {
            return app.state() != QProcess::Running ||
                   SingleInstance::handOver(SingleInstance::openRequest(), patience);
        },
        patience);
    if (answered && app.state() == QProcess::Running) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << (answered ? "the app ended: " : "the app never answered: ")
                                         << app.readAll().toStdString();
}

// Starts the app and runs until it answers a second launch.
::testing::AssertionResult startsAndAnswers(QProcess& app, const QProcessEnvironment& environment) {
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(KORVANE_EXE), {});
    if (!app.waitForStarted(patience)) return ::testing::AssertionFailure() << "the app did not start";
    return answersALaunch(app);
}

// Ends the app with `signal`; says how it ended.
::testing::AssertionResult endsCleanlyOn(QProcess& app, int signal) {
    ::kill(static_cast<pid_t>(app.processId()), signal);
    if (!app.waitForFinished(patience)) return ::testing::AssertionFailure() << "the app did not end";
    if (app.exitStatus() != QProcess::NormalExit || app.exitCode() != 0) {
        return ::testing::AssertionFailure() << "exit code " << app.exitCode() << ": " << app.readAll().toStdString();
    }
    return ::testing::AssertionSuccess();
}

// The session ending, Ctrl+C, the terminal it was started from closed: each quits the app
// the way Quit does.
class QuitOnSignal : public ::testing::TestWithParam<int> {};

TEST_P(QuitOnSignal, QuitsLikeQuit) {
    TempTree tree;
    tree.mkdir("home");
    tree.mkdir("run");
    ::chmod((tree / "run").c_str(), 0700);
    QProcess app;
    ASSERT_TRUE(startsAndAnswers(app, appEnvironment(tree)));
    EXPECT_TRUE(endsCleanlyOn(app, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(QuitTest, QuitOnSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& signal) {
                             return std::string(sigabbrev_np(signal.param));
                         });

// Started with the hang-up ignored (nohup), the app goes on when its terminal closes: the
// signal is dropped as it is sent, and the app still answers; the session's end still
// quits it.
TEST(QuitTest, AHangUpIgnoredAtTheStartLeavesTheAppRunning) {
    TempTree tree;
    tree.mkdir("home");
    tree.mkdir("run");
    ::chmod((tree / "run").c_str(), 0700);
    QProcess app;
    app.setChildProcessModifier([] { ::signal(SIGHUP, SIG_IGN); });
    ASSERT_TRUE(startsAndAnswers(app, appEnvironment(tree)));
    // Answering, it has set what it does on each signal: the hang-up is ignored, not caught.
    const auto hangUpIn = [&](const std::string& mask) {
        std::ifstream status("/proc/" + std::to_string(app.processId()) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with(mask + ":")) return (std::stoull(line.substr(mask.size() + 1), nullptr, 16) & 1u) != 0;
        }
        return false;
    };
    EXPECT_TRUE(hangUpIn("SigIgn"));
    EXPECT_FALSE(hangUpIn("SigCgt"));
    ASSERT_EQ(::kill(static_cast<pid_t>(app.processId()), SIGHUP), 0);
    EXPECT_TRUE(answersALaunch(app));
    EXPECT_TRUE(endsCleanlyOn(app, SIGTERM));
}

// Whether the thread `id` of this process sleeps in a lock's wait (a futex), as a write
// held back until the process ends does.
bool waitsOnALock(pid_t id) {
    if (id == 0) return false;
    std::ifstream call("/proc/self/task/" + std::to_string(id) + "/syscall");
    long number = -1;
    return call >> number && number == SYS_futex;
}

// The quitting app waits for writes under way; one that a background task starts after
// that must not begin, or the process would end in its middle and leave its temporary file.
TEST(QuitTest, NoWriteStartsOnceTheWritesAreFinished) {
    TempTree tree;
    const std::string target = tree.write("data/index.bin", "whole");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        finishFileWrites(std::chrono::milliseconds(0));
        std::atomic<pid_t> thread = 0;
        std::atomic<bool> returned = false;
        std::thread([&] {
            thread = ::gettid();
            (void)writeFileAtomically(target, "late");
            returned = true;
        }).detach();
        // The process ends only once the late write has gone through (the fault) or waits
        // for that end, however long a busy machine kept its thread from starting.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience);
        while (!returned && !waitsOnALock(thread)) {
            if (std::chrono::steady_clock::now() >= deadline) std::_Exit(2);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the late write neither went through nor waited";
    EXPECT_EQ(readFile(target), "whole");
    for (const auto& entry : std::filesystem::directory_iterator(tree / "data")) {
        EXPECT_EQ(entry.path().filename(), "index.bin");
    }
}

// The write of a child process held still in its middle: its thread stops in a handler
// of `heldSignal`, which it never leaves, and which finds out whether the write's
// temporary file was still there, so that the rename that ends the write is yet to come.
namespace held {
constexpr int heldSignal = SIGUSR1;
char temporary[4096];
std::atomic<int> state{0};  // 0: not stopped yet; 1: stopped before the rename; 2: after it

void stop(int) {
    state = ::access(temporary, F_OK) == 0 ? 1 : 2;
    for (;;) ::pause();
}
}  // namespace held

// A quit that cannot wait for a long write still leaves nothing half-written: the
// target keeps its former content and the temporary file goes. The write is held in its
// middle for the quit, so how far a busy machine let it get makes no difference.
TEST(QuitTest, AWriteTheQuitCannotWaitForLeavesNoTemporaryFile) {
    TempTree tree;
    // Held only once bytes are in its file; a write through before it was seen so far is
    // tried again.
    enum Outcome { abandoned = 0, doneBeforeTheQuit = 3, throughBeforeItWasHeld = 4 };
    int outcome = throughBeforeItWasHeld;
    std::string folder;
    for (int attempt = 0; attempt < 10 && outcome == throughBeforeItWasHeld; ++attempt) {
        folder = tree.mkdir("data" + std::to_string(attempt));
        const std::string target = tree.write("data" + std::to_string(attempt) + "/index.bin", "whole");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(held::heldSignal, held::stop);
            std::atomic<bool> returned = false;
            std::thread writer([&] {
                (void)writeFileAtomically(target, std::string(std::size_t{64} << 20, 'x'));
                returned = true;
            });
            for (;;) {
                bool seen = false;
                for (const std::string& name : temporariesOf(folder, "index.bin")) {
                    struct stat about {};
                    const std::string path = folder + "/" + name;
                    if (::stat(path.c_str(), &about) == 0 && about.st_size > 0 &&
                        path.size() < sizeof held::temporary) {
                        std::strcpy(held::temporary, path.c_str());
                        seen = true;
                    }
                }
                if (seen) break;
                if (returned) std::_Exit(throughBeforeItWasHeld);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ::pthread_kill(writer.native_handle(), held::heldSignal);
            while (held::state == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (held::state == 2) std::_Exit(throughBeforeItWasHeld);
            // Under way, and held: the quit gives it no time at all.
            std::_Exit(finishFileWrites(std::chrono::milliseconds(0)) ? doneBeforeTheQuit : abandoned);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        outcome = WEXITSTATUS(status);
        if (outcome == throughBeforeItWasHeld) continue;
        EXPECT_EQ(readFile(target), "whole");
    }
    ASSERT_EQ(outcome, abandoned) << "3: the quit found the write done; 4: every write was through before it was seen";
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"index.bin"});
}

// A save killed half-way (power cut, SIGKILL, a quit past its wait) leaves its temporary
// file; the next start of the app removes it and keeps the saved index.
TEST(QuitTest, WhatASaveKilledHalfWayLeftIsGoneAfterTheNextStart) {
    TempTree tree;
    tree.mkdir("home");
    tree.mkdir("run");
    ::chmod((tree / "run").c_str(), 0700);
    const std::string data = tree.mkdir("data");
    const std::string target = tree.write("data/index.bin", "whole");
    std::vector<std::string> left;
    // The kill may land between two saves; then it is tried again.
    for (int attempt = 0; attempt < 10 && left.empty(); ++attempt) {
        const pid_t saver = ::fork();
        ASSERT_GE(saver, 0);
        if (saver == 0) {
            const std::string index(std::size_t{64} << 20, 'x');
            for (;;) (void)writeFileAtomically(target, index);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience);
        while (temporariesOf(data, "index.bin").empty() && std::chrono::steady_clock::now() < deadline) {
        }
        ::kill(saver, SIGKILL);
        ASSERT_EQ(::waitpid(saver, nullptr, 0), saver);
        left = temporariesOf(data, "index.bin");
    }
    ASSERT_EQ(left.size(), 1u) << "no save was killed half-way";
    // The saved index is whole: the former one, or a save that finished before the kill.
    const std::string saved = readFile(target);
    EXPECT_TRUE(saved == "whole" || saved == std::string(std::size_t{64} << 20, 'x'));

    QProcess app;
    EXPECT_TRUE(startsAndAnswers(app, appEnvironment(tree)));
    EXPECT_TRUE(runUntil([&] { return temporariesOf(data, "index.bin").empty(); }, patience))
        << left[0] << " is still there";
    // The app may meanwhile have indexed the empty home and saved that: then the file is
    // an index it reads back whole, never a torn one.
    EXPECT_TRUE(readFile(target) == saved || DiskIndex::load(target) != nullptr);
    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    EXPECT_TRUE(app.waitForFinished(patience));
}

// Only Korvane's own temporaries go, and only those no writer holds: a save under way in
// another process, another program's file, a link or a folder under such a name stay.
TEST(QuitTest, TheStartSweepTakesOnlyKorvanesOwnTemporariesThatNoWriterHolds) {
    TempTree tree;
    TempTree outside;
    const std::string data = tree.mkdir("data");
    const std::string elsewhere = outside.write("precious.txt", "keep");
    tree.write("data/index.bin", "whole");
    const struct {
        const char* name;
        bool removed;
    } files[] = {
        {".index.bin.Ab3dEf", true},
        {".index-mac.bin.000000", true},
        {".index-volume-My Disk.bin.zZ9zZ9", true},
        {".history.json.qWeRtY", true},
        {".snapshots.json.a1b2c3", true},
        {".samples.json.XyZ123", true},
        {".notes.txt.Ab3dEf", false},   // not a file of Korvane's
        {".index.bin.tmp", false},      // not a temporary's tail
        {".index.bin.Ab-dEf", false},   // nor this
        {".index.bin.Ab3dEfg", false},  // nor this
        {"index.bin.Ab3dEf", false},    // not hidden as a temporary is
        {".index-volume-.bin.Ab3dEf", false},
        {".settings.json.Ab3dEf", false},
    };
    for (const auto& file : files) tree.write(std::string("data/") + file.name, "half");
    tree.symlink(elsewhere, "data/.index-mac.bin.LiNk00");
    tree.mkdir("data/.samples.json.FoLdEr");

    // A save under way in another process holds its temporary locked.
    const std::string live = tree.write("data/.history.json.LiVe00", "half");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        const int held = ::open(live.c_str(), O_RDWR | O_CLOEXEC);
        if (held < 0 || ::flock(held, LOCK_EX) != 0) std::_Exit(1);
        (void)!::write(ready[1], "r", 1);
        ::pause();
        std::_Exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);

    std::vector<std::string> expected = {"index.bin", ".index-mac.bin.LiNk00", ".samples.json.FoLdEr",
                                         ".history.json.LiVe00"};
    if (::geteuid() == 0) {
        // Another user's file under a matching name is not ours to remove.
        const std::string foreign = tree.write("data/.history.json.OtHeR0", "half");
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        expected.push_back(".history.json.OtHeR0");
    }
    for (const auto& file : files) {
        if (!file.removed) expected.push_back(file.name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(removeStaleTemporaries(data), 6u);
    EXPECT_EQ(namesIn(data), expected);
    EXPECT_EQ(readFile(elsewhere), "keep");

    // Once its writer is gone, the save's temporary goes too.
    ::kill(writer, SIGKILL);
    ASSERT_EQ(::waitpid(writer, nullptr, 0), writer);
    EXPECT_EQ(removeStaleTemporaries(data), 1u);
    EXPECT_FALSE(exists(live));
    ::close(ready[0]);
    ::close(ready[1]);

    // A sweep while a save is being written leaves it to finish.
    const std::string samples = tree / "data/samples.json";
    const pid_t saver = ::fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) std::_Exit(writeFileAtomically(samples, std::string(std::size_t{128} << 20, 's')) ? 1 : 0);
    // Writing has begun once bytes are in the temporary: by then its writer holds it locked.
    // (A sweep between the file's creation and its lock takes it; the writer then makes
    // another, which the save's end below checks.)
    const auto writing = [&] {
        for (const std::string& name : temporariesOf(data, "samples.json")) {
            struct stat about {};
            if (::lstat((data + "/" + name).c_str(), &about) == 0 && S_ISREG(about.st_mode) && about.st_size > 0) {
                return true;
            }
        }
        return false;
    };
    int saved = 0;
    pid_t ended = 0;
    while (!writing() && (ended = ::waitpid(saver, &saved, WNOHANG)) == 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // On a fast disk the save may be done before it was seen under way; then there is
    // nothing to sweep past.
    if (ended == 0) {
        EXPECT_EQ(removeStaleTemporaries(data), 0u);
        ASSERT_EQ(::waitpid(saver, &saved, 0), saver);
    }
    EXPECT_TRUE(WIFEXITED(saved) && WEXITSTATUS(saved) == 0) << "the save lost its file";
    std::error_code error;
    EXPECT_EQ(std::filesystem::file_size(samples, error), std::size_t{128} << 20);
}

}  // namespace
}  // namespace korvane::test
