#pragma once

// The small system repairs of the Maintenance page, mapped to what a Linux desktop
// has: flush the resolver's DNS cache, rebuild the file search index, drop the kernel's
// page cache, rebuild the "Open With" databases, rebuild the font cache, clear the
// thumbnail cache and restart the file manager and panel. Each task runs fixed
// programs with argument lists; each program is looked up once, and a task whose
// program is missing says so instead of running. Tasks that need administrator rights
// run through pkexec, which asks for the password in the desktop's own window. Nothing
// here deletes user files: the only folder emptied is the thumbnail cache.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cleanup/shell.h"

namespace korvane {

// One program run of a task.
struct MaintenanceStep {
    std::string tool;                    // the program's name, as the missing-tool text gives it
    std::optional<std::string> program;  // its absolute path; absent when it isn't installed
    std::vector<std::string> arguments;
    bool needsAdmin = false;

    bool operator==(const MaintenanceStep&) const = default;
};

struct MaintenanceTask {
    std::string id;
    std::string title;
    std::string detail;
    std::vector<MaintenanceStep> steps;        // run in order; the first failure ends the run
    std::optional<std::string> emptiedFolder;  // a cache folder whose contents the task deletes
    bool needsAdmin = false;                   // some step runs with administrator rights
    std::optional<std::string> confirmation;

    // The first program the task needs that isn't installed, or absent.
    std::optional<std::string> missingTool() const;
    // "Needs <tool>, which isn't installed." or absent.
    std::optional<std::string> missingToolText() const;

    bool operator==(const MaintenanceTask&) const = default;
};

namespace Maintenance {

// Runs one program with the given arguments and returns its result.
using Runner = std::function<ShellResult(const std::string& program, const std::vector<std::string>& arguments)>;

// How a program is found: by name on the search path, then in the administrator's
// folders (/usr/sbin, /sbin), which a user's PATH often leaves out.
using ProgramLookup = std::function<std::optional<std::string>(const std::string& name)>;
std::optional<std::string> findTool(const std::string& name);

// The seven tasks in the page's order, for the given home and lookup. The first call of
// tasks() builds them once for the current user.
std::vector<MaintenanceTask> makeTasks(const std::string& home, const ProgramLookup& lookup);
const std::vector<MaintenanceTask>& tasks();

// The argument list that runs `program` with administrator rights through pkexec.
std::vector<std::string> adminArguments(const std::string& pkexec, const std::string& program,
                                        const std::vector<std::string>& arguments);
// Runs the program with administrator rights; status 126 means the prompt was dismissed.
ShellResult runAsAdmin(const std::string& program, const std::vector<std::string>& arguments);

// Runs the task to its end: absent on success, else the text describing the failure
// ("Cancelled" when the password prompt was dismissed). Blocks.
std::optional<std::string> run(const MaintenanceTask& task);
std::optional<std::string> run(const MaintenanceTask& task, const Runner& runner, const Runner& adminRunner);

}  // namespace Maintenance

}  // namespace korvane
