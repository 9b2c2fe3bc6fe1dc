#include "system/maintenance.h"

#include <unistd.h>

#include <algorithm>

#include "cleanup/cleaner.h"
#include "platform/process.h"
#include "platform/xdg.h"
#include "system/proc_text.h"

namespace korvane {
namespace {

MaintenanceStep step(const Maintenance::ProgramLookup& lookup, const std::string& tool,
                     std::vector<std::string> arguments, bool needsAdmin = false) {
    return MaintenanceStep{tool, lookup(tool), std::move(arguments), needsAdmin};
}

// The first candidate whose program is installed, else the first (which then shows
// as missing).
std::vector<MaintenanceStep> firstInstalled(std::vector<std::vector<MaintenanceStep>> candidates) {
    for (auto& candidate : candidates) {
        if (std::all_of(candidate.begin(), candidate.end(), [](const MaintenanceStep& s) { return s.program; })) {
            return std::move(candidate);
        }
    }
    return std::move(candidates.front());
}

MaintenanceTask task(std::string id, std::string title, std::string detail, std::vector<MaintenanceStep> steps,
                     std::optional<std::string> confirmation = std::nullopt) {
    MaintenanceTask made{std::move(id), std::move(title),       std::move(detail), std::move(steps), std::nullopt,
                         false,         std::move(confirmation)};
    made.needsAdmin =
        std::any_of(made.steps.begin(), made.steps.end(), [](const MaintenanceStep& s) { return s.needsAdmin; });
    return made;
}

}  // namespace

std::optional<std::string> MaintenanceTask::missingTool() const {
    for (const auto& one : steps) {
        if (!one.program) return one.tool;
    }
    return std::nullopt;
}

std::optional<std::string> MaintenanceTask::missingToolText() const {
    const auto tool = missingTool();
    if (!tool) return std::nullopt;
    return "Needs " + *tool + ", which isn't installed.";
}

namespace Maintenance {

std::optional<std::string> findTool(const std::string& name) {
    if (auto found = findProgram(name)) return found;
    for (const char* folder : {"/usr/sbin/", "/sbin/"}) {
        const std::string path = folder + name;
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return std::nullopt;
}

std::vector<MaintenanceTask> makeTasks(const std::string& home, const ProgramLookup& lookup) {
    const std::string dataHome = xdgDataHome(home);
    std::vector<MaintenanceTask> list;
    list.push_back(task("dns", "Flush DNS cache", "Fixes websites that won't load after a network or DNS change.",
                        {step(lookup, "resolvectl", {"flush-caches"}, true)}));
    list.push_back(
        task("spotlight", "Rebuild search index",
             "Fixes missing or stale search results. File search is slower for a while as it re-indexes.",
             firstInstalled({{step(lookup, "updatedb", {}, true)},
                             {step(lookup, "tracker3", {"reset", "--filesystem"})},
                             {step(lookup, "balooctl", {"purge"})}}),
             "The file search index forgets everything and indexes your computer again, which can take hours. Search "
             "results are incomplete until it finishes."));
    // sync first so that dirty pages are written and the drop frees as much as it can.
    list.push_back(task("memory", "Free up inactive memory",
                        "Clears memory Linux is holding for closed apps. Usually unnecessary; Linux manages this "
                        "itself.",
                        {step(lookup, "sync", {}), step(lookup, "sysctl", {"-q", "vm.drop_caches=3"}, true)}));
    list.push_back(task("launchservices", "Rebuild Open With menu",
                        "Removes duplicate or stale apps from Open With and fixes wrong default apps.",
                        {step(lookup, "update-desktop-database", {dataHome + "/applications"}),
                         step(lookup, "update-mime-database", {dataHome + "/mime"})}));
    list.push_back(task("fonts", "Clear font caches",
                        "Fixes garbled or missing fonts. Takes effect after you log out and back in.",
                        {step(lookup, "fc-cache", {"-r"})}));
    MaintenanceTask previews =
        task("quicklook", "Reset file previews", "Fixes wrong or blank file previews and thumbnails.", {});
    previews.emptiedFolder = xdgCacheHome(home) + "/thumbnails";
    list.push_back(std::move(previews));
    list.push_back(
        task("finder", "Restart file manager and panel",
             "Fixes a stuck file manager, panel or desktop. Open file manager windows close.",
             firstInstalled({{step(lookup, "kquitapp6", {"plasmashell"}), step(lookup, "kstart", {"plasmashell"})},
                             {step(lookup, "kquitapp5", {"plasmashell"}), step(lookup, "kstart5", {"plasmashell"})},
                             {step(lookup, "nautilus", {"-q"})}}),
             "The file manager and the panel quit and reopen straight away. Copies or moves the file "
             "manager is doing right now are stopped."));
    return list;
}

const std::vector<MaintenanceTask>& tasks() {
    static const std::vector<MaintenanceTask> list = makeTasks(currentHome(), findTool);
    return list;
}

std::vector<std::string> adminArguments(const std::string& pkexec, const std::string& program,
                                        const std::vector<std::string>& arguments) {
    std::vector<std::string> words{pkexec, program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

ShellResult runAsAdmin(const std::string& program, const std::vector<std::string>& arguments) {
    static const std::optional<std::string> pkexec = findTool("pkexec");
    if (!pkexec) return ShellResult{-1, "Needs pkexec, which isn't installed."};
    auto words = adminArguments(*pkexec, program, arguments);
    words.erase(words.begin());
    return Shell::exec(*pkexec, words);
}

std::optional<std::string> run(const MaintenanceTask& task, const Runner& runner, const Runner& adminRunner) {
    if (const auto missing = task.missingToolText()) return missing;
    for (const auto& one : task.steps) {
        const ShellResult result =
            one.needsAdmin ? adminRunner(*one.program, one.arguments) : runner(*one.program, one.arguments);
        if (result.status == 0) continue;
        // pkexec's answer when the user dismissed the password prompt.
        if (one.needsAdmin && result.status == 126) return std::string("Cancelled");
        return ProcText::trimmed(result.output);
    }
    if (task.emptiedFolder) {
        const std::string home = currentHome();
        const Cleaner cleaner(PathGuard(home, {*task.emptiedFolder}));
        const CleanCategory cache{task.id, task.title, "", {*task.emptiedFolder}, std::nullopt, false, false, false};
        const CleanResult result = cleaner.clean(cache, CleanMode::deleteNow);
        if (!result.errors.empty()) return result.errors.front();
    }
    return std::nullopt;
}

std::optional<std::string> run(const MaintenanceTask& task) {
    return run(
        task,
        [](const std::string& program, const std::vector<std::string>& arguments) {
            return Shell::exec(program, arguments);
        },
        runAsAdmin);
}

}  // namespace Maintenance
}  // namespace korvane
