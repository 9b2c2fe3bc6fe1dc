// The maintenance task list and its runner, with recording runners in place of the
// system programs, stand-in programs that log their arguments, the real database tools
// and a real temporary home.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

#include "support/patience.h"
#include "support/scoped_environment.h"
#include "support/temp_tree.h"
#include "system/maintenance.h"

namespace korvane {
namespace {

using test::TempTree;

Maintenance::ProgramLookup installed(std::vector<std::string> names) {
    return [names](const std::string& name) -> std::optional<std::string> {
        if (std::find(names.begin(), names.end(), name) == names.end()) return std::nullopt;
        return "/usr/bin/" + name;
    };
}

TEST(MaintenanceTest, TaskTableInOrderWithToolsLookedUp) {
    const auto tasks = Maintenance::makeTasks(
        "/home/ann",
        installed({"resolvectl", "sync", "sysctl", "fc-cache", "balooctl", "nautilus", "update-mime-database"}),
        Maintenance::Desktop::gnome);
    std::vector<std::string> ids;
    for (const auto& task : tasks) ids.push_back(task.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"dns", "spotlight", "memory", "launchservices", "fonts", "quicklook",
                                             "finder"}));
    const auto admin = [&](std::size_t index) { return tasks[index].needsAdmin; };
    EXPECT_TRUE(admin(0));
    EXPECT_FALSE(admin(1)) << "balooctl is the user's own indexer";
    EXPECT_TRUE(admin(2));
    EXPECT_FALSE(admin(3) || admin(4) || admin(5) || admin(6));
    EXPECT_EQ(tasks[1].steps.front().tool, "balooctl");
    EXPECT_EQ(tasks[6].steps.front().arguments, (std::vector<std::string>{"-q"}));
    EXPECT_EQ(tasks[3].missingToolText(), "Needs update-desktop-database, which isn't installed.");
    EXPECT_EQ(tasks[3].steps[0].arguments, (std::vector<std::string>{"/home/ann/.local/share/applications"}));
    EXPECT_FALSE(tasks[0].missingTool());
    EXPECT_TRUE(tasks[1].confirmation && tasks[6].confirmation);
    EXPECT_FALSE(tasks[0].confirmation || tasks[2].confirmation || tasks[5].confirmation);
    EXPECT_EQ(tasks[5].emptiedFolder, "/home/ann/.cache/thumbnails");

    // With no indexer installed the first choice shows as missing.
    const auto bare = Maintenance::makeTasks("/home/ann", installed({}), Maintenance::Desktop::gnome);
    EXPECT_EQ(bare[1].missingTool(), "updatedb");
    EXPECT_TRUE(bare[1].needsAdmin);
}

TEST(MaintenanceTest, AdminArgumentsAreAnArgumentList) {
    EXPECT_EQ(Maintenance::adminArguments("/usr/bin/pkexec", "/usr/bin/resolvectl", {"flush-caches"}),
              (std::vector<std::string>{"/usr/bin/pkexec", "/usr/bin/resolvectl", "flush-caches"}));
    EXPECT_EQ(Maintenance::adminArguments("/usr/bin/pkexec", "/usr/sbin/purge", {}),
              (std::vector<std::string>{"/usr/bin/pkexec", "/usr/sbin/purge"}));
    // Quotes and spaces stay inside their own argument.
    EXPECT_EQ(Maintenance::adminArguments("p", "/bin/x", {"it's \"a\" \\ b"})[2], "it's \"a\" \\ b");
}

struct Recorder {
    std::vector<std::string> calls;
    std::vector<ShellResult> answers;
    Maintenance::Runner runner(const std::string& label) {
        return [this, label](const std::string& program, const std::vector<std::string>&) {
            calls.push_back(label + " " + program);
            if (answers.empty()) return ShellResult{0, ""};
            ShellResult answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        };
    }
};

TEST(MaintenanceTest, RunOutcomes) {
    const auto tasks = Maintenance::makeTasks(
        "/home/ann", installed({"resolvectl", "sync", "sysctl", "fc-cache", "updatedb"}), Maintenance::Desktop::gnome);
    struct Case {
        std::size_t task;
        std::vector<ShellResult> answers;
        std::optional<std::string> outcome;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {0, {}, std::nullopt, {"admin /usr/bin/resolvectl"}},
        {0,
         {{126, "Error executing command as another user: Request dismissed"}},
         "Cancelled",
         {"admin /usr/bin/resolvectl"}},
        {0, {{127, "\n  Not authorized\n"}}, "Not authorized", {"admin /usr/bin/resolvectl"}},
        {2, {}, std::nullopt, {"user /usr/bin/sync", "admin /usr/bin/sysctl"}},
        {2, {{1, ""}}, "", {"user /usr/bin/sync"}},                // a failure without output still fails
        {4, {{126, "busy"}}, "busy", {"user /usr/bin/fc-cache"}},  // 126 means cancelled only for pkexec
        {3, {}, "Needs update-desktop-database, which isn't installed.", {}},
        // Stopped at its time limit: never a success, whatever status it ended with.
        {4,
         {{0, "", true}},
         "fc-cache didn't finish within 10 minutes, so Korvane stopped it.",
         {"user /usr/bin/fc-cache"}},
        // timeout stopped it on root's side.
        {0,
         {{124, "", true}},
         "resolvectl didn't finish within 10 minutes, so it was stopped.",
         {"admin /usr/bin/resolvectl"}},
    };
    for (const auto& one : cases) {
        Recorder recorder;
        recorder.answers = one.answers;
        const auto outcome = Maintenance::run(tasks[one.task], recorder.runner("user"), recorder.runner("admin"));
        EXPECT_EQ(outcome, one.outcome) << tasks[one.task].id;
        EXPECT_EQ(recorder.calls, one.calls) << tasks[one.task].id;
    }
}

TEST(MaintenanceTest, ResetPreviewsEmptiesTheThumbnailCacheOnly) {
    TempTree home;
    test::ScopedEnvironment environment;
    environment.useHome(home.path());
    home.writeSize(".cache/thumbnails/large/a.png", 5000);
    home.writeSize(".cache/thumbnails/normal/b.png", 5000);
    home.writeSize(".cache/other/keep", 10);
    home.writeSize("Pictures/photo.png", 10);
    home.symlink(home / "Pictures", ".cache/thumbnails/link");
    const auto tasks = Maintenance::makeTasks(home.path(), installed({}), Maintenance::Desktop::gnome);
    Recorder recorder;
    EXPECT_EQ(Maintenance::run(tasks[5], recorder.runner("user"), recorder.runner("admin")), std::nullopt);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_TRUE(test::exists(home / ".cache/thumbnails"));
    EXPECT_FALSE(test::exists(home / ".cache/thumbnails/large"));
    EXPECT_FALSE(test::exists(home / ".cache/thumbnails/link"));
    EXPECT_TRUE(test::exists(home / "Pictures/photo.png"));
    EXPECT_TRUE(test::exists(home / ".cache/other/keep"));
}

// Rebuilding "Open With" in a home that has never had a MIME package or an application
// entry of its own: the tools refuse a missing folder, so the task makes them first.
TEST(MaintenanceTest, RebuildOpenWithRunsForRealInAFreshHome) {
    if (!Maintenance::findTool("update-mime-database") || !Maintenance::findTool("update-desktop-database")) {
        GTEST_SKIP() << "shared-mime-info and desktop-file-utils are not installed";
    }
    for (const bool withEntries : {false, true}) {
        TempTree home;
        test::ScopedEnvironment environment;
        environment.useHome(home.path());
        environment.set("XDG_DATA_DIRS", home / "system-data");
        if (withEntries) {
            home.write(".local/share/applications/korvane-viewer.desktop",
                       "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer %f\n"
                       "MimeType=application/x-korvane-test;\n");
            home.write(".local/share/mime/packages/korvane-test.xml",
                       "<?xml version=\"1.0\"?>\n"
                       "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                       "  <mime-type type=\"application/x-korvane-test\"><glob pattern=\"*.kvtest\"/></mime-type>\n"
                       "</mime-info>\n");
        }
        const auto tasks = Maintenance::makeTasks(home.path(), Maintenance::findTool, Maintenance::Desktop::gnome);
        const MaintenanceTask& openWith = tasks[3];
        ASSERT_EQ(openWith.id, "launchservices");
        EXPECT_EQ(Maintenance::run(openWith), std::nullopt) << "with entries: " << withEntries;
        const std::string applications = test::readFile(home / ".local/share/applications/mimeinfo.cache");
        EXPECT_NE(applications.find("[MIME Cache]"), std::string::npos) << applications;
        EXPECT_TRUE(test::exists(home / ".local/share/mime/mime.cache"));
        const std::string globs = test::readFile(home / ".local/share/mime/globs2");
        if (withEntries) {
            EXPECT_NE(applications.find("application/x-korvane-test=korvane-viewer.desktop;"), std::string::npos)
                << applications;
            EXPECT_NE(globs.find("application/x-korvane-test:*.kvtest"), std::string::npos) << globs;
        } else {
            EXPECT_EQ(globs.find("kvtest"), std::string::npos);
        }
    }
}

TEST(MaintenanceTest, DesktopsAreNamedByTheirFirstKnownEntry) {
    using Maintenance::Desktop;
    const std::pair<const char*, Desktop> cases[] = {
        {"ubuntu:GNOME", Desktop::gnome},
        {"GNOME", Desktop::gnome},
        {"Budgie:GNOME", Desktop::gnome},
        {"KDE", Desktop::kde},
        {"XFCE", Desktop::xfce},
        {"X-Cinnamon", Desktop::cinnamon},
        {"MATE", Desktop::mate},
        {"", Desktop::unknown},
        {"sway", Desktop::unknown},
        {"LXQt", Desktop::unknown},
        {"gnome-flashback:GNOME", Desktop::gnome},
    };
    for (const auto& [value, desktop] : cases) EXPECT_EQ(Maintenance::desktopNamed(value), desktop) << value;
}

// Restarting the file manager and panel on each desktop, run for real with stand-ins
// that log their arguments: what runs is what the confirmation promised, and a missing
// tool is always one of that desktop's own.
TEST(MaintenanceTest, RestartFileManagerAndPanelPerDesktop) {
    using Maintenance::Desktop;
    struct Case {
        Desktop desktop;
        int plasma;
        std::vector<std::string> log;  // sorted: a detached start may log after a later step
        std::string confirmation;
        std::string missing;  // with none of the tools installed
    };
    const std::string copies = " Copies or moves the file manager is doing right now are stopped.";
    const Case cases[] = {
        {Desktop::gnome,
         0,
         {"nautilus --gapplication-service", "nautilus -q"},
         "The file manager quits and reopens straight away." + copies,
         "Needs nautilus, which isn't installed."},
        {Desktop::xfce,
         0,
         {"thunar --daemon", "thunar -q", "xfce4-panel -r"},
         "The file manager and the panel quit and reopen straight away." + copies,
         "Needs thunar, which isn't installed."},
        {Desktop::cinnamon,
         0,
         {"nemo --no-default-window", "nemo -q"},
         "The file manager quits and reopens straight away." + copies,
         "Needs nemo, which isn't installed."},
        {Desktop::mate,
         0,
         {"caja --no-default-window", "caja -q", "mate-panel --replace"},
         "The file manager and the panel quit and reopen straight away." + copies,
         "Needs caja, which isn't installed."},
        {Desktop::kde,
         6,
         {"kquitapp6 plasmashell", "kstart plasmashell"},
         "The panel and the desktop quit and reopen straight away.",
         "Needs kquitapp6, which isn't installed."},
        {Desktop::kde,
         5,
         {"kquitapp5 plasmashell", "kstart5 plasmashell"},
         "The panel and the desktop quit and reopen straight away.",
         "Needs kquitapp5, which isn't installed."},
    };
    const char* tools[] = {"nautilus",   "thunar",    "xfce4-panel", "nemo",      "caja",
                           "mate-panel", "kquitapp6", "kstart",      "kquitapp5", "kstart5"};
    TempTree bin;
    for (const char* tool : tools) {
        bin.write(tool, "#!/bin/sh\nprintf '%s %s\\n' \"$(basename \"$0\")\" \"$*\" >> \"$KORVANE_TEST_LOG\"\n");
        bin.chmod(tool, 0755);
    }
    const Maintenance::ProgramLookup standIns = [&](const std::string& name) -> std::optional<std::string> {
        if (std::find(std::begin(tools), std::end(tools), name) == std::end(tools)) return std::nullopt;
        return bin / name;
    };
    const auto logged = [](const std::string& path) {
        std::vector<std::string> lines;
        std::istringstream text(test::exists(path) ? test::readFile(path) : std::string());
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    for (const auto& one : cases) {
        const std::string log =
            bin / ("log-" + std::to_string(static_cast<int>(one.desktop)) + "-" + std::to_string(one.plasma));
        test::ScopedEnvironment environment;
        environment.set("KORVANE_TEST_LOG", log);
        const MaintenanceTask task = Maintenance::makeTasks("/home/ann", standIns, one.desktop, one.plasma)[6];
        EXPECT_EQ(task.id, "finder");
        EXPECT_EQ(task.confirmation, one.confirmation);
        EXPECT_FALSE(task.cannotRun());
        EXPECT_EQ(Maintenance::run(task), std::nullopt) << one.log.front();
        // The started programs log from their own session, in their own time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::patience);
        while (logged(log).size() < one.log.size() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(logged(log), one.log);

        const MaintenanceTask bare = Maintenance::makeTasks("/home/ann", installed({}), one.desktop, one.plasma)[6];
        EXPECT_EQ(bare.missingToolText(), one.missing);
    }

    // A desktop Korvane doesn't know gets no restart and names no tool.
    const MaintenanceTask unknown = Maintenance::makeTasks("/home/ann", standIns, Desktop::unknown)[6];
    EXPECT_TRUE(unknown.cannotRun());
    EXPECT_EQ(unknown.missingToolText(), "Isn't available on this desktop.");
    EXPECT_EQ(Maintenance::run(unknown), "Isn't available on this desktop.");
}

// A pkexec of the test's own, first on PATH, running `script`.
struct StandInPkexec {
    explicit StandInPkexec(const std::string& script) {
        bin.write("pkexec", "#!/bin/sh\n" + script);
        bin.chmod("pkexec", 0755);
        environment.set("PATH", bin.path() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"));
    }
    TempTree bin;
    test::ScopedEnvironment environment;
};

// pkexec hands its place to the program, which then runs as root: Korvane's own limit
// can no longer stop it, so the limit goes along on root's side.
TEST(MaintenanceTest, AnAdminProgramCarriesItsTimeLimitAlong) {
    if (!Maintenance::findTool("timeout")) GTEST_SKIP() << "timeout is not installed";
    StandInPkexec pkexec("printf '%s\\n' \"$@\" > \"$KORVANE_TEST_LOG\"\nexec \"$@\"\n");
    const TempTree& bin = pkexec.bin;
    pkexec.environment.set("KORVANE_TEST_LOG", bin / "log");
    const ShellResult result = Maintenance::runAsAdmin("/bin/echo", {"-n", "--", "a b"});
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.output, "-- a b");
    std::vector<std::string> words;
    std::istringstream log(test::readFile(bin / "log"));
    for (std::string line; std::getline(log, line);) words.push_back(line);
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words.front(), *Maintenance::findTool("timeout"));
    EXPECT_EQ(std::vector<std::string>(words.end() - 4, words.end()),
              (std::vector<std::string>{"/bin/echo", "-n", "--", "a b"}));
    EXPECT_NE(std::find(words.begin(), words.end(), "600s"), words.end());
}

// The password prompt takes as long as the user takes: a pkexec that answers only after
// the limit has passed, then runs the program to success, has done its task.
TEST(MaintenanceTest, ASlowPasswordPromptThenSuccessIsDone) {
    if (!Maintenance::findTool("timeout")) GTEST_SKIP() << "timeout is not installed";
    StandInPkexec pkexec("sleep 2\nexec \"$@\"\n");
    const auto limit = std::chrono::seconds(1);
    const ShellResult done = Maintenance::runAsAdminWithin("/bin/echo", {"flushed"}, limit);
    EXPECT_EQ(done.status, 0);
    EXPECT_FALSE(done.timedOut);
    EXPECT_EQ(done.output, "flushed\n");
    const auto tasks = Maintenance::makeTasks("/home/ann", installed({"resolvectl"}), Maintenance::Desktop::gnome);
    const Maintenance::Runner admin = [limit](const std::string&, const std::vector<std::string>& arguments) {
        return Maintenance::runAsAdminWithin("/bin/echo", arguments, limit);
    };
    EXPECT_EQ(Maintenance::run(tasks[0], admin, admin), std::nullopt);
    // A program that outlasts the limit once it runs as root is stopped by timeout there.
    const ShellResult slow = Maintenance::runAsAdminWithin("/bin/sleep", {"5"}, limit);
    EXPECT_TRUE(slow.timedOut);
    EXPECT_EQ(slow.status, 124);
}

// A pkexec that never gets past its password prompt (no agent asks, a prompt left open)
// still runs as the user: Korvane stops it once twice the limit has passed, and says so.
TEST(MaintenanceTest, APasswordPromptThatNeverAnswersIsStoppedAndSaidSo) {
    StandInPkexec pkexec("sleep 600\n");
    const ShellResult stopped = Maintenance::runAsAdminWithin("/bin/echo", {"flushed"}, std::chrono::seconds(1));
    EXPECT_EQ(stopped.status, -1);
    EXPECT_FALSE(stopped.timedOut);
    EXPECT_EQ(stopped.output, "The password prompt got no answer within 2 seconds, so Korvane stopped it.");
}

TEST(MaintenanceTest, ADetachedStartThatFailsSaysWhy) {
    TempTree bin;
    bin.write("not-executable", "#!/bin/sh\n");
    const ShellResult refused = Maintenance::startDetached(bin / "not-executable", {});
    EXPECT_EQ(refused.status, -1);
    EXPECT_EQ(refused.output, "Couldn't start " + (bin / "not-executable") + ": Permission denied");
    EXPECT_EQ(Maintenance::startDetached(bin / "missing", {"-q"}).status, -1);
    EXPECT_EQ(Maintenance::startDetached("/bin/true", {}), (ShellResult{0, ""}));
}

// A task's program that hangs is stopped at the time limit instead of holding the
// page's one running task for ever.
TEST(MaintenanceTest, AHangingProgramIsStoppedAtTheTimeLimit) {
    TempTree bin;
    bin.write("hangs", "#!/bin/sh\nexec sleep 60\n");
    bin.chmod("hangs", 0755);
    const auto started = std::chrono::steady_clock::now();
    const ShellResult result = Maintenance::runAsUser(bin / "hangs", {}, std::chrono::milliseconds(200));
    EXPECT_TRUE(result.timedOut);
    EXPECT_NE(result.status, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

// A program started to keep running gets none of our open files and none of our
// blocked or ignored signals: it would hold the files for the whole session and
// never hear a SIGTERM.
TEST(MaintenanceTest, ADetachedProgramInheritsNoFilesOrSignalSettings) {
    TempTree bin;
    bin.write("report",
              "#!/bin/sh\n"
              "{ grep -E '^Sig(Blk|Ign):' /proc/$$/status; "
              "if [ -e /proc/$$/fd/$1 ]; then echo \"open $1\"; else echo \"closed $1\"; fi; } > \"$2.part\"\n"
              "mv \"$2.part\" \"$2\"\n");
    bin.chmod("report", 0755);
    const std::string log = bin / "log";

    const int leaked = ::open("/dev/null", O_RDONLY);  // no close-on-exec, as a library might leave one
    ASSERT_GE(leaked, 3);
    sigset_t blocked, before;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGHUP, &ignore, &previous), 0);

    const ShellResult started = Maintenance::startDetached(bin / "report", {std::to_string(leaked), log});
    // sh clears its signal mask when it starts, so the mask is read by a program that doesn't.
    const std::string status = bin / "status";
    const ShellResult copied = Maintenance::startDetached("/bin/cp", {"/proc/self/status", status});

    ::sigaction(SIGHUP, &previous, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::close(leaked);
    ASSERT_EQ(started, (ShellResult{0, ""}));
    ASSERT_EQ(copied, (ShellResult{0, ""}));
    const auto whole = [&] {
        return test::exists(log) && test::exists(status) &&
               test::readFile(status).find("Cpus_allowed") != std::string::npos;
    };
    // Both run detached, in their own time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::patience);
    while (!whole() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(whole());
    const std::string statusText = test::readFile(status);
    EXPECT_NE(statusText.find("SigBlk:\t0000000000000000\n"), std::string::npos) << statusText;
    const std::string report = test::readFile(log);
    EXPECT_NE(report.find("closed " + std::to_string(leaked)), std::string::npos) << report;
    // sh ignores nothing itself when started with every signal at its default.
    const auto ignored = report.find("SigIgn:\t");
    ASSERT_NE(ignored, std::string::npos) << report;
    const unsigned long long mask = std::stoull(report.substr(ignored + 8, 16), nullptr, 16);
    EXPECT_EQ(mask & (1ull << (SIGHUP - 1)), 0u) << report;
}

}  // namespace
}  // namespace korvane
