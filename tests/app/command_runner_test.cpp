// End-to-end runs of the built korvane executable on a temporary home with a
// Linux user's cache folders, no display and no session bus.

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "app/theme_icon.h"
#include "explorer/scan_scope.h"
#include "index/disk_index.h"
#include "support/linux_cache_places.h"
#include "support/process.h"
#include "support/temp_tree.h"

namespace korvane {
namespace {

using test::ProcessResult;
using test::TempTree;

// Every path below a folder with its kind and length, for "nothing else changed" checks.
std::map<std::string, std::string> listing(const std::string& root) {
    std::map<std::string, std::string> items;
    std::vector<std::string> pending = {""};
    while (!pending.empty()) {
        const std::string relative = pending.back();
        pending.pop_back();
        DIR* folder = ::opendir((root + "/" + relative).c_str());
        if (folder == nullptr) continue;
        while (dirent* entry = ::readdir(folder)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            const std::string path = relative.empty() ? name : relative + "/" + name;
            struct stat info;
            if (::lstat((root + "/" + path).c_str(), &info) != 0) continue;
            if (S_ISDIR(info.st_mode)) {
                items[path] = "folder";
                pending.push_back(path);
            } else {
                items[path] = std::to_string(info.st_size);
            }
        }
        ::closedir(folder);
    }
    return items;
}

class CommandLineRun : public ::testing::Test {
protected:
    TempTree home;
    TempTree runtime;  // the session's runtime folder, where cleans take turns

    void SetUp() override {
        home.writeSize(".cache/pip/http/wheels/big-wheel.whl", 60'000'000);
        home.writeSize(".npm/_cacache/content-v2/sha512/blob", 55'000'000);
        home.writeSize(".m2/repository/org/lib/1.0/lib-1.0.jar", 30'000);
        home.writeSize(".m2/repository/org/lib/1.0/lib-1.0.pom", 2'000);
        home.writeSize(".cache/huggingface/hub/model.safetensors", 2'000'000);
        home.write("Projects/app/package.json", "{}");
        home.writeSize("Projects/app/node_modules/left-pad/index.js", 3'000'000);
        home.writeSize("Documents/Invoice 2024.pdf", 2'000'000);
        home.write("Documents/old/invoice-draft.txt", "draft");
        home.write("Documents/notes.txt", "keep me");
    }

    std::string dataFolder() const { return home / "data"; }

    // `environment` entries come last, so they win over the run's own.
    ProcessResult korvane(const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment = {}) const {
        std::vector<std::string> argv = {KORVANE_EXE};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<std::string> variables = {"HOME=" + home.path(),
                                              "KORVANE_DATA_DIR=" + dataFolder(),
                                              "XDG_RUNTIME_DIR=" + runtime.path(),
                                              "DISPLAY=",
                                              "WAYLAND_DISPLAY=",
                                              "QT_QPA_PLATFORM=",
                                              "DBUS_SESSION_BUS_ADDRESS=",
                                              "XDG_CONFIG_HOME=",
                                              "XDG_CACHE_HOME=",
                                              "XDG_DATA_HOME=",
                                              "XDG_STATE_HOME="};
        variables.insert(variables.end(), environment.begin(), environment.end());
        return test::run(argv, variables);
    }

    // Runs korvane and checks its exit status and its whole output.
    void expectRun(const std::vector<std::string>& arguments, int status, const std::string& output) const {
        const auto result = korvane(arguments);
        std::string shown;
        for (const auto& word : arguments) shown += " " + word;
        EXPECT_EQ(result.status, status) << "korvane" << shown;
        EXPECT_EQ(result.output, output) << "korvane" << shown;
    }

    void saveIndex() {
        ::mkdir(dataFolder().c_str(), 0755);
        const auto index = DiskIndex::build(home.path(), 1'000'000, ScanScope::home().skipped(home.path()));
        index->save(ScanScope::home().indexFile(dataFolder()));
    }
};

const std::string usageText =
    "Korvane command-line tool\n"
    "\n"
    "  korvane report              Free space, cleanable caches and the biggest folders\n"
    "  korvane caches              Cleanable caches with their ids and sizes\n"
    "  korvane clean <id> --yes    Clean one cache (ids from `korvane caches`)\n"
    "  korvane plan [GB]           What a free-up plan would remove (nothing is changed)\n"
    "  korvane find <words>        Find files by name in the saved index\n"
    "\n"
    "Links for Shortcuts' Open URL action: korvane://report, korvane://clean?category=npm,\n"
    "korvane://plan?gb=20, korvane://find?q=invoice\n";

TEST_F(CommandLineRun, HelpPrintsTheUsageAndOtherWordsNeedADesktop) {
    // Ten lines and the line feed that ends the printed item; any word after is ignored,
    // and a clean or find without its word shows the usage too.
    ASSERT_EQ(std::count(usageText.begin(), usageText.end(), '\n'), 10);
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"help"}, {"--help"}, {"help", "clean"}, {"--help", "-x"}, {"clean"}, {"find"}}) {
        expectRun(arguments, 0, usageText);
    }
    // Anything that is not a command starts the tray app, which needs a display.
    for (const auto& arguments : std::vector<std::vector<std::string>>{{}, {"-h"}, {"Report"}}) {
        expectRun(arguments, 1, "Korvane needs a desktop session; see `korvane help` for the command line.\n");
    }
    EXPECT_FALSE(test::exists(dataFolder()));
}

TEST_F(CommandLineRun, CachesAndReportWithoutAnIndex) {
    const auto before = listing(home.path());
    expectRun({"caches"}, 0,
              "60 MB      pip              pip cache\n"
              "55 MB      npm              npm cache\n"
              "3 MB       projects         Project build folders\n"
              "2 MB       aimodels         AI models\n"
              "37 KB      maven            Maven repository\n");

    const auto report = korvane({"report"});
    EXPECT_EQ(report.status, 0);
    const std::regex shape(
        "[0-9.]+ (bytes|KB|MB|GB|TB) free of [0-9.]+ (KB|MB|GB|TB)\n\n"
        "Cleanable \\(120 MB\\):\n"
        "  60 MB      pip cache\n"
        "  55 MB      npm cache\n"
        "  3 MB       Project build folders\n"
        "  2 MB       AI models\n"
        "  37 KB      Maven repository\n");
    EXPECT_TRUE(std::regex_match(report.output, shape)) << report.output;
    // Nothing is written: no data folder, no history, no index.
    EXPECT_FALSE(test::exists(dataFolder()));
    EXPECT_EQ(listing(home.path()), before);
}

TEST_F(CommandLineRun, ReportWithAnIndexListsTheBiggestFolders) {
    saveIndex();
    const auto report = korvane({"report"});
    EXPECT_EQ(report.status, 0);
    const auto heading = report.output.find("\n\nBiggest folders:\n");
    ASSERT_NE(heading, std::string::npos) << report.output;
    EXPECT_EQ(report.output.substr(heading),
              "\n\nBiggest folders:\n"
              "  62 MB      ~/.cache\n"
              "  55 MB      ~/.npm\n"
              "  3 MB       ~/Projects\n"
              "  2 MB       ~/Documents\n"
              "  37 KB      ~/.m2\n");
}

TEST_F(CommandLineRun, CachesAndCleanMeasureWithTheSavedIndexAsLoaded) {
    const auto walked = korvane({"caches"}).output;
    saveIndex();
    EXPECT_EQ(korvane({"caches"}).output, walked);
    // The index is not brought up to date: what it holds is what is shown, and a folder
    // it never saw is measured on disk.
    test::removeTree(home / ".cache/pip/http");
    home.writeSize(".cache/go-build/00/entry-d", 4'000'000);
    std::string expected = walked;
    expected.insert(expected.find("3 MB       projects"), "4 MB       go               Go build cache\n");
    expectRun({"caches"}, 0, expected);
    expectRun({"clean", "pip"}, 1, "This would clean pip cache (60 MB). Add --yes to do it.\n");
}

// Browsers, Spotify and Yarn as they keep their caches on Linux, each counted under its
// row, and cleaning the row empties exactly those folders.
TEST_F(CommandLineRun, CachesCountBrowserSpotifyAndYarnCachesWhereLinuxKeepsThem) {
    home.writeSize(".cache/mozilla/firefox/k2x.default-release/cache2/entries/A1", 2'000'000);
    home.writeSize(".cache/google-chrome/Default/Cache/Cache_Data/f_000001", 1'500'000);
    home.writeSize(".cache/chromium/Default/Code Cache/js/index", 1'000'000);
    home.writeSize(".cache/spotify/Data/ab/abcdef.file", 2'500'000);
    home.writeSize(".cache/yarn/v6/npm-left-pad-1.3.0/package.tgz", 4'000'000);
    expectRun({"caches"}, 0,
              "60 MB      pip              pip cache\n"
              "55 MB      npm              npm cache\n"
              "7 MB       browsers         Browser & Spotify caches\n"
              "4 MB       yarn             Yarn cache\n"
              "3 MB       projects         Project build folders\n"
              "2 MB       aimodels         AI models\n"
              "37 KB      maven            Maven repository\n");

    const auto before = listing(home.path());
    expectRun({"clean", "browsers", "--yes"}, 0, "Freed 7 MB from Browser & Spotify caches.\n");
    const std::vector<std::string> emptied = {".cache/mozilla/", ".cache/google-chrome/", ".cache/chromium/",
                                              ".cache/spotify/"};
    auto expected = before;
    for (auto it = expected.begin(); it != expected.end();) {
        const bool inside = std::any_of(emptied.begin(), emptied.end(),
                                        [&](const std::string& folder) { return it->first.starts_with(folder); });
        it = inside ? expected.erase(it) : std::next(it);
    }
    EXPECT_EQ(listing(home.path()), expected);
}

// Every row's Linux places in one home: `korvane caches` lists each of those rows.
TEST_F(CommandLineRun, CachesListEveryRowWhoseLinuxPlaceIsFilled) {
    home.write(".config/user-dirs.dirs", test::debianUserDirs);
    std::set<std::string> expected = {"projects"};  // the fixture's node_modules
    for (const auto& [id, places] : test::linuxCachePlaces()) {
        expected.insert(id);
        for (const auto& place : places) {
            if (place == ".eslintcache") {
                home.writeSize(place, 5'000);
            } else {
                home.writeSize(place + "/entry", 5'000);
            }
        }
    }
    const auto result = korvane({"caches"});
    EXPECT_EQ(result.status, 0);
    std::set<std::string> listed;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line.substr(std::min<std::size_t>(11, line.size())));
        std::string id;
        words >> id;
        listed.insert(id);
    }
    EXPECT_EQ(listed, expected) << result.output;
}

// ~/.cache is a link and XDG_CACHE_HOME names its target: the rows are measured and
// cleaned through the target, so nothing is refused for the link.
TEST_F(CommandLineRun, ACacheFolderLinkedElsewhereIsCleanedThroughItsTarget) {
    const std::string store = home / "disk/cache";
    home.mkdir("disk");
    ASSERT_EQ(::rename((home / ".cache").c_str(), store.c_str()), 0);
    home.symlink(store, ".cache");
    home.writeSize("disk/cache/uv/archive-v0/wheel/data", 5'000'000);
    const std::vector<std::string> cacheHome = {"XDG_CACHE_HOME=" + store};
    const auto listed = korvane({"caches"}, cacheHome);
    EXPECT_EQ(listed.status, 0);
    EXPECT_NE(listed.output.find("5 MB       uv               uv cache\n"), std::string::npos) << listed.output;
    const auto cleaned = korvane({"clean", "uv", "--yes"}, cacheHome);
    EXPECT_EQ(cleaned.status, 0) << cleaned.output;
    EXPECT_EQ(cleaned.output, "Freed 5 MB from uv cache.\n");
    EXPECT_FALSE(test::exists(store + "/uv/archive-v0"));
    EXPECT_TRUE(test::exists(store + "/pip/http/wheels/big-wheel.whl"));
}

TEST_F(CommandLineRun, FindNeedsTheIndexAndListsLargestFirst) {
    expectRun({"find", "invoice"}, 1, "Open Korvane once so it can build its index.\n");
    saveIndex();
    expectRun({"find", "invoice"}, 0,
              "2 MB       ~/Documents/Invoice 2024.pdf\n"
              "4 KB       ~/Documents/old/invoice-draft.txt\n");
    expectRun({"find", "no-such-name"}, 0, "");
}

TEST_F(CommandLineRun, CleanPreviewsRefusesAndCleansOnlyTheChosenCategory) {
    const auto before = listing(home.path());
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string output;
    };
    const std::vector<Case> refusals = {
        {{"clean", "maven"}, 1, "This would clean Maven repository (37 KB). Add --yes to do it.\n"},
        {{"clean", "nothing-here", "--yes"}, 1, "No cache called 'nothing-here'. See `korvane caches`.\n"},
        {{"clean", "gradle", "--yes"}, 1, "No cache called 'gradle'. See `korvane caches`.\n"},  // measures 0
        {{"clean", "projects", "--yes"},
         1,
         "Project build folders needs choosing item by item; use the Korvane app.\n"},
        {{"clean", "projects"}, 1, "Project build folders needs choosing item by item; use the Korvane app.\n"},
    };
    for (const auto& refusal : refusals) expectRun(refusal.arguments, refusal.status, refusal.output);
    EXPECT_EQ(listing(home.path()), before);

    expectRun({"clean", "maven", "--yes"}, 0, "Freed 37 KB from Maven repository.\n");
    auto after = listing(home.path());
    auto expected = before;
    for (auto it = expected.begin(); it != expected.end();) {
        it = it->first.rfind(".m2/repository/", 0) == 0 ? expected.erase(it) : std::next(it);
    }
    EXPECT_EQ(after, expected);
}

// AI models are cleaned from the command line like any other cache: a preview without
// --yes, then Ollama's and Hugging Face's downloads removed, their folders kept, nothing
// else touched: Hugging Face's login token and settings stay. The plan still leaves them out.
TEST_F(CommandLineRun, CleanAIModelsPreviewsThenEmptiesBothModelFolders) {
    home.writeSize(".ollama/models/blobs/sha256-0a1b", 3'000'000);
    home.write(".cache/huggingface/token", "hf_secret");
    home.write(".cache/huggingface/stored_tokens", "[default]\nhf_token = hf_secret\n");
    home.write(".cache/huggingface/accelerate/default_config.yaml", "compute_environment: LOCAL_MACHINE\n");
    home.write(".ollama/models/manifests/registry.ollama.ai/library/tiny/latest", "{}");
    const auto before = listing(home.path());
    expectRun({"clean", "aimodels"}, 1, "This would clean AI models (5 MB). Add --yes to do it.\n");
    EXPECT_EQ(listing(home.path()), before);

    const auto planned = korvane({"plan"});
    EXPECT_EQ(planned.output.find("AI models"), std::string::npos) << planned.output;

    const auto cleaned = korvane({"clean", "aimodels", "--yes"});
    EXPECT_EQ(cleaned.status, 0) << cleaned.output;
    EXPECT_TRUE(std::regex_match(cleaned.output, std::regex("Freed 5(\\.[0-9]+)? MB from AI models\\.\n")))
        << cleaned.output;
    auto expected = before;
    for (auto it = expected.begin(); it != expected.end();) {
        const bool inside = it->first.starts_with(".ollama/models/") || it->first.starts_with(".cache/huggingface/hub/");
        it = inside ? expected.erase(it) : std::next(it);
    }
    EXPECT_EQ(listing(home.path()), expected);
    EXPECT_TRUE(test::exists(home / ".ollama/models"));
    EXPECT_TRUE(test::exists(home / ".cache/huggingface/hub"));
    EXPECT_TRUE(test::exists(home / ".cache/huggingface/token"));
    expectRun({"clean", "aimodels", "--yes"}, 1, "No cache called 'aimodels'. See `korvane caches`.\n");
}

TEST_F(CommandLineRun, PlanListsLargeSafeItemsAndRefusesGoalsBeyondRange) {
    expectRun({"plan"}, 0,
              "A free-up plan would clean 115 MB (nothing changed):\n"
              "  60 MB      pip cache: Re-downloaded when needed\n"
              "  55 MB      npm cache: Re-downloaded on the next install\n"
              "\nUse the Korvane tray app to include idle projects, old downloads and duplicates.\n");
    expectRun({"plan", "0"}, 0,
              "A free-up plan would clean 0 bytes (nothing changed):\n"
              "\nUse the Korvane tray app to include idle projects, old downloads and duplicates.\n");
    expectRun({"plan", "9223372037"}, 1, "That goal is too large: a plan can aim for at most 9223372036 GB.\n");
    for (const std::string goal : {"20GB", "0x10", "nan", "1e309", "99999999999999999999"}) {
        expectRun({"plan", goal}, 1, "Not a goal in gigabytes: " + goal + "\n");
    }
    EXPECT_FALSE(test::exists(dataFolder()));
}

// A home whose start-up files put fake tools first on the login shell's path and note
// every login shell, the way a version manager's slow start-up would be paid for.
class CommandLineTools : public CommandLineRun {
protected:
    TempTree outside;

    void SetUp() override {
        CommandLineRun::SetUp();
        const std::string bin = outside.mkdir("bin");
        for (const char* profile : {".profile", ".bash_profile", ".zprofile"}) {
            home.write(profile,
                       "echo login >> '" + outside / "logins" + "'\nPATH=\"" + bin + ":$PATH\"; export PATH\n");
        }
    }

    void writeDocker(const std::string& body) {
        outside.write("bin/docker", "#!/bin/sh\n" + body + "\n");
        outside.chmod("bin/docker", 0755);
    }

    int logins() const {
        const std::string text = test::readFile(outside / "logins");
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }
};

TEST_F(CommandLineTools, DockerIsCleanedLikeAnyOtherCategory) {
    writeDocker(
        "case \"$1 $2\" in\n"
        "  'system df') if [ -e '" +
        outside / "pruned" +
        "' ]; then echo 'Images|0B'; "
        "else echo 'Images|2GB (50%)'; echo 'Local Volumes|9GB'; fi ;;\n"
        "  'system prune') touch '" +
        outside / "pruned" +
        "' ;;\n"
        "  *) exit 1 ;;\n"
        "esac");
    const auto before = listing(home.path());
    expectRun({"clean", "docker"}, 1, "This would clean Docker (2 GB). Add --yes to do it.\n");
    EXPECT_FALSE(test::exists(outside / "pruned"));
    expectRun({"clean", "docker", "--yes"}, 0, "Freed 2 GB from Docker.\n");
    EXPECT_TRUE(test::exists(outside / "pruned"));
    auto after = listing(home.path());
    EXPECT_EQ(after, before);
}

TEST_F(CommandLineTools, ReportAsksTheLoginShellOnce) {
    writeDocker("[ \"$1 $2\" = 'system df' ] && echo 'Images|70MB' && exit 0\nexit 1");
    const auto result = korvane({"report"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.output.find("  70 MB      Docker\n"), std::string::npos) << result.output;
    EXPECT_EQ(logins(), 1);
}

// Korvane gives up on a Docker that never answers at its ten seconds, and stops it: the
// stand-in notes its process before it sleeps, and is gone once the command is through.
// A load can only make the wait longer, so the lower bound holds on any machine.
TEST_F(CommandLineTools, ADockerThatNeverAnswersCostsTenSecondsAndShowsNoSize) {
    const std::string pidFile = outside / "docker-pid";
    writeDocker("echo $$ > '" + pidFile + "'\nexec sleep 600");
    const auto before = listing(home.path());
    const auto started = std::chrono::steady_clock::now();
    const auto result = korvane({"caches"});
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output.find("docker"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("pip cache"), std::string::npos) << result.output;
    EXPECT_GE(took, std::chrono::seconds(9));
    const std::string noted = test::readFile(pidFile);
    ASSERT_FALSE(noted.empty()) << "Docker was never asked";
    const pid_t docker = static_cast<pid_t>(std::stol(noted));
    EXPECT_TRUE(test::endsWithin(docker)) << "the Docker that never answered was left running";
    if (::kill(docker, 0) == 0) ::kill(docker, SIGKILL);
    EXPECT_EQ(listing(home.path()), before);
}

TEST_F(CommandLineTools, CleaningOneCategoryMeasuresOnlyThatOne) {
    // A Docker that would hang for its whole time limit: naming another category must not
    // ask it, which it would note before anything else.
    writeDocker("echo asked >> '" + outside / "docker-asked" + "'\nexec sleep 600");
    expectRun({"clean", "maven"}, 1, "This would clean Maven repository (37 KB). Add --yes to do it.\n");
    EXPECT_FALSE(test::exists(outside / "docker-asked"));
    expectRun({"clean", "nothing-by-that-name"}, 1, "No cache called 'nothing-by-that-name'. See `korvane caches`.\n");
    EXPECT_FALSE(test::exists(outside / "docker-asked"));
}

// The libraries the dynamic loader maps for a program, one name a line, without running it.
std::string loadedLibraries(const std::string& program) {
    return test::run({program}, {"LD_TRACE_LOADED_OBJECTS=1"}).output;
}

TEST(CommandLineProgram, LoadsNeitherQtNorTheMediaLibraries) {
    const std::string commandLine = KORVANE_EXE;
    const std::string desktop = commandLine.substr(0, commandLine.rfind('/')) + "/korvane-desktop";
    const std::string forCommands = loadedLibraries(commandLine);
    const std::string forTheTray = loadedLibraries(desktop);
    ASSERT_NE(forCommands.find("libc.so"), std::string::npos) << forCommands;
    // The tray app does load them, so the check below can see them when they come back.
    for (const char* library : {"libQt6Core", "libQt6Widgets", "libvips", "libavcodec", "libheif"}) {
        EXPECT_NE(forTheTray.find(library), std::string::npos) << library << "\n" << forTheTray;
        EXPECT_EQ(forCommands.find(library), std::string::npos) << library << "\n" << forCommands;
    }
    for (const char* library : {"libQt6", "libavformat", "libavfilter", "libswscale", "libgtk", "libX11", "libGL"}) {
        EXPECT_EQ(forCommands.find(library), std::string::npos) << library << "\n" << forCommands;
    }
}

TEST(CommandLineProgram, TheReadmeShowsTheUsageTextAsItIs) {
    const std::string readme = test::readFile(KORVANE_SOURCE_DIR "/README.md");
    EXPECT_NE(readme.find("```text\n$ korvane help\n" + usageText + "```"), std::string::npos)
        << "README.md should quote `korvane help` exactly:\n"
        << usageText;
}

TEST_F(CommandLineRun, LaunchAtLoginSwitchWritesAndRemovesTheAutostartEntry) {
    const std::string entry = home / ".config/autostart/korvane.desktop";
    expectRun({"--launch-at-login", "on", "report"}, 0, "Launch at login: on\n");
    EXPECT_TRUE(test::exists(entry));
    expectRun({"--launch-at-login", "off", "--launch-at-login", "on"}, 0, "Launch at login: off\n");
    EXPECT_FALSE(test::exists(entry));
    expectRun({"--launch-at-login", "on"}, 0, "Launch at login: on\n");

    // Every value but "on" switches it off; what is printed is read back from the entry.
    for (const std::string value : {"yes", "ON", "1", "", "of", "off ", "on "}) {
        expectRun({"--launch-at-login", "on"}, 0, "Launch at login: on\n");
        expectRun({"--launch-at-login", value}, 0, "Launch at login: off\n");
        EXPECT_FALSE(test::exists(entry)) << value;
    }
    EXPECT_FALSE(test::exists(dataFolder()));
}

// As the last argument the option has no value: the rest of the arguments decide, and the
// login item is left as it was.
TEST_F(CommandLineRun, LaunchAtLoginAsTheLastArgumentIsIgnored) {
    const std::string entry = home / ".config/autostart/korvane.desktop";
    expectRun({"--launch-at-login", "on"}, 0, "Launch at login: on\n");
    const std::string written = test::readFile(entry);

    const auto report = korvane({"report", "--launch-at-login"});
    EXPECT_EQ(report.status, 0) << report.output;
    EXPECT_NE(report.output.find("\nCleanable (120 MB):\n  60 MB      pip cache\n"), std::string::npos)
        << report.output;
    expectRun({"help", "--launch-at-login"}, 0, usageText);
    // Alone it starts the tray app, as korvane without arguments does; with no display
    // here both say the same.
    const auto plain = korvane({});
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.output, "Korvane needs a desktop session; see `korvane help` for the command line.\n");
    expectRun({"--launch-at-login"}, plain.status, plain.output);
    EXPECT_EQ(test::readFile(entry), written);
}

// The entry names Korvane's icon, installed with it where the desktop's icon themes look
// (hicolor, under the user's data folder); Qt's theme lookup, as a desktop would, finds it.
TEST_F(CommandLineRun, TheLoginEntrysIconIsInstalledWithIt) {
    expectRun({"--launch-at-login", "on"}, 0, "Launch at login: on\n");
    const auto name = test::iconOfEntry(test::readFile(home / ".config/autostart/korvane.desktop"));
    ASSERT_TRUE(name);
    const QImage picture = test::hicolorIcon(*name, home / ".local/share/icons");
    ASSERT_FALSE(picture.isNull()) << *name;
    EXPECT_GT(test::opaquePixels(picture), 64 * 64 / 2) << "the icon draws something";

    // Switching off leaves the icon, which the applications entry names too.
    expectRun({"--launch-at-login", "off"}, 0, "Launch at login: off\n");
    EXPECT_TRUE(test::exists(home / ".local/share/icons/hicolor/scalable/apps/korvane.svg"));
}

}  // namespace
}  // namespace korvane
