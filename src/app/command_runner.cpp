/*
 * Runs one parsed command of the command-line mode and prints its result as plain lines. run picks
 * a handler by the command's kind. report, caches and plan build the catalog with every category,
 * measure each, keep those above zero bytes and sort them largest first, while clean asks the
 * catalog only for what its one id needs. Sizes come from the saved home index when it loads and
 * from walking the paths when it doesn't; Docker's size comes from the cleaner. Each handler
 * returns 0 on success and 1 when it refuses or fails.
 */
#include "app/command_runner.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cleanup/byte_format.h"
#include "cleanup/catalog.h"
#include "cleanup/cleaner.h"
#include "cleanup/free_up_planner.h"
#include "cleanup/path_display.h"
#include "cleanup/path_guard.h"
#include "cleanup/project_scanner.h"
#include "cleanup/shell.h"
#include "explorer/scan_scope.h"
#include "index/disk_index.h"
#include "index/disk_status.h"
#include "index/downloads_scanner.h"
#include "index/find_query.h"
#include "index/size_scanner.h"
#include "platform/data_folder.h"
#include "platform/xdg.h"

namespace korvane::CommandRunner {

const std::string_view usage =
    "Korvane command-line tool\n"
    "\n"
    "  korvane report              Free space, cleanable caches and the biggest folders\n"
    "  korvane caches              Cleanable caches with their ids and sizes\n"
    "  korvane clean <id> --yes    Clean one cache (ids from `korvane caches`)\n"
    "  korvane plan [GB]           What a free-up plan would remove (nothing is changed)\n"
    "  korvane find <words>        Find files by name in the saved index\n"
    "\n"
    "Links for Shortcuts' Open URL action: korvane://report, korvane://clean?category=npm,\n"
    "korvane://plan?gb=20, korvane://find?q=invoice";

namespace {

using Measured = std::vector<std::pair<CleanCategory, std::int64_t>>;

// report prints at most this many cleanable categories, then at most biggestFolderRows folders;
// caches prints every measured row.
constexpr std::size_t reportRows = 12;
constexpr std::size_t biggestFolderRows = 8;
// The index is asked for at most this many find results.
constexpr int findLimit = 40;
// The project walk's depth below its roots, and how many days old a downloaded installer must be
// to count; both are used only when pick lists are asked for.
constexpr int projectDepth = 6;
constexpr int oldInstallerDays = 30;

// The text cut or padded with spaces to exactly `width` characters, so columns line up.
std::string column(std::string text, std::size_t width) {
    // resize both cuts and pads: "abc" at width 5 becomes "abc  ", and a 20-character id at width
    // 16 loses its last 4 characters.
    text.resize(width, ' ');
    return text;
}

std::string sizeColumn(std::int64_t bytes) {
    // Sizes fill an 11-character column, so the text after them starts at the same place on every
    // line.
    return column(ByteFormat::longText(bytes), 11);
}

// A plan takes none of the categories that the app cleans only on their own (pick lists,
// AI models), nor Docker, whose size only its tool knows.
bool leftOutOfPlans(const CleanCategory& category) {
    return category.cleansAlone() || category.isDocker;
}

void line(std::ostream& out, std::string_view text) {
    out << text << '\n';
}

std::shared_ptr<const DiskIndex> loadHomeIndex() {
    // Null when the saved index can't be loaded; callers then measure from disk, or refuse as find
    // does.
    return DiskIndex::load(ScanScope::home().indexFile(defaultDataFolder()));
}

// The catalog's rows for `home`. Finding the pick lists' items walks the project folders
// and the downloads, and asking whether Docker runs costs up to its probe's time limit, so
// a command that names one category asks only for what that category needs.
std::vector<CleanCategory> catalogRows(const std::string& home, bool withDocker, bool withPickLists) {
    std::vector<ProjectArtifact> projects;
    std::vector<std::string> installers;
    if (withPickLists) {
        projects = ProjectScanner::artifacts(ProjectScanner::defaultRoots(home), projectDepth);
        for (const auto& download : DownloadsScanner::oldInstallersOfHome(home, oldInstallerDays, Date::now())) {
            installers.push_back(download.url);
        }
    }
    // Docker is included only when the caller wants it and Shell::has finds the docker tool.
    return Catalog::categories(home, withDocker && Shell::has("docker"), projects, installers, {}, {});
}

std::int64_t measured(const CleanCategory& category, const std::shared_ptr<const DiskIndex>& index,
                      const std::string& home) {
    // Docker's size comes from the cleaner's measure, whose guard is given no paths; an unknown
    // size counts as 0, so the row is dropped.
    if (category.isDocker) return Cleaner(PathGuard(home, {})).measure(category).value_or(0);
    // Otherwise the saved index gives the size, and the paths are scanned only when there is no
    // index.
    if (index) return index->measure(category.paths);
    return SizeScanner::size(category.paths);
}

Measured measuredCategories(const std::shared_ptr<const DiskIndex>& index, const std::string& home) {
    Measured rows;
    for (const auto& category : catalogRows(home, true, true)) {
        const std::int64_t bytes = measured(category, index, home);
        // Categories measuring 0 or less are left out, so report, caches and plan show no empty
        // rows.
        if (bytes > 0) rows.emplace_back(category, bytes);
    }
    // stable_sort keeps the catalog's order among equal sizes, so two categories of the same size
    // stay in the order the catalog lists them.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& left, const auto& right) { return left.second > right.second; });
    return rows;
}

std::int32_t report(std::ostream& out) {
    const auto index = loadHomeIndex();
    const std::string home = currentHome();
    // The free-space line is left out when the disk status can't be read.
    if (const auto status = DiskStatus::read(home)) {
        line(out, ByteFormat::longText(status->free) + " free of " + ByteFormat::longText(status->total) + "\n");
    }
    const auto measured = measuredCategories(index, home);
    std::int64_t cleanable = 0;
    // The total adds every measured row, including those past the first reportRows that are not
    // printed.
    for (const auto& entry : measured) cleanable += entry.second;
    line(out, "Cleanable (" + ByteFormat::longText(cleanable) + "):");
    for (std::size_t i = 0; i < measured.size() && i < reportRows; ++i) {
        line(out, "  " + sizeColumn(measured[i].second) + measured[i].first.name);
    }
    if (index) {
        line(out, "\nBiggest folders:");
        std::size_t shown = 0;
        for (const auto& child : index->children(index->rootPath)) {
            if (!child.isFolder) continue;
            // shown++ == 8 breaks on the ninth folder before printing it, so at most 8 lines
            // appear; entries that are not folders are skipped without counting.
            if (shown++ == biggestFolderRows) break;
            line(out, "  " + sizeColumn(child.bytes) + PathDisplay::tilde(child.url, home));
        }
    }
    return 0;
}

std::int32_t caches(std::ostream& out) {
    const auto index = loadHomeIndex();
    for (const auto& [category, bytes] : measuredCategories(index, currentHome())) {
        // The id is cut or padded to 16 characters and followed by a space, so names line up.
        line(out, sizeColumn(bytes) + column(category.id, 16) + " " + category.name);
    }
    return 0;
}

std::int32_t clean(const CommandLine2& command, std::ostream& out) {
    const std::string home = currentHome();
    // Only these two ids need the project walk and the old-installer scan, and only "docker" needs
    // the Docker probe; every other clean skips those costs.
    const bool pickList = command.id == "projects" || command.id == "downloads";
    const auto rows = catalogRows(home, command.id == "docker", pickList);
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& entry) { return entry.id == command.id; });
    // The index is loaded only when the id is found. An unknown id and a category measuring 0
    // bytes both end with the same message and status 1.
    const std::int64_t bytes = row == rows.end() ? 0 : measured(*row, loadHomeIndex(), home);
    if (bytes <= 0) {
        line(out, "No cache called '" + command.id + "'. See `korvane caches`.");
        return 1;
    }
    const CleanCategory& category = *row;
    // Only pick lists are refused: their items are chosen one by one in the app. AI models,
    // named here on purpose, are cleaned like any other cache.
    if (category.isPickList) {
        line(out, category.name + " needs choosing item by item; use the Korvane app.");
        return 1;
    }
    // Without --yes this is only a preview; it too exits with 1, since nothing was changed.
    if (!command.confirmed) {
        line(out, "This would clean " + category.name + " (" + ByteFormat::longText(bytes) + "). Add --yes to do it.");
        return 1;
    }
    // Unlike the guard used for measuring, this guard is built with the category's own paths.
    const Cleaner cleaner(PathGuard(home, category.paths));
    const CleanResult result = cleaner.clean(category, CleanMode::deleteNow);
    line(out, "Freed " + ByteFormat::longText(result.freedBytes) + " from " + category.name + ".");
    for (const auto& error : result.errors) line(out, "  ! " + error);
    // Each error gets its own line, and any error makes the status 1 even when some bytes were
    // freed.
    return result.errors.empty() ? 0 : 1;
}

std::int32_t plan(const CommandLine2& command, std::ostream& out) {
    // A goal that planReading could not read as a whole number is refused before anything is
    // measured.
    if (command.unreadGoal) {
        line(out, "Not a goal in gigabytes: " + *command.unreadGoal);
        return 1;
    }
    std::optional<std::int64_t> goal;
    if (command.goalGB) {
        // The message's limit is the largest whole number of decimal gigabytes whose bytes fit 64
        // bits: 9223372036 × 10^9 stays below 2^63 − 1 ≈ 9.223 × 10^18.
        goal = FreeUpPlanner::goalBytes(*command.goalGB);
        if (!goal) {
            line(out, "That goal is too large: a plan can aim for at most 9223372036 GB.");
            return 1;
        }
    }
    const auto index = loadHomeIndex();
    std::vector<PlanCandidate> candidates;
    for (const auto& [category, bytes] : measuredCategories(index, currentHome())) {
        // Categories cleaned only on their own, and Docker, never enter the plan.
        if (leftOutOfPlans(category)) continue;
        // Every candidate is marked safe, and the catalog's note becomes its reason, which is
        // printed after its title.
        candidates.push_back(PlanCandidate{category.id, category.name, bytes, PlanTier::safe, category.note});
    }
    // goal stays empty when no gigabytes were given.
    const auto planned = FreeUpPlanner::plan(candidates, goal, PlanTier::review);
    std::int64_t total = 0;
    for (const auto& candidate : planned) total += candidate.bytes;
    // Nothing is cleaned here; the total is only the sum of the planned candidates' bytes.
    line(out, "A free-up plan would clean " + ByteFormat::longText(total) + " (nothing changed):");
    for (const auto& candidate : planned) {
        line(out, "  " + sizeColumn(candidate.bytes) + candidate.title + ": " + candidate.reason);
    }
    line(out, "\nUse the Korvane tray app to include idle projects, old downloads and duplicates.");
    return 0;
}

std::int32_t find(const CommandLine2& command, std::ostream& out) {
    const auto index = loadHomeIndex();
    // find reads only the saved index and never scans the disk, so without an index it exits with
    // 1.
    if (!index) {
        line(out, "Open Korvane once so it can build its index.");
        return 1;
    }
    FindQuery query;
    query.text = command.text;
    query.limit = findLimit;
    const std::string home = currentHome();
    // Each hit prints its size, then its path with the home folder shown as a tilde.
    for (const auto& result : index->search(query, Date::now())) {
        line(out, sizeColumn(result.bytes) + PathDisplay::tilde(result.url, home));
    }
    return 0;
}

}  // namespace

// help prints the usage text and keeps status 0; every other kind returns its handler's status.
std::int32_t run(const CommandLine2& command, std::ostream& out) {
    std::int32_t status = 0;
    switch (command.kind) {
        case CommandLine2::Kind::help:
            line(out, usage);
            break;
        case CommandLine2::Kind::report:
            status = report(out);
            break;
        case CommandLine2::Kind::caches:
            status = caches(out);
            break;
        case CommandLine2::Kind::clean:
            status = clean(command, out);
            break;
        case CommandLine2::Kind::plan:
            status = plan(command, out);
            break;
        case CommandLine2::Kind::find:
            status = find(command, out);
            break;
    }
    // Flushed here so every line has reached the stream before the status goes back to the caller.
    out.flush();
    return status;
}

std::int32_t run(const CommandLine2& command) {
    // Writes to standard output.
    return run(command, std::cout);
}

}  // namespace korvane::CommandRunner
