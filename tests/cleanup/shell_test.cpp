// The shell runner on real processes: output capture, start failures, invalid UTF-8,
// values passed through the environment, and tools that leave a daemon behind.

#include "cleanup/shell.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

#include "support/patience.h"
#include "support/process.h"
#include "support/scoped_environment.h"
#include "support/temp_tree.h"

namespace korvane {
namespace {

// Whether a script has written its line to the file whole: a redirection makes the file
// before anything is in it.
bool wholeLine(const std::string& file) {
    return test::exists(file) && test::readFile(file).ends_with('\n');
}

TEST(Shell, ExecCapturesBothStreamsInOrderAndTheStatus) {
    struct Case {
        std::string script;
        int status;
        std::string output;
    };
    const Case cases[] = {
        {"echo out; echo err >&2; echo out2", 0, "out\nerr\nout2\n"},
        {"echo only-error >&2; exit 3", 3, "only-error\n"},
        {"printf 'bad\\377byte\\300'", 0,
         "bad\xEF\xBF\xBD"
         "byte\xEF\xBF\xBD"},
        {"kill -TERM $$", 128 + SIGTERM, ""},
    };
    for (const auto& c : cases) {
        ShellResult result = Shell::exec("/bin/sh", {"-c", c.script});
        EXPECT_EQ(result.status, c.status) << c.script;
        EXPECT_EQ(result.output, c.output) << c.script;
    }
}

TEST(Shell, ExecPassesArgumentsUnchangedWithoutAShell) {
    test::TempTree tree;
    std::string marker = tree / "must-not-exist";
    std::string tricky = "a b; touch " + marker + " $(touch " + marker + ") 'q\" \n%";
    ShellResult result = Shell::exec("/bin/printf", {"[%s]", tricky});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "[" + tricky + "]");
    EXPECT_FALSE(test::exists(marker));
}

TEST(Shell, AProgramThatCannotStartGivesMinusOneAndTheReason) {
    ShellResult result = Shell::exec("/no/such/program", {"x"});
    EXPECT_EQ(result.status, -1);
    EXPECT_NE(result.output.find("No such file or directory"), std::string::npos) << result.output;
}

TEST(Shell, RunInterpretsTheLineAndTakesValuesFromTheEnvironment) {
    test::TempTree tree;
    test::ScopedEnvironment environment;
    environment.useHome(tree.mkdir("home"));
    ShellResult quoted = Shell::run("printf '%s|' \"two words\" 'it''s'");
    EXPECT_EQ(quoted.status, 0);
    EXPECT_EQ(quoted.output, "two words|its|");

    std::string marker = tree / "injected";
    ShellResult fromEnvironment =
        Shell::run("printf '%s' \"$KORVANE_VALUE\"", {{"KORVANE_VALUE", "$(touch " + marker + "); `touch x`"}});
    EXPECT_EQ(fromEnvironment.output, "$(touch " + marker + "); `touch x`");
    EXPECT_FALSE(test::exists(marker));
}

TEST(Shell, HasFindsToolsOnTheLoginPathAndNeverRunsTheName) {
    test::TempTree tree;
    test::ScopedEnvironment environment;
    std::string home = tree.mkdir("home");
    environment.useHome(home);
    // A login shell sets its search path from the start-up files; a user's own tool
    // folder comes from there.
    std::string bin = tree.mkdir("home/bin");
    tree.write("home/bin/faketool", "#!/bin/sh\nexit 0\n");
    tree.chmod("home/bin/faketool", 0755);
    for (const char* profile : {"home/.profile", "home/.bash_profile", "home/.zprofile"}) {
        tree.write(profile, "PATH=\"" + bin + ":$PATH\"; export PATH\n");
    }
    std::string marker = tree / "injected";
    const std::pair<std::string, bool> cases[] = {
        {"sh", true},
        {"faketool", true},
        {"korvane-no-such-tool", false},
        {"ls; touch " + marker, false},
        {"$(touch " + marker + ")", false},
        {"-p", false},
        {"", false},
    };
    for (const auto& [tool, expected] : cases) EXPECT_EQ(Shell::has(tool), expected) << tool;
    EXPECT_FALSE(test::exists(marker));
}

TEST(Shell, ReturnsWhenTheChildExitsAlthoughADaemonKeepsThePipe) {
    test::TempTree tree;
    std::string pidFile = tree / "daemon.pid";
    auto started = std::chrono::steady_clock::now();
    ShellResult result =
        Shell::exec("/bin/sh", {"-c", "sleep 30 & echo $! > '" + pidFile + "'; echo started daemon; exit 4"});
    auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(result.status, 4);
    EXPECT_EQ(result.output, "started daemon\n");
    EXPECT_LT(elapsed, std::chrono::seconds(10));
    // The daemon is unharmed; the test ends it itself.
    pid_t daemon = std::stoi(test::readFile(pidFile));
    EXPECT_EQ(kill(daemon, 0), 0);
    kill(daemon, SIGKILL);
}

TEST(Shell, OutputPrintedJustBeforeExitIsNotLost) {
    ShellResult result = Shell::exec("/bin/sh", {"-c", "head -c 300000 /dev/zero | tr '\\0' x; sleep 0.2 & exit 0"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output.size(), 300000u);
}

TEST(Shell, OnlyTheFirstPartOfAnEndlessOutputIsKept) {
    const ShellResult flood = Shell::exec("/bin/sh", {"-c", "head -c 200000000 /dev/zero; echo done"});
    EXPECT_EQ(flood.status, 0);
    EXPECT_EQ(flood.output.size(), Shell::outputLimit);
    // Through the login shell, with a time limit no machine reaches before the flood is
    // printed: what is kept is cut by the limit on output alone, however slow the machine.
    const ShellResult run = Shell::run("yes | head -c 100000000", {}, Shell::toolLimit);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.size(), Shell::outputLimit);
}

TEST(Shell, AProgramPastItsLimitIsStoppedWithEverythingItStarted) {
    test::TempTree tree;
    const std::string pidFile = tree / "helper.pid";
    struct Case {
        std::string label;
        std::string script;
    };
    // Each would run for 300 s by itself. Each writes its helper's pid last, once it is
    // what its label says.
    const Case cases[] = {
        {"waits for a helper", "sleep 300 & echo $! > '" + pidFile + "'; wait"},
        {"ignores the polite request",
         "trap '' TERM; sleep 300 & echo $! > '" + pidFile + "'; while :; do sleep 1; done"},
        {"closes its output and keeps running", "sleep 300 & exec >/dev/null 2>&1; echo $! > '" + pidFile + "'; wait"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A program stopped before it got that far was stopped for a slow start on a busy
        // machine, which says nothing of the case: it runs again with twice the time.
        ShellResult result;
        std::chrono::steady_clock::time_point started;
        for (std::chrono::milliseconds limit(300);; limit *= 2) {
            ::unlink(pidFile.c_str());
            started = std::chrono::steady_clock::now();
            result = Shell::exec("/bin/sh", {"-c", "echo started; " + c.script}, {}, limit);
            if (wholeLine(pidFile) || limit.count() >= test::patience) break;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60))
            << "returns long before the program would end by itself";
        EXPECT_TRUE(result.timedOut);
        EXPECT_NE(result.status, 0);
        EXPECT_EQ(result.output, "started\n");
        const pid_t helper = std::stoi(test::readFile(pidFile));
        const bool stopped = test::endsWithin(helper);
        EXPECT_TRUE(stopped);
        if (!stopped) ::kill(helper, SIGKILL);
    }
    // Within its limit nothing changes.
    EXPECT_EQ(Shell::exec("/bin/sh", {"-c", "echo quick; exit 3"}, {}, std::chrono::seconds(10)),
              (ShellResult{3, "quick\n", false}));
}

// A program that ignores the polite request is ended about two seconds after it, not
// later: the user waits that long on a hung tool. Each bound is read from a clock that a
// busy machine can only move the safe way: the caller sees the program gone no sooner than
// it was ended, and the program's own last sign of life comes no later than its end, so a
// slow machine widens neither bound's margin against the grace.
TEST(Shell, AProgramThatIgnoresTheRequestToStopIsEndedAboutTwoSecondsLater) {
    constexpr double grace = 2.0;
    test::TempTree tree;
    const std::string stamp = tree / "term";
    const std::string life = tree / "life";
    // A program stopped before it had set its trap was stopped for a slow start on a busy
    // machine, which says nothing of the grace: it runs again with twice the time.
    ShellResult result;
    for (std::chrono::milliseconds limit(300);; limit *= 2) {
        ::unlink(stamp.c_str());
        ::unlink(life.c_str());
        result = Shell::exec("/bin/sh", {"-c", test::notesTermIn(stamp) + "echo started; " + test::notesLifeIn(life)},
                             {}, limit);
        if (result.output.starts_with("started\n") || limit.count() >= test::patience) break;
    }
    const double gone = test::secondsSinceBoot();
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.status, 128 + SIGKILL);
    EXPECT_EQ(result.output.rfind("started\n", 0), 0u) << result.output;
    const std::optional<double> asked = test::termNotedIn(stamp);
    ASSERT_TRUE(asked.has_value()) << "asked to stop before it was made to";
    EXPECT_GE(gone - *asked, grace / 2) << "time to tidy up before it is made to stop";
    const std::optional<double> lastAlive = test::lastLifeNotedIn(life);
    ASSERT_TRUE(lastAlive.has_value());
    EXPECT_LE(*lastAlive - *asked, grace + 1) << "the wait after the request is the grace, not more";
}

TEST(Shell, TheLoginShellIsAskedOnceAndToolsRunWithWhatItSetsUp) {
    test::TempTree tree;
    test::ScopedEnvironment environment;
    const std::string home = tree.mkdir("home");
    environment.useHome(home);
    const std::string bin = tree.mkdir("bin");
    tree.write("bin/faketool", "#!/bin/sh\necho \"faketool sees $FROM_PROFILE\"\n");
    tree.chmod("bin/faketool", 0755);
    const std::string counter = tree / "logins";
    // A slow start-up file, as a version manager's makes it.
    for (const char* profile : {"home/.profile", "home/.bash_profile", "home/.zprofile"}) {
        tree.write(profile, "echo login >> '" + counter + "'; echo 'noise from the profile'\nPATH=\"" + bin +
                                ":$PATH\"; FROM_PROFILE='a value; with $(odd) text'; export PATH FROM_PROFILE\n");
    }
    for (int run = 0; run < 3; ++run) {
        EXPECT_TRUE(Shell::has("faketool"));
        EXPECT_EQ(Shell::run("faketool").output, "faketool sees a value; with $(odd) text\n");
        EXPECT_EQ(Shell::run("printf %s \"$KORVANE_VALUE\"", {{"KORVANE_VALUE", "mine"}}).output, "mine");
    }
    EXPECT_EQ(test::readFile(counter), "login\n");
    // A run whose own environment changed asks again.
    environment.set("KORVANE_TEST_MARKER", "changed");
    EXPECT_TRUE(Shell::has("faketool"));
    EXPECT_EQ(test::readFile(counter), "login\nlogin\n");
}

}  // namespace
}  // namespace korvane
