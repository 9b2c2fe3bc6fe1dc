// korvane without a command word becomes korvane-desktop, the program beside its own real
// file: never one named by argv[0], the current folder or PATH, and when none can be
// started it says so and exits with status 1.

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/own_namespace.h"
#include "support/process.h"
#include "support/temp_tree.h"

extern char** environ;

namespace korvane::test {
namespace {

// A program that would run instead of the tray app if Korvane looked in the wrong place.
void plantImposter(TempTree& tree, const std::string& folder) {
    tree.write(folder + "/korvane-desktop", "#!/bin/sh\necho imposter ran\ntouch \"$(dirname \"$0\")/ran\"\n");
    tree.chmod(folder + "/korvane-desktop", 0755);
}

std::vector<std::string> withoutDisplay(const TempTree& tree) {
    return {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "HOME=" + tree.path(), "XDG_RUNTIME_DIR=" + tree.path(),
            "ASAN_OPTIONS=detect_leaks=0"};
}

TEST(LaunchTest, TheTrayAppIsTheProgramBesideTheRealFile) {
    TempTree tree;
    plantImposter(tree, "elsewhere");
    plantImposter(tree, "home/.local/bin");
    tree.symlink(KORVANE_EXE, "home/.local/bin/korvane");
    // Installed as a link beside an imposter, started under a false name from a folder
    // that holds another one which PATH names too: the real korvane-desktop answers (it
    // says there is no display here).
    const std::string elsewhere = tree / "elsewhere";
    const auto result = run({"bash", "-c",
                             "cd \"$1\" && PATH=\"$1:$PATH\" exec -a \"$1/korvane\" \"$2\"", "bash", elsewhere,
                             tree / "home/.local/bin/korvane"},
                            withoutDisplay(tree));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "Korvane needs a desktop session; see `korvane help` for the command line.\n");
    EXPECT_FALSE(exists(tree / "elsewhere/ran"));
    EXPECT_FALSE(exists(tree / "home/.local/bin/ran"));
}

TEST(LaunchTest, ATrayAppThatCannotStartIsNamedWithItsReason) {
    struct Case {
        const char* name;
        const char* desktopMode;  // nullptr: no korvane-desktop beside the copy
        const char* reason;
    };
    for (const Case& each : {Case{"missing", nullptr, "No such file or directory"},
                             Case{"not executable", "0644", "Permission denied"}}) {
        SCOPED_TRACE(each.name);
        TempTree tree;
        const auto copied = shell("cp " + shellQuote(KORVANE_EXE) + " " + shellQuote(tree / "korvane"));
        ASSERT_EQ(copied.status, 0) << copied.output;
        if (each.desktopMode) {
            tree.write("korvane-desktop", "#!/bin/sh\necho should not run\n");
            tree.chmod("korvane-desktop", 0644);
        }
        const auto result = run({tree / "korvane"}, withoutDisplay(tree));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "Korvane's tray app could not start (" + (tree / "korvane-desktop") + ": " +
                                     each.reason + "); the command line still works: see `korvane help`.\n");
    }
}

// A korvane copied somewhere without its tray app would write an entry that starts nothing
// at login; something else of that name (a folder) is no tray app either.
TEST(LaunchTest, LaunchAtLoginRefusesAKorvaneWithoutItsTrayApp) {
    struct Case {
        const char* name;
        void (*plant)(TempTree&);  // what stands beside the copy as korvane-desktop
    };
    const Case refused[] = {
        {"nothing", [](TempTree&) {}},
        {"a folder",
         [](TempTree& tree) {
             tree.mkdir("copy/korvane-desktop");
             tree.chmod("copy/korvane-desktop", 0755);
         }},
        {"a link to a folder", [](TempTree& tree) { tree.symlink(tree.mkdir("folder"), "copy/korvane-desktop"); }},
    };
    for (const Case& each : refused) {
        SCOPED_TRACE(each.name);
        TempTree tree;
        const auto copied = shell("mkdir " + shellQuote(tree / "copy") + " && cp " + shellQuote(KORVANE_EXE) + " " +
                                  shellQuote(tree / "copy/korvane"));
        ASSERT_EQ(copied.status, 0) << copied.output;
        each.plant(tree);
        const std::string home = tree.mkdir("home");
        const std::vector<std::string> environment = {
            "DISPLAY=",         "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=",           "HOME=" + home,
            "XDG_CONFIG_HOME=", "XDG_DATA_HOME=",   "ASAN_OPTIONS=detect_leaks=0"};
        const auto result = run({tree / "copy/korvane", "--launch-at-login", "on"}, environment);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "Couldn't change launch at login: There is no korvane-desktop beside " +
                                     (tree / "copy/korvane") + ", so nothing would start at login.\n");
        EXPECT_FALSE(exists(home + "/.config/autostart/korvane.desktop"));

        // With a tray app beside it (here a link to one) the same copy switches it on.
        std::filesystem::remove(tree / "copy/korvane-desktop");
        tree.write("programs/korvane-desktop", "#!/bin/sh\nexit 0\n");
        tree.chmod("programs/korvane-desktop", 0755);
        tree.symlink(tree / "programs/korvane-desktop", "copy/korvane-desktop");
        const auto switched = run({tree / "copy/korvane", "--launch-at-login", "on"}, environment);
        EXPECT_EQ(switched.status, 0) << switched.output;
        EXPECT_EQ(switched.output, "Launch at login: on\n");
        EXPECT_TRUE(exists(home + "/.config/autostart/korvane.desktop"));
    }
}

// A runtime folder too deep for a socket's name: the launch says so at once instead of
// waiting for an instance that cannot exist.
TEST(LaunchTest, ASocketThatCannotBeMadeIsNamed) {
    TempTree tree;
    const std::string runtime = tree.mkdir(std::string(60, 'r') + "/" + std::string(60, 'u'));
    ::chmod(runtime.c_str(), 0700);
    const auto result = run({KORVANE_EXE}, {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=offscreen",
                                            "HOME=" + tree.mkdir("home"), "XDG_RUNTIME_DIR=" + runtime,
                                            "KORVANE_DATA_DIR=" + (tree / "data"), "ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("Korvane can't listen for later launches at " + runtime + "/korvane.socket: "),
              std::string::npos)
        << result.output;
}

// Runs korvane with `arguments` in `folder` where /proc is not mounted, its output going to
// `output`; its exit status, `namespaceRefused`, or above 99 when it could not be run.
int runWithoutProc(const std::vector<std::string>& arguments, const std::string& folder, const std::string& output,
                   const std::string& home) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (!text.starts_with("DISPLAY=") && !text.starts_with("WAYLAND_DISPLAY=") &&
            !text.starts_with("QT_QPA_PLATFORM=") && !text.starts_with("ASAN_OPTIONS=") &&
            !text.starts_with("HOME=") && !text.starts_with("XDG_CONFIG_HOME=")) {
            environment.push_back(text);
        }
    }
    // The sanitizer's leak check needs /proc itself.
    environment.push_back("ASAN_OPTIONS=detect_leaks=0");
    environment.push_back("HOME=" + home);
    std::vector<char*> envp;
    for (auto& text : environment) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::vector<std::string> words{KORVANE_EXE};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    return inOwnNamespace([&]() -> int {
        if (::mount("none", "/proc", "tmpfs", 0, nullptr) != 0) return namespaceRefused;
        const pid_t child = ::fork();
        if (child < 0) return 100;
        if (child == 0) {
            const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (out < 0 || ::chdir(folder.c_str()) != 0) ::_exit(101);
            ::dup2(out, 1);
            ::dup2(out, 2);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(102);
        }
        int status = 0;
        if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 103;
        return WEXITSTATUS(status);
    });
}

// Where /proc is not mounted nothing says where korvane is: it must not fall back to a
// program of the same name in the current folder, nor write an autostart entry that
// starts nothing and call it switched on.
TEST(LaunchTest, WithoutProcNoUnknownProgramIsStartedOrNamed) {
    struct Case {
        std::vector<std::string> arguments;
        const char* said;
    };
    for (const Case& each : {Case{{}, "Korvane's tray app could not start: /proc does not say where korvane is"},
                             Case{{"--launch-at-login", "on"},
                                  "Couldn't change launch at login: Korvane can't tell where its own program is (/proc "
                                  "is not mounted)."}}) {
        SCOPED_TRACE(each.said);
        TempTree tree;
        plantImposter(tree, "here");
        const std::string output = tree / "output";
        const int status = runWithoutProc(each.arguments, tree / "here", output, tree.mkdir("home"));
        if (status == namespaceRefused) GTEST_SKIP() << "no mount namespace of our own here";
        EXPECT_EQ(status, 1) << readFile(output);
        EXPECT_FALSE(exists(tree / "here/ran")) << readFile(output);
        EXPECT_FALSE(exists(tree / "home/.config/autostart/korvane.desktop"));
        EXPECT_NE(readFile(output).find(each.said), std::string::npos) << readFile(output);
    }
}

}  // namespace
}  // namespace korvane::test
