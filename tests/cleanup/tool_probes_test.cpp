// The Docker and Homebrew probes: the size texts the tools print, and how each
// answer (or its absence) becomes a byte count.

#include "cleanup/tool_probes.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane {
namespace {

// Answers every command line with the given result and remembers the lines.
struct ScriptedShell {
    explicit ScriptedShell(ShellResult result) : answer(std::move(result)) {}
    ShellResult answer;
    std::vector<std::string> lines;
    ShellRun run() {
        return [this](const std::string& line) {
            lines.push_back(line);
            return answer;
        };
    }
};

TEST(ToolProbes, ParseSize) {
    const std::pair<std::string, std::optional<std::int64_t>> cases[] = {
        {"1.5GB (30%)", 1'500'000'000},
        {"512kB", 512'000},
        {"512KB", 512'000},
        {"0B", 0},
        {"2TB", 2'000'000'000'000},
        {"1.2345MB", 1'234'500},
        {"0.5B", 1},  // halves away from zero
        {"12 MB", std::nullopt},
        {"3.2MiB", std::nullopt},
        {"", std::nullopt},
        {"GB", std::nullopt},
        {"abcGB", std::nullopt},
        {"infGB", std::nullopt},
        {"1e300TB", std::nullopt},
    };
    for (const auto& [text, bytes] : cases) EXPECT_EQ(DockerInfo::parseSize(text), bytes) << text;
}

TEST(ToolProbes, DockerCountsEverythingButVolumes) {
    ScriptedShell shell(
        ShellResult{0, "Images|2GB (50%)\nLocal Volumes|5GB (100%)\n\nBuild Cache|300MB\nContainers|junk\n"});
    EXPECT_EQ(DockerInfo::reclaimable(shell.run()), 2'300'000'000);
    EXPECT_EQ(shell.lines, std::vector<std::string>{"docker system df --format '{{.Type}}|{{.Reclaimable}}'"});

    // Leading bars make empty pieces, which do not use up the one split.
    ScriptedShell leadingBars(ShellResult{0, "|Images|1GB\n||Local Volumes|4GB\n|700MB\n"});
    EXPECT_EQ(DockerInfo::reclaimable(leadingBars.run()), 1'700'000'000);

    ScriptedShell empty(ShellResult{0, ""});
    EXPECT_EQ(DockerInfo::reclaimable(empty.run()), 0);
    ScriptedShell failing(ShellResult{1, "Cannot connect to the Docker daemon"});
    EXPECT_EQ(DockerInfo::reclaimable(failing.run()), std::nullopt);
}

TEST(ToolProbes, HomebrewReadsTheDryRunSummary) {
    const std::pair<std::string, std::int64_t> cases[] = {
        {"Would remove: /x (1MB)\n==> This operation would free approximately 1.2 GB of disk space.\n", 1'200'000'000},
        {"This operation would free approximately 650.3MB of disk space.", 650'300'000},
        {"Would remove nothing", 0},
        {"approximately 1..2GB", 0},
        {"approximately 2 KB", 2'000},
        {"approximately 12 B and approximately 3MB", 12},
        {"approximately nothing, then approximately 3MB", 3'000'000},
        {"approximately 5 XB", 0},
        {"approximately 5\tGB", 0},  // the tab matches but only spaces are removed
    };
    for (const auto& [output, bytes] : cases) EXPECT_EQ(HomebrewInfo::parseDryRun(output), bytes) << output;

    ScriptedShell working(ShellResult{0, "nothing to clean"});
    EXPECT_EQ(HomebrewInfo::reclaimable(working.run()), 0);
    EXPECT_EQ(working.lines,
              std::vector<std::string>{"command -v brew >/dev/null && brew cleanup -s --dry-run 2>/dev/null"});
    ScriptedShell missing(ShellResult{127, ""});
    EXPECT_EQ(HomebrewInfo::reclaimable(missing.run()), std::nullopt);
}

// Odd answers from a tool: totals near the 64-bit limit stop there instead of wrapping,
// and a summary with an endless number is read without exhausting the stack.
TEST(ToolProbes, HostileAnswersGiveSaneFigures) {
    ScriptedShell huge(ShellResult{0, "Images|9000000TB\nContainers|9000000TB\nBuild Cache|9000000TB\n"});
    EXPECT_EQ(DockerInfo::reclaimable(huge.run()), std::numeric_limits<std::int64_t>::max());

    const std::string endless = "would free approximately " + std::string(2'000'000, '1') + "GB of disk space";
    EXPECT_EQ(HomebrewInfo::parseDryRun(endless), 0);
    const std::string dots = "approximately " + std::string(2'000'000, '.') + " and more";
    EXPECT_EQ(HomebrewInfo::parseDryRun(dots), 0);
}

}  // namespace
}  // namespace korvane
