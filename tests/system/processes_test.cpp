// The busiest-processes list and the process stopper on real processes.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <limits>
#include <map>
#include <thread>

#include "support/patience.h"
#include "support/sleeping_child.h"
#include "system/process_list.h"
#include "system/processes.h"

namespace korvane {
namespace {

using Child = test::SleepingChild;

TEST(ProcessListTest, ParsesStatLineWithAwkwardName) {
    ProcessStatLine fields;
    const std::string line =
        "4242 (my (odd) app) S 1 4242 4242 0 -1 4194560 100 0 0 0 70 30 0 0 20 0 1 0 123456 1000000 250 "
        "18446744073709551615 0 0 0 0 0 0 0 0 0 0 0 0 17 0 0 0 0 0 0\n";
    ASSERT_TRUE(ProcessList::parseStatLine(line, fields));
    EXPECT_EQ(fields.name, "my (odd) app");
    EXPECT_EQ(fields.ticks, 100u);
    EXPECT_EQ(fields.startTime, 123456u);
    EXPECT_EQ(fields.residentPages, 250);
    EXPECT_FALSE(ProcessList::parseStatLine("12 (short) S 1 2 3\n", fields));
    EXPECT_FALSE(ProcessList::parseStatLine("no name here", fields));
}

TEST(ProcessListTest, SharesBetweenTwoSamples) {
    // 100 ticks a second; the second sample is 2 s after the first.
    ProcessSnapshot before{{{1, "init", 1000, 10, 100}, {7, "busy", 500, 200, 50}, {9, "gone", 10, 300, 1}}, 200};
    ProcessSnapshot after{{{1, "init", 1010, 10, 100},    // 5 %
                           {7, "busy", 700, 200, 50},     // 100 %
                           {8, "new", 50, 19900, 10},     // started 3 s ago, 0.5 s of processor
                           {9, "reused", 30, 20000, 1}},  // same number, another process: 0.3 s in 2 s
                          202};
    const auto rows = ProcessList::busiest(before, after, 3, 100, 4096);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, 7);
    EXPECT_DOUBLE_EQ(rows[0].cpu, 100.0);  // 200 ticks in 2 s
    EXPECT_EQ(rows[0].memory, 50 * 4096);
    EXPECT_EQ(rows[1].id, 8);
    EXPECT_NEAR(rows[1].cpu, 50.0 / 3.0, 1e-9);
    EXPECT_EQ(rows[2].id, 9);
    EXPECT_NEAR(rows[2].cpu, 15.0, 1e-9);  // judged over its life, not against the old one
    EXPECT_TRUE(ProcessList::busiest(before, after, 0, 100, 4096).empty());
}

TEST(ProcessListTest, HugeResidentSizeStaysInRange) {
    const std::int64_t most = std::numeric_limits<std::int64_t>::max();
    // Page counts that overflow bytes when multiplied, the last count that doesn't, and
    // counts no kernel writes: bytes saturate at the largest figure, nonsense reads as 0.
    const std::int64_t lastWhole = most / 4096;  // 2^51 - 1 pages
    ProcessSnapshot now{{{5, "huge", 50, 100, most},
                         {6, "odd", 40, 100, -1},
                         {7, "edge", 30, 100, lastWhole},
                         {8, "over", 20, 100, lastWhole + 1},
                         {9, "none", 10, 100, 0}},
                        10};
    const auto rows = ProcessList::busiest({}, now, 5, 100, 4096);
    ASSERT_EQ(rows.size(), 5u);
    std::map<std::string, std::int64_t> memory;
    for (const auto& row : rows) memory[row.name] = row.memory;
    EXPECT_EQ(memory,
              (std::map<std::string, std::int64_t>{
                  {"huge", most}, {"odd", 0}, {"edge", 9'223'372'036'854'771'712}, {"over", most}, {"none", 0}}));
    // A page size no system has gives no figure either.
    EXPECT_EQ(ProcessList::busiest({}, now, 1, 100, 0).front().memory, 0);
}

TEST(ProcessListTest, RealListHoldsThisProcess) {
    const auto snapshot = ProcessList::read();
    ASSERT_GT(snapshot.uptime, 0);
    const auto self = std::find_if(snapshot.processes.begin(), snapshot.processes.end(),
                                   [](const ProcessSample& process) { return process.id == ::getpid(); });
    ASSERT_NE(self, snapshot.processes.end());
    EXPECT_GT(self->residentPages, 0);
    EXPECT_TRUE(std::is_sorted(snapshot.processes.begin(), snapshot.processes.end(),
                               [](const ProcessSample& a, const ProcessSample& b) { return a.id < b.id; }));
}

// The kernel writes the name between the first "(" and the last ")" unescaped.
TEST(ProcessListTest, RealProcessWithSpacesAndParenthesesInItsName) {
    const char* name = "x) S 1 (y z)";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_NAME, name);
        [[maybe_unused]] const ssize_t written = ::write(ready[1], "1", 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    const auto snapshot = ProcessList::read();
    const auto found = std::find_if(snapshot.processes.begin(), snapshot.processes.end(),
                                    [&](const ProcessSample& process) { return process.id == child; });
    std::optional<std::string> refusal = "not listed";
    if (found != snapshot.processes.end()) refusal = Processes::stop({child, found->name, found->startTime});
    int status = 0;
    bool reaped = false;
    // A loaded machine may take its time before the stopped child is through.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::patience);
    while (!(reaped = ::waitpid(child, &status, WNOHANG) == child) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!reaped) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ASSERT_NE(found, snapshot.processes.end());
    EXPECT_EQ(found->name, name);
    EXPECT_GT(found->startTime, 0u);
    EXPECT_GT(found->residentPages, 0);
    // Stopping it reads the same name back.
    EXPECT_EQ(refusal, std::nullopt);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

TEST(ProcessesTest, RefusesTheFirstProcessNoneAndItself) {
    const ProcessIdentity refused[] = {{1, "systemd", 0}, {0, "", 0}, {-5, "x", 0}, {::getpid(), "self", 0}};
    for (const auto& process : refused) EXPECT_EQ(Processes::stop(process), Processes::cannotStop) << process.pid;
}

TEST(ProcessesTest, StopsOwnProcess) {
    Child child;
    ASSERT_EQ(child.identity.pid, child.pid);
    EXPECT_EQ(Processes::stop(child.identity), std::nullopt);
    EXPECT_EQ(child.endedBy(), SIGTERM);
}

TEST(ProcessesTest, ReChecksIdentityRightBeforeTheSignal) {
    Child child;
    ASSERT_EQ(child.identity.pid, child.pid);
    const std::string noSuchProcess = std::strerror(ESRCH);
    // The list saw another process under this number: a different start time, or name.
    ProcessIdentity earlier = child.identity;
    earlier.startTime -= 1;
    EXPECT_EQ(Processes::stop(earlier), noSuchProcess);
    ProcessIdentity renamed = child.identity;
    renamed.name = "editor";
    EXPECT_EQ(Processes::stop(renamed), noSuchProcess);

    // The listed process ends and is gone; its number is asked for again. The kernel settles
    // how a process ends with the first deadly signal it is sent, however long the process
    // takes to go: a SIGTERM either stop sent would outrank this SIGKILL.
    ::kill(child.pid, SIGKILL);
    EXPECT_EQ(child.endedBy(), SIGKILL) << "the process that now has the number was signalled";
    EXPECT_EQ(Processes::stop(child.identity), noSuchProcess);

    // A new process may reuse nothing of the old identity but the name.
    Child next;
    ASSERT_EQ(next.identity.pid, next.pid);
    ProcessIdentity stale{next.pid, "sleep", child.identity.startTime};
    if (stale.startTime != next.identity.startTime) {
        EXPECT_EQ(Processes::stop(stale), noSuchProcess);
        ::kill(next.pid, SIGKILL);
        EXPECT_EQ(next.endedBy(), SIGKILL) << "the new process was signalled";
    }
}

TEST(ProcessesTest, RefusesAnotherUsersProcess) {
    if (::getuid() == 0) {
        // As root, a child that becomes "nobody".
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr) GTEST_SKIP() << "no user nobody";
        Child child(nobody->pw_uid);
        ASSERT_EQ(child.identity.pid, child.pid);
        EXPECT_EQ(Processes::stop(child.identity), Processes::otherUser);
        // A SIGTERM the stop sent would outrank this SIGKILL (see above).
        ::kill(child.pid, SIGKILL);
        EXPECT_EQ(child.endedBy(), SIGKILL) << "the other user's process was signalled";
        return;
    }
    // As a user, any process of someone else.
    for (const auto& process : ProcessList::read().processes) {
        if (process.id < 2) continue;
        const std::string status = "/proc/" + std::to_string(process.id);
        struct stat info {};
        if (::stat(status.c_str(), &info) != 0 || info.st_uid == ::getuid()) continue;
        EXPECT_EQ(Processes::stop({process.id, process.name, process.startTime}), Processes::otherUser);
        return;
    }
    GTEST_SKIP() << "no process of another user to ask";
}

// A set-user-id program the user started runs with root's rights: the kernel would let
// the user signal it, but it isn't the user's own process. passwd waits for the current
// password on its input, so it stays running while asked.
TEST(ProcessesTest, RefusesAProgramRunningWithAnotherUsersRights) {
    struct stat program {};
    if (::getuid() == 0 || ::stat("/usr/bin/passwd", &program) != 0 || !(program.st_mode & S_ISUID) ||
        program.st_uid == ::getuid()) {
        GTEST_SKIP() << "needs a user other than root and a set-user-id passwd";
    }
    int input[2];
    int output[2];
    ASSERT_EQ(::pipe(input), 0);
    ASSERT_EQ(::pipe(output), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(input[0], 0);
        ::dup2(output[1], 1);
        ::dup2(output[1], 2);
        ::close(input[1]);
        ::close(output[0]);
        ::execl("/usr/bin/passwd", "passwd", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    // An exec under way may show the new name before the new rights; once passwd has said
    // anything (its prompt) or gone, its rights are final.
    ProcessIdentity identity;
    bool privileged = false;
    bool spoke = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::patience);
    while (!privileged && !spoke && std::chrono::steady_clock::now() < deadline) {
        pollfd said{output[0], POLLIN, 0};
        spoke = ::poll(&said, 1, 5) > 0;
        for (const auto& process : ProcessList::read().processes) {
            if (process.id == child && process.name == "passwd") identity = {child, process.name, process.startTime};
        }
        struct stat folder {};
        privileged = identity.pid == child && ::stat(("/proc/" + std::to_string(child)).c_str(), &folder) == 0 &&
                     folder.st_uid == 0;
    }
    std::optional<std::string> answer;
    if (privileged) answer = Processes::stop(identity);
    // Where passwd leaves SIGTERM at its default, one the stop sent would outrank this
    // SIGKILL however long passwd takes to go (it may ignore SIGTERM while it asks; the
    // answer tells then).
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(input[1]);
    ::close(output[0]);
    if (!privileged) GTEST_SKIP() << "passwd didn't run with root's rights here";
    EXPECT_EQ(answer, Processes::otherUser);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "passwd was stopped";
}

}  // namespace
}  // namespace korvane
