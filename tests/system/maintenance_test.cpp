// The maintenance task list and its runner, with recording runners in place of the
// system programs and a real temporary home for the thumbnail cache.

#include <gtest/gtest.h>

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
    const auto tasks = Maintenance::makeTasks("/home/ann", installed({"resolvectl", "sync", "sysctl", "fc-cache",
                                                                      "balooctl", "nautilus", "update-mime-database"}));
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
    const auto bare = Maintenance::makeTasks("/home/ann", installed({}));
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
    const auto tasks =
        Maintenance::makeTasks("/home/ann", installed({"resolvectl", "sync", "sysctl", "fc-cache", "updatedb"}));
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
    const auto tasks = Maintenance::makeTasks(home.path(), installed({}));
    Recorder recorder;
    EXPECT_EQ(Maintenance::run(tasks[5], recorder.runner("user"), recorder.runner("admin")), std::nullopt);
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_TRUE(test::exists(home / ".cache/thumbnails"));
    EXPECT_FALSE(test::exists(home / ".cache/thumbnails/large"));
    EXPECT_FALSE(test::exists(home / ".cache/thumbnails/link"));
    EXPECT_TRUE(test::exists(home / "Pictures/photo.png"));
    EXPECT_TRUE(test::exists(home / ".cache/other/keep"));
}

}  // namespace
}  // namespace korvane
