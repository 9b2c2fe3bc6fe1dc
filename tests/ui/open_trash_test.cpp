// "gio open trash:///", the way to the Trash when no file manager answers on the bus: a
// gio that hangs is ended with everything it started, at its time limit or when the app
// quits, whichever comes first, and a caller gone meanwhile hears nothing of it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/patience.h"
#include "support/process.h"
#include "support/scoped_environment.h"
#include "support/temp_tree.h"
#include "ui/file_commands.h"
#include "ui/run_until.h"

namespace korvane::test {

namespace {

// Stand-ins for gio that never answer. Each writes the ids of its processes to "pids"
// beside itself, one a line, once they all run.
struct StandIn {
    const char* what;
    const char* script;
    std::size_t processes;
};

const std::vector<StandIn> standIns = {
    {"gio hangs", "echo $$ >> \"$here/pids\"\nexec sleep 1000\n", 1},
    {"gio and its child ignore SIGTERM",
     "trap '' TERM\nsleep 1000 </dev/null >/dev/null 2>&1 &\necho $! >> \"$here/pids\"\necho $$ >> \"$here/pids\"\n"
     "wait\n",
     2},
    {"gio ends at SIGTERM but its child ignores it",
     "(trap '' TERM; exec sleep 1000) </dev/null >/dev/null 2>&1 &\necho $! >> \"$here/pids\"\n"
     "echo $$ >> \"$here/pids\"\nwait\n",
     2},
};

// Writes the stand-in as "gio" into folder/bin.
void writeStandIn(TempTree& tree, const std::string& folder, const StandIn& standIn) {
    tree.write(folder + "/bin/gio", "#!/bin/sh\nhere=" + shellQuote(tree / folder) + "\n" + standIn.script);
    tree.chmod(folder + "/bin/gio", 0755);
}

// One process, told apart from a later one with the same id by its start time.
struct Identity {
    pid_t pid = 0;
    std::string startTime;
};

// The state letter and start time in /proc/PID/stat; empty when there is no such process.
std::pair<char, std::string> statOf(pid_t pid) {
    const std::string line = readFile("/proc/" + std::to_string(pid) + "/stat");
    const auto nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos) return {};
    std::istringstream fields(line.substr(nameEnd + 1));
    std::string field;
    std::vector<std::string> values;
    while (fields >> field) values.push_back(field);
    // After the name: state, then 18 fields up to the start time.
    if (values.size() < 20 || values[0].size() != 1) return {};
    return {values[0][0], values[19]};
}

// Whether it still runs; a zombie is over, waiting only for its parent to notice.
bool runs(const Identity& process) {
    const auto [state, startTime] = statOf(process.pid);
    return state != 0 && state != 'Z' && state != 'X' && startTime == process.startTime;
}

// The processes a stand-in has written down, once all `count` are; empty when they are
// not within the patience given. Waits without taking the app's events, so no time limit
// can end the stand-in before it is ready.
std::vector<Identity> readyProcesses(const std::string& pidsFile, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string text = readFile(pidsFile);
        std::vector<Identity> found;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            const pid_t pid = static_cast<pid_t>(std::atoi(line.c_str()));
            if (pid > 1) found.push_back({pid, statOf(pid).second});
        }
        if (!text.empty() && text.back() == '\n' && found.size() == count) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {};
}

// The processes as "pid start-time" lines, read back by identitiesIn.
void writeIdentities(const std::string& file, const std::vector<Identity>& processes) {
    std::string lines;
    for (const auto& process : processes) lines += std::to_string(process.pid) + " " + process.startTime + "\n";
    if (FILE* out = std::fopen(file.c_str(), "w")) {
        std::fputs(lines.c_str(), out);
        std::fclose(out);
    }
}

std::vector<Identity> identitiesIn(const std::string& file) {
    std::vector<Identity> processes;
    std::istringstream lines(readFile(file));
    for (Identity process; lines >> process.pid >> process.startTime;) processes.push_back(process);
    return processes;
}

// Whether its parent has taken its end (no zombie is left of it).
bool reaped(const Identity& process) {
    const auto [state, startTime] = statOf(process.pid);
    return state == 0 || startTime != process.startTime;
}

bool anyRuns(const std::vector<Identity>& processes) {
    for (const auto& process : processes) {
        if (runs(process)) return true;
    }
    return false;
}

// Whatever a failing run left behind goes when the test ends.
struct Leftovers {
    std::vector<Identity> processes;
    ~Leftovers() {
        for (const auto& process : processes) {
            if (runs(process)) ::kill(process.pid, SIGKILL);
        }
    }
};

// No file manager on the bus: openTrash goes straight to gio, at the moment it is called.
class NoBus {
public:
    NoBus() : saved_(FileCommands::services()) {
        FileCommands::services().bus = QDBusConnection(QStringLiteral("korvane-test-no-bus"));
    }
    ~NoBus() { FileCommands::services() = saved_; }
    NoBus(const NoBus&) = delete;
    NoBus& operator=(const NoBus&) = delete;

private:
    FileCommands::Services saved_;
};

// What a caller heard; the callback writes into it, so a call after it is gone is a
// use after free.
struct Caller : QObject {
    int told = 0;
};

std::string searchPath(const std::string& bin) {
    const char* path = std::getenv("PATH");
    return bin + ":" + (path ? path : "/usr/bin:/bin");
}

const char* quitRoot = "KORVANE_TEST_GIO_QUIT_ROOT";

}  // namespace

// Past its limit the stand-in is ended with every process it started, whether it takes
// SIGTERM or not; a caller still there is told once that nothing opened, one gone hears
// nothing.
TEST(OpenTrashWithGio, AGioPastItsLimitEndsWithAllItStartedAndOnlyAPresentCallerIsTold) {
    NoBus noBus;
    TempTree tree;
    struct Run {
        std::string what;
        std::string folder;
        std::size_t processes;
        bool callerStays;
        std::unique_ptr<Caller> caller;
        std::vector<Identity> started;
    };
    std::vector<Run> runs;
    for (std::size_t index = 0; index < standIns.size(); ++index) {
        runs.push_back(
            {standIns[index].what, "stays" + std::to_string(index), standIns[index].processes, true, nullptr, {}});
        runs.push_back(
            {standIns[index].what, "gone" + std::to_string(index), standIns[index].processes, false, nullptr, {}});
    }
    int toldAfterGone = 0;
    Leftovers leftovers;
    for (std::size_t index = 0; index < runs.size(); ++index) {
        auto& run = runs[index];
        writeStandIn(tree, run.folder, standIns[index / 2]);
        ScopedEnvironment environment;
        environment.set("PATH", searchPath(tree / (run.folder + "/bin")));
        run.caller = std::make_unique<Caller>();
        FileCommands::openTrash(
            run.caller.get(),
            [caller = run.caller.get(), stays = run.callerStays, &toldAfterGone] {
                ++caller->told;
                if (!stays) ++toldAfterGone;
            },
            std::chrono::milliseconds(0));
    }
    // The limit has passed for every run; it is acted on at the next turn of the event loop.
    for (auto& run : runs) {
        run.started = readyProcesses(tree / (run.folder + "/pids"), run.processes);
        ASSERT_EQ(run.started.size(), run.processes) << run.what << ": the stand-in did not start";
        leftovers.processes.insert(leftovers.processes.end(), run.started.begin(), run.started.end());
        if (!run.callerStays) run.caller.reset();
    }

    // Once gio's end is taken (it is the last it wrote down), its run has heard all it will.
    const auto over = [&] {
        for (const auto& run : runs) {
            if (anyRuns(run.started) || !reaped(run.started.back())) return false;
        }
        return true;
    };
    ASSERT_TRUE(runUntil(over, patience)) << [&] {
        std::string left;
        for (const auto& run : runs) {
            if (anyRuns(run.started)) left += run.what + (run.callerStays ? " (caller stays); " : " (caller gone); ");
        }
        return left;
    }();
    for (auto& run : runs) {
        if (run.caller) {
            EXPECT_EQ(run.caller->told, 1) << run.what;
        }
    }
    EXPECT_EQ(toldAfterGone, 0);
}

// The app quits while gio still runs, long before its limit: nothing of gio's is left.
// A copy of this test program stands in for the app, quitting the way the app does (the
// event loop ends, then the process exits without tearing its objects down).
TEST(OpenTrashWithGio, QuittingTheAppEndsAGioStillRunningWithAllItStarted) {
    TempTree tree;
    for (std::size_t index = 0; index < standIns.size(); ++index) {
        writeStandIn(tree, std::to_string(index), standIns[index]);
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const auto app = run({"timeout", "120", self, "--gtest_also_run_disabled_tests",
                          "--gtest_filter=OpenTrashWithGio.DISABLED_TheAppThatQuits"},
                         {std::string(quitRoot) + "=" + tree.path()});
    // Who the stand-ins were, as the app saw them running: an id read only now may already
    // belong to another process.
    Leftovers leftovers;
    std::vector<std::vector<Identity>> started;
    for (std::size_t index = 0; index < standIns.size(); ++index) {
        started.push_back(identitiesIn(tree / (std::to_string(index) + "/identities")));
        leftovers.processes.insert(leftovers.processes.end(), started.back().begin(), started.back().end());
    }
    ASSERT_EQ(readFile(tree / "quit"), "quit") << app.output;
    EXPECT_EQ(app.status, 0) << app.output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience);
    while (anyRuns(leftovers.processes) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (std::size_t index = 0; index < standIns.size(); ++index) {
        ASSERT_EQ(started[index].size(), standIns[index].processes) << standIns[index].what;
        EXPECT_FALSE(anyRuns(started[index])) << standIns[index].what;
    }
}

// The app of the test above: opens the Trash through each stand-in, quits once they all
// run, and exits as the app does.
TEST(OpenTrashWithGio, DISABLED_TheAppThatQuits) {
    const char* root = std::getenv(quitRoot);
    if (root == nullptr) GTEST_SKIP() << "run by QuittingTheAppEndsAGioStillRunningWithAllItStarted";
    NoBus noBus;
    Caller caller;
    for (std::size_t index = 0; index < standIns.size(); ++index) {
        ScopedEnvironment environment;
        environment.set("PATH", searchPath(std::string(root) + "/" + std::to_string(index) + "/bin"));
        FileCommands::openTrash(
            &caller, [&caller] { ++caller.told; }, std::chrono::hours(1));
    }
    for (std::size_t index = 0; index < standIns.size(); ++index) {
        const std::string folder = std::string(root) + "/" + std::to_string(index);
        const auto started = readyProcesses(folder + "/pids", standIns[index].processes);
        ASSERT_EQ(started.size(), standIns[index].processes);
        writeIdentities(folder + "/identities", started);
    }
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    // Quitting tells nobody.
    const std::string said = caller.told == 0 ? "quit" : "told";
    if (FILE* marker = std::fopen((std::string(root) + "/quit").c_str(), "w")) {
        std::fputs(said.c_str(), marker);
        std::fclose(marker);
    }
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace korvane::test
