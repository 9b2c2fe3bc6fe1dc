#pragma once

// The small system repairs of the Maintenance page, mapped to what a Linux desktop
// has: flush the resolver's DNS cache, rebuild the file search index, drop the kernel's
// page cache, rebuild the "Open With" databases, rebuild the font cache, clear the
// thumbnail cache and restart the file manager and panel (the desktop's own, named by
// XDG_CURRENT_DESKTOP; a desktop Korvane doesn't know gets no restart). Each task runs fixed
// programs with argument lists; each program is looked up once, and a task whose
// program is missing says so instead of running. Tasks that need administrator rights
// run through pkexec, which asks for the password in the desktop's own window. Nothing
// here deletes user files: the only folder emptied is the thumbnail cache.

#include <chrono>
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
    // Started and left running on its own (a file manager or panel coming back); only
    // its start is waited for.
    bool detached = false;

    bool operator==(const MaintenanceStep&) const = default;
};

struct MaintenanceTask {
    std::string id;
    std::string title;
    std::string detail;
    std::vector<MaintenanceStep> steps;        // run in order; the first failure ends the run
    std::optional<std::string> emptiedFolder;  // a cache folder whose contents the task deletes
    // Folders made (with their parents) before the first step: the tools refuse to build
    // a database for a folder that isn't there, which is the usual case for a user's own.
    std::vector<std::string> preparedFolders;
    // Why the task can't run on this desktop at all, shown instead of a missing tool.
    std::optional<std::string> unavailable;
    bool needsAdmin = false;  // some step runs with administrator rights
    std::optional<std::string> confirmation;

    // The first program the task needs that isn't installed, or absent.
    std::optional<std::string> missingTool() const;
    // "Needs <tool>, which isn't installed.", the reason it is unavailable, or absent.
    std::optional<std::string> missingToolText() const;
    // The task can't run here (a tool is missing or the desktop has no such task).
    bool cannotRun() const { return unavailable || missingTool(); }

    bool operator==(const MaintenanceTask&) const = default;
};

namespace Maintenance {

// Runs one program with the given arguments and returns its result.
using Runner = std::function<ShellResult(const std::string& program, const std::vector<std::string>& arguments)>;

// How a program is found: by name on the search path, then in the administrator's
// folders (/usr/sbin, /sbin), which a user's PATH often leaves out.
using ProgramLookup = std::function<std::optional<std::string>(const std::string& name)>;
std::optional<std::string> findTool(const std::string& name);

// The desktops whose file manager and panel the restart task knows.
enum class Desktop { unknown, gnome, kde, xfce, cinnamon, mate };
// The first desktop of an XDG_CURRENT_DESKTOP value ("ubuntu:GNOME") that Korvane knows.
Desktop desktopNamed(const std::string& currentDesktop);
// From XDG_CURRENT_DESKTOP (and, for KDE, KDE_SESSION_VERSION).
Desktop currentDesktop();

// The seven tasks in the page's order, for the given home, lookup and desktop. The first
// call of tasks() builds them once for the current user and desktop. `plasmaVersion`
// picks Plasma 5's or 6's tools (0: whichever is installed, 6 first).
std::vector<MaintenanceTask> makeTasks(const std::string& home, const ProgramLookup& lookup, Desktop desktop,
                                       int plasmaVersion = 0);
const std::vector<MaintenanceTask>& tasks();

// The argument list that runs `program` with administrator rights through pkexec.
std::vector<std::string> adminArguments(const std::string& pkexec, const std::string& program,
                                        const std::vector<std::string>& arguments);
// Runs the program as the user, stopped (with `timedOut`) past the time limit.
ShellResult runAsUser(const std::string& program, const std::vector<std::string>& arguments,
                      std::chrono::milliseconds timeLimit = Shell::toolLimit);
// The same run under timeout (its path) with the given limit, so that the limit holds
// on root's side once pkexec has become the program; the plain list without timeout.
std::vector<std::string> adminArguments(const std::string& pkexec, const std::string& program,
                                        const std::vector<std::string>& arguments,
                                        const std::optional<std::string>& timeout, std::chrono::seconds limit);
// Runs the program with administrator rights; status 126 means the prompt was dismissed.
// The time limit holds on root's side, where timeout stops the program (`timedOut` is then
// set); Korvane waits for pkexec, the password prompt included, and stops it only while it
// still waits for a password after twice the limit (status -1, saying so): the program,
// once root's, is beyond Korvane's reach.
ShellResult runAsAdmin(const std::string& program, const std::vector<std::string>& arguments);
// The same with another limit on root's side (the one above is 10 minutes).
ShellResult runAsAdminWithin(const std::string& program, const std::vector<std::string>& arguments,
                             std::chrono::seconds limit);

// Starts the program in a session of its own and leaves it running; status 0 once it
// has started, -1 with the reason when it couldn't. Its output goes to /dev/null.
ShellResult startDetached(const std::string& program, const std::vector<std::string>& arguments);

// Runs the task to its end: absent on success, else the text describing the failure
// ("Cancelled" when the password prompt was dismissed). Blocks.
std::optional<std::string> run(const MaintenanceTask& task);
// Detached steps go through `runner` here.
std::optional<std::string> run(const MaintenanceTask& task, const Runner& runner, const Runner& adminRunner);
std::optional<std::string> run(const MaintenanceTask& task, const Runner& runner, const Runner& adminRunner,
                               const Runner& starter);

}  // namespace Maintenance

}  // namespace korvane
