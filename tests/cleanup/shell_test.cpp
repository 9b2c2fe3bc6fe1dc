// The shell runner on real processes: output capture, start failures, invalid UTF-8,
// values passed through the environment, and tools that leave a daemon behind.

#include "cleanup/shell.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "support/scoped_environment.h"
#include "support/temp_tree.h"

namespace korvane {
namespace {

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

}  // namespace
}  // namespace korvane
