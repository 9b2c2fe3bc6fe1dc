/*
 * Tests per-app activity sampling in four layers: History and its summaries over a time window,
 * the parsers for single proc files, AppMatcher's mapping of a cgroup or program to an app, and
 * sample() over whole proc trees. The made-up tree test feeds one CpuTimes through successive
 * sample() calls, because CPU percent is measured between calls, not over a process's life. The
 * last test starts a real child and reads the live /proc.
 */
#include "apps/app_activity.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "apps/app_matcher.h"
#include "support/temp_tree.h"

namespace korvane::test {

using AppActivity::History;
using AppActivity::Usage;

namespace {

// Builds a usage map holding the single app `name`, in the shape History::record takes.
std::map<std::string, Usage> usage(const std::string& name, double cpu, std::int64_t memory, std::int64_t read,
                                   std::int64_t written) {
    return {{name, Usage{cpu, memory, read, written}}};
}

// Builds a visible DesktopApp; with no program given, an app can only be matched through its
// cgroup unit.
DesktopApp app(std::string id, std::string name, std::optional<std::string> program = std::nullopt) {
    DesktopApp a;
    a.id = std::move(id);
    a.name = std::move(name);
    a.program = std::move(program);
    a.visible = true;
    return a;
}

}  // namespace

TEST(AppActivity, DiskBytesCountFromTheSecondSampleAndNeverGoBelowZero) {
    History history;
    const Date start = Date::fromReference(1'000'000);
    history.record(usage("Editor", 12.5, 100, 5'000, 700), {{"Editor", {"192.0.2.7"}}}, start);
    history.record(usage("Editor", 3, 300, 8'000, 600), {}, start.adding(60));
    auto summary = history.summary("Editor");
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->samples.size(), 2u);
    // Disk bytes are counter deltas: 8000 − 5000 = 3000 read, while written falls from 700 to 600
    // and is clamped to 0.
    EXPECT_EQ(summary->diskRead, 3'000);  // the first sample records 0
    EXPECT_EQ(summary->diskWritten, 0);   // a lower counter counts 0, not less
    EXPECT_EQ(summary->peakCPU(), 12.5);
    // Average over the two samples: (12.5 + 3) / 2 = 7.75.
    EXPECT_EQ(summary->averageCPU(), 7.75);
    EXPECT_EQ(summary->peakMemory(), 300);
    EXPECT_EQ(summary->description(), "2 samples, peak 12.5, read 3000, written 0, hosts [\"192.0.2.7\"]");
    EXPECT_EQ(Usage(12, 5, 0, 0).description(), "cpu 12.0 mem 5");
    EXPECT_FALSE(history.summary("Other"));
}

TEST(AppActivity, TheWindowKeepsWhatIsExactlyAtTheCutoff) {
    // A window of 100 seconds: each record drops samples older than its own time minus 100.
    History history(100);
    const Date start = Date::fromReference(0);
    history.record(usage("A", 1, 1, 10, 0), {{"A", {"h1"}}}, start);
    history.record(usage("A", 2, 1, 20, 0), {{"A", {"h2"}}}, start.adding(50));
    history.record(usage("B", 1, 1, 0, 0), {}, start.adding(100));  // cutoff = start: both samples of A stay
    EXPECT_EQ(history.summary("A")->samples.size(), 2u);
    EXPECT_EQ(history.summary("A")->hosts, (std::vector<std::string>{"h1", "h2"}));
    // Cutoff 0.5 now lies past A's first sample at 0, so that sample and the host only it saw go.
    history.record(usage("B", 1, 1, 0, 0), {}, start.adding(100.5));  // A's first sample goes, and h1
    EXPECT_EQ(history.summary("A")->samples.size(), 1u);
    EXPECT_EQ(history.summary("A")->hosts, std::vector<std::string>{"h2"});
    // Cutoff 51 passes A's last sample at 50, so A leaves the history entirely.
    history.record(usage("B", 1, 1, 0, 0), {}, start.adding(151));  // all of A expires
    EXPECT_FALSE(history.summary("A"));
    history.record(usage("A", 1, 1, 500, 0), {}, start.adding(152));
    EXPECT_EQ(history.summary("A")->diskRead, 0);  // starts again at 0
}

TEST(AppActivity, ParsesProcFiles) {
    // A command name with spaces and parentheses of its own.
    const std::string stat =
        "812 (Web (Content) 2) S 1 812 812 0 -1 4194560 100 0 0 0 250 50 0 0 20 0 12 0 1000 123456789 2048 "
        "18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 3 0 0 0 0 0";
    // Ticks per second are 100: utime 250 plus stime 50 is 300 ticks, 3.0 seconds; start 1000
    // ticks is 10 seconds. Fields count from after the name's closing parenthesis, so spaces and
    // parentheses inside the name don't shift them.
    auto parsed = AppActivity::parseStat(stat, 100);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->cpuSeconds, 3.0);
    EXPECT_EQ(parsed->startSeconds, 10.0);
    EXPECT_EQ(parsed->residentPages, 2048);
    // Too few fields after the name gives no result.
    EXPECT_FALSE(AppActivity::parseStat("812 (x) S 1", 100));
    // Only read_bytes and write_bytes count; rchar and wchar are ignored.
    EXPECT_EQ(AppActivity::parseIo("rchar: 1\nwchar: 2\nread_bytes: 4096\nwrite_bytes: 8192\n"),
              (std::pair<std::int64_t, std::int64_t>{4096, 8192}));

    const std::string tcp =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:0277 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 100 1\n"
        "   1: 0F02000A:C350 0733640A:01BB 01 00000000:00000000 00:00000000 00000000  1000        0 200 1\n"
        "   2: 0100007F:C351 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1000        0 300 1\n"
        "   3: 0F02000A:C352 0733640A:01BB 06 00000000:00000000 00:00000000 00000000  1000        0 0 1\n";
    // Of the four lines only inode 200 is kept, keyed to the address it is connected to.
    EXPECT_EQ(AppActivity::parseNetTcp(tcp), (std::map<std::uint64_t, std::string>{{200, "10.100.51.7"}}));
    const std::string tcp6 =
        "  sl  local_address                         remote_address                        st ...\n"
        "   0: 00000000000000000000000000000000:0016 00000000000000000000000000000000:0000 0A 0 0 0 0 0 400 1\n"
        "   1: 0000000000000000FFFF00000F02000A:C350 0000000000000000FFFF00000733640A:01BB 01 0 0 0 0 0 500 1\n"
        "   2: 000080FE00000000FF00000000000000:C350 B80D0120000000000000000001000000:01BB 01 0 0 0 0 0 600 1\n"
        "   3: 00000000000000000000000001000000:C350 00000000000000000000000001000000:01BB 01 0 0 0 0 0 700 1\n";
    EXPECT_EQ(AppActivity::parseNetTcp(tcp6),
              (std::map<std::uint64_t, std::string>{{500, "10.100.51.7"}, {600, "2001:db8::1"}}));
    // Sockets, pipes and /dev/null are dropped, and the repeated file appears once in first-seen
    // order.
    EXPECT_EQ(AppActivity::distinctFiles(
                  {"/home/u/a.txt", "socket:[1]", "/dev/null", "/home/u/a.txt", "pipe:[2]", "/usr/lib/x.so"}),
              (std::vector<std::string>{"/home/u/a.txt", "/usr/lib/x.so"}));
}

TEST(AppActivity, ProcessesBelongToTheAppOfTheirUnitOrProgram) {
    // Two entries share /usr/bin/env, so that program alone identifies neither of them.
    const AppMatcher matcher({app("org.gnome.Calculator", "Calculator"), app("gimp", "GIMP", "/usr/bin/gimp-2.10"),
                              app("env-a", "A", "/usr/bin/env"), app("env-b", "B", "/usr/bin/env")});
    EXPECT_EQ(
        matcher.appOf("0::/user.slice/user@1000.service/app.slice/app-gnome-org.gnome.Calculator-4242.scope\n", ""),
        "Calculator");
    EXPECT_EQ(matcher.appOf("0::/user.slice/app.slice/app-org.gnome.Calculator@7f3a.service\n", ""), "Calculator");
    EXPECT_EQ(matcher.appOf("0::/user.slice/session-2.scope\n", "/usr/bin/gimp-2.10"), "GIMP");
    EXPECT_FALSE(matcher.appOf("0::/user.slice/session-2.scope\n", "/usr/bin/env"));  // a wrapper two entries share
    EXPECT_FALSE(matcher.appOf("0::/system.slice/cron.service\n", "/usr/sbin/cron"));
    // The escaped \x2d becomes a hyphen, and every candidate id is tried, longest first.
    EXPECT_EQ(AppMatcher::unitIds("app-gnome-a\\x2db-12.scope"),
              (std::vector<std::string>{"gnome-a-b-12", "gnome-a-b", "a-b-12", "gnome", "a-b", "12"}));
}

TEST(AppActivity, SamplesAMadeUpProcTree) {
    TempTree proc;
    proc.write("uptime", "110.00 400.00\n");
    const std::string stat =
        " S 1 1 1 0 -1 0 0 0 0 0 500 500 0 0 20 0 1 0 1000 0 256 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
    proc.write("10/cgroup", "0::/user.slice/app.slice/app-gnome-org.example.Editor-10.scope\n");
    proc.write("10/stat", "10 (editor)" + stat);
    proc.write("10/io", "read_bytes: 100\nwrite_bytes: 50\n");
    proc.write("11/cgroup", "0::/user.slice/app.slice/app-gnome-org.example.Editor-10.scope\n");
    // Process 11 shares the Editor's unit, so it counts toward the Editor even without an io file.
    proc.write("11/stat", "11 (helper)" + stat);  // no io file: another user's process
    // A session scope and bash match no app, so process 12 is left out of the usage.
    proc.write("12/cgroup", "0::/user.slice/session-1.scope\n");
    proc.write("12/stat", "12 (bash)" + stat);
    proc.write("net/tcp",
               "header\n   1: 0F02000A:C350 0733640A:01BB 01 00000000:00000000 00:00000000 00000000  1000 0 200 1\n");
    proc.mkdir("10/fd");
    // The socket's inode 200 ties process 10 to the connection listed in net/tcp.
    proc.symlink("socket:[200]", "10/fd/5");
    proc.symlink(proc / "uptime", "10/fd/6");
    AppActivity::CpuTimes cpuTimes;
    // The same CpuTimes is passed to every later sample so each can measure CPU since the previous
    // call.
    const auto first = AppActivity::sample({app("org.example.Editor", "Editor")}, proc.path(), &cpuTimes);
    // No earlier sample: no interval to measure CPU over, whatever the processes used in their lives.
    EXPECT_DOUBLE_EQ(first.usage.at("Editor").cpu, 0.0);
    // 60 s later process 10 has used 30 s more (a burst); 11 nothing more.
    proc.write("uptime", "170.00 400.00\n");
    // utime and stime now 2000 each: 40 s in all, 30 s more than the 10 s of the first sample.
    proc.write("10/stat", "10 (editor) S 1 1 1 0 -1 0 0 0 0 0 2000 2000 0 0 20 0 1 0 1000 0 256 0 0 0 0 0 0 0 0 0 0 "
                          "0 0 0 0 0 0\n");
    const auto sample = AppActivity::sample({app("org.example.Editor", "Editor")}, proc.path(), &cpuTimes);
    ASSERT_EQ(sample.usage.size(), 1u);
    const Usage& editor = sample.usage.at("Editor");
    // 30 s of CPU over the 60 s between samples: 50%, not the lifetime average (40 s over 160 s).
    EXPECT_DOUBLE_EQ(editor.cpu, 50.0);
    {
        // Another 60 s: pid 11 was reused by a process started at 200 s that used 6 s, all of it since.
        TempTree later;
        later.write("uptime", "230.00 400.00\n");
        later.write("11/cgroup", "0::/user.slice/app.slice/app-gnome-org.example.Editor-10.scope\n");
        later.write("11/stat", "11 (helper) S 1 1 1 0 -1 0 0 0 0 0 300 300 0 0 20 0 1 0 20000 0 256 0 0 0 0 0 0 0 0 0 "
                                "0 0 0 0 0 0 0\n");
        // Pid 11's start, 20000 ticks, is 200 s, unlike the 10 s remembered for it, so its whole 6
        // s counts: 6 over the 60 s from 170 to 230 is 10%.
        const auto next = AppActivity::sample({app("org.example.Editor", "Editor")}, later.path(), &cpuTimes);
        EXPECT_DOUBLE_EQ(next.usage.at("Editor").cpu, 10.0);
    }
    // Resident pages of processes 10 and 11, 256 each, times the page size.
    EXPECT_EQ(editor.memory, 2 * 256 * ::sysconf(_SC_PAGESIZE));
    // Only process 10 has an io file, so its counters are the whole app's.
    EXPECT_EQ(editor.diskRead, 100);
    EXPECT_EQ(editor.diskWritten, 50);
    EXPECT_EQ(sample.pids.at("Editor"), (std::vector<std::int32_t>{10, 11}));
    EXPECT_EQ(sample.hosts.at("Editor"), std::set<std::string>{"10.100.51.7"});
    // Only process 10 has an fd folder, and its socket is left out, leaving the one real file.
    EXPECT_EQ(AppActivity::openFiles({10, 12}, proc.path()), std::vector<std::string>{proc / "uptime"});
    EXPECT_TRUE(AppActivity::openFiles({}, proc.path()).empty());
}

TEST(AppActivity, SamplesARealProcessByItsProgram) {
    TempTree tree;
    const std::string program = tree / "Sleeper";
    // A copy under its own name gives the child a program path that no other process shares.
    ASSERT_EQ(::system(("cp /bin/sleep '" + program + "'").c_str()), 0);
    // The child's end of the pipe closes as it becomes the program, however long that takes.
    int started[2];
    // O_CLOEXEC closes the child's write end when execl replaces it, so the parent's read returns
    // only after that.
    ASSERT_EQ(::pipe2(started, O_CLOEXEC), 0);
    pid_t child = ::fork();
    if (child == 0) {
        ::execl(program.c_str(), "Sleeper", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(started[1]);
    char byte = 0;
    // Retries reads cut short by a signal; any other result, data or end of file, ends the wait.
    while (::read(started[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(started[0]);
    // No cgroup unit matches this child, so it is found by its program path.
    const auto sample = AppActivity::sample({app("sleeper", "Sleeper", program)}, "/proc");
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(sample.pids.contains("Sleeper"));
    EXPECT_EQ(sample.pids.at("Sleeper"), std::vector<std::int32_t>{child});
    EXPECT_GT(sample.usage.at("Sleeper").memory, 0);
}

}  // namespace korvane::test
