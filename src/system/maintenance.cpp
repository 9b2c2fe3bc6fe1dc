/*
 * Builds the maintenance tasks and runs them. makeTasks turns each task into ordered steps, each
 * tied to a program found by the lookup, and a task needs the administrator when any of its steps
 * does; tasks() builds that list once from the environment. run checks for missing programs,
 * creates prepared folders, runs the steps in order through the plain, admin or detached runner,
 * stops at the first failure and finally empties the task's folder. Admin steps go through pkexec,
 * under timeout when it is installed; detached ones are started with a double fork.
 */
#include "system/maintenance.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "cleanup/cleaner.h"
#include "cleanup/counted.h"
#include "platform/process.h"
#include "platform/xdg.h"
#include "system/proc_text.h"

namespace korvane {
namespace {

// The program is looked up when the task is built, so a missing one shows before anything runs.
MaintenanceStep step(const Maintenance::ProgramLookup& lookup, const std::string& tool,
                     std::vector<std::string> arguments, bool needsAdmin = false) {
    return MaintenanceStep{tool, lookup(tool), std::move(arguments), needsAdmin, false};
}

// A program started again that then keeps running by itself.
MaintenanceStep started(const Maintenance::ProgramLookup& lookup, const std::string& tool,
                        std::vector<std::string> arguments) {
    // Marked detached, so run hands it to the starter rather than the plain runner.
    return MaintenanceStep{tool, lookup(tool), std::move(arguments), false, true};
}

// The first candidate whose program is installed, else the first (which then shows
// as missing).
std::vector<MaintenanceStep> firstInstalled(std::vector<std::vector<MaintenanceStep>> candidates) {
    for (auto& candidate : candidates) {
        // A candidate counts as installed only when every one of its steps found its program.
        if (std::all_of(candidate.begin(), candidate.end(), [](const MaintenanceStep& s) { return s.program; })) {
            return std::move(candidate);
        }
    }
    return std::move(candidates.front());
}

MaintenanceTask task(std::string id, std::string title, std::string detail, std::vector<MaintenanceStep> steps,
                     std::optional<std::string> confirmation = std::nullopt) {
    MaintenanceTask made;
    made.id = std::move(id);
    made.title = std::move(title);
    made.detail = std::move(detail);
    made.steps = std::move(steps);
    made.confirmation = std::move(confirmation);
    // One admin step is enough to mark the whole task as needing the administrator.
    made.needsAdmin =
        std::any_of(made.steps.begin(), made.steps.end(), [](const MaintenanceStep& s) { return s.needsAdmin; });
    return made;
}

const std::string restartTitle = "Restart file manager and panel";
const std::string stoppedCopies = " Copies or moves the file manager is doing right now are stopped.";

// The file manager quits and comes back without a window of its own; the panel restarts
// where the desktop has a command for that. What the confirmation promises is exactly
// what the steps do.
MaintenanceTask restartTask(const Maintenance::ProgramLookup& lookup, Maintenance::Desktop desktop, int plasmaVersion) {
    using Maintenance::Desktop;
    const std::string bothDetail = "Fixes a stuck file manager, panel or desktop. Open file manager windows close.";
    const std::string bothConfirmation =
        "The file manager and the panel quit and reopen straight away." + stoppedCopies;
    switch (desktop) {
        case Desktop::gnome:
            // GNOME Shell's panel has no restart command.
            return task("finder", restartTitle, "Fixes a stuck file manager. Open file manager windows close.",
                        {step(lookup, "nautilus", {"-q"}), started(lookup, "nautilus", {"--gapplication-service"})},
                        "The file manager quits and reopens straight away." + stoppedCopies);
        case Desktop::kde: {
            // Plasma's shell is the panel and the desktop; Dolphin runs only while it has
            // windows, so there is no file manager to bring back.
            std::vector<std::vector<MaintenanceStep>> plasma{
                {step(lookup, "kquitapp6", {"plasmashell"}), started(lookup, "kstart", {"plasmashell"})},
                {step(lookup, "kquitapp5", {"plasmashell"}), started(lookup, "kstart5", {"plasmashell"})}};
            // Example: version 5 moves the kquitapp5/kstart5 pair to the front and drops the other
            // pair; version 6 drops the Plasma 5 pair; any other value keeps both, and
            // firstInstalled prefers the Plasma 6 pair when both are installed.
            if (plasmaVersion == 5) std::swap(plasma[0], plasma[1]);
            if (plasmaVersion == 5 || plasmaVersion == 6) plasma.pop_back();
            return task("finder", restartTitle, "Fixes a stuck panel or desktop.", firstInstalled(std::move(plasma)),
                        "The panel and the desktop quit and reopen straight away.");
        }
        case Desktop::xfce:
            return task("finder", restartTitle, bothDetail,
                        {step(lookup, "thunar", {"-q"}), started(lookup, "thunar", {"--daemon"}),
                         step(lookup, "xfce4-panel", {"-r"})},
                        bothConfirmation);
        case Desktop::cinnamon:
            // Cinnamon's panel comes back only with the whole shell (cinnamon --replace).
            return task("finder", restartTitle, "Fixes a stuck file manager. Open file manager windows close.",
                        {step(lookup, "nemo", {"-q"}), started(lookup, "nemo", {"--no-default-window"})},
                        "The file manager quits and reopens straight away." + stoppedCopies);
        case Desktop::mate:
            return task("finder", restartTitle, bothDetail,
                        {step(lookup, "caja", {"-q"}), started(lookup, "caja", {"--no-default-window"}),
                         started(lookup, "mate-panel", {"--replace"})},
                        bothConfirmation);
        case Desktop::unknown:
            break;
    }
    // With no steps the task has nothing to run; unavailable makes missingToolText report it, so
    // run stops before doing anything.
    MaintenanceTask unknown = task("finder", restartTitle, "Fixes a stuck file manager, panel or desktop.", {});
    unknown.unavailable = "Isn't available on this desktop.";
    return unknown;
}

}  // namespace

std::optional<std::string> MaintenanceTask::missingTool() const {
    for (const auto& one : steps) {
        // The first step without a program names the task's missing tool.
        if (!one.program) return one.tool;
    }
    return std::nullopt;
}

std::optional<std::string> MaintenanceTask::missingToolText() const {
    // The desktop's own reason comes before any missing program.
    if (unavailable) return unavailable;
    const auto tool = missingTool();
    if (!tool) return std::nullopt;
    return "Needs " + *tool + ", which isn't installed.";
}

namespace Maintenance {

std::optional<std::string> findTool(const std::string& name) {
    if (auto found = findProgram(name)) return found;
    // These are tried after PATH, since a user's PATH may leave the sbin folders out.
    for (const char* folder : {"/usr/sbin/", "/sbin/"}) {
        const std::string path = folder + name;
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return std::nullopt;
}

Desktop desktopNamed(const std::string& currentDesktop) {
    std::size_t start = 0;
    // Splits the colon-separated list and takes the first name it recognises, ignoring case:
    // "ubuntu:GNOME" skips "ubuntu" and gives gnome. The <= lets the last name, or an empty value,
    // be checked once; an empty value gives unknown.
    while (start <= currentDesktop.size()) {
        std::size_t end = currentDesktop.find(':', start);
        if (end == std::string::npos) end = currentDesktop.size();
        std::string name = currentDesktop.substr(start, end - start);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (name == "gnome") return Desktop::gnome;
        if (name == "kde") return Desktop::kde;
        if (name == "xfce") return Desktop::xfce;
        if (name == "x-cinnamon" || name == "cinnamon") return Desktop::cinnamon;
        if (name == "mate") return Desktop::mate;
        start = end + 1;
    }
    return Desktop::unknown;
}

Desktop currentDesktop() {
    // An unset variable reads as empty, which gives unknown.
    const char* value = std::getenv("XDG_CURRENT_DESKTOP");
    return desktopNamed(value ? value : "");
}

std::vector<MaintenanceTask> makeTasks(const std::string& home, const ProgramLookup& lookup, Desktop desktop,
                                       int plasmaVersion) {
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
    MaintenanceTask openWith = task("launchservices", "Rebuild Open With menu",
                                    "Removes duplicate or stale apps from Open With and fixes wrong default apps.",
                                    {step(lookup, "update-desktop-database", {dataHome + "/applications"}),
                                     step(lookup, "update-mime-database", {dataHome + "/mime"})});
    // run creates these folders before the first step, so both tools find the folders they work
    // in.
    openWith.preparedFolders = {dataHome + "/applications", dataHome + "/mime/packages"};
    list.push_back(std::move(openWith));
    list.push_back(task("fonts", "Clear font caches",
                        "Fixes garbled or missing fonts. Takes effect after you log out and back in.",
                        {step(lookup, "fc-cache", {"-r"})}));
    MaintenanceTask previews =
        task("quicklook", "Reset file previews", "Fixes wrong or blank file previews and thumbnails.", {});
    // The task has no steps; run empties this folder instead.
    previews.emptiedFolder = xdgCacheHome(home) + "/thumbnails";
    list.push_back(std::move(previews));
    list.push_back(restartTask(lookup, desktop, plasmaVersion));
    return list;
}

const std::vector<MaintenanceTask>& tasks() {
    // Built once, on the first call; later changes to the environment or to the installed programs
    // aren't seen.
    static const std::vector<MaintenanceTask> list = [] {
        const char* plasma = std::getenv("KDE_SESSION_VERSION");
        // An unset or non-numeric variable gives 0, which restartTask treats as no known Plasma
        // version.
        const int version = plasma ? std::atoi(plasma) : 0;
        return makeTasks(currentHome(), findTool, currentDesktop(), version);
    }();
    return list;
}

std::vector<std::string> adminArguments(const std::string& pkexec, const std::string& program,
                                        const std::vector<std::string>& arguments) {
    std::vector<std::string> words{pkexec, program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

std::vector<std::string> adminArguments(const std::string& pkexec, const std::string& program,
                                        const std::vector<std::string>& arguments,
                                        const std::optional<std::string>& timeout, std::chrono::seconds limit) {
    if (!timeout) return adminArguments(pkexec, program, arguments);
    // Example with a limit of 600 s: pkexec timeout --kill-after=10s -- 600s program arguments…,
    // so timeout stops the program at the limit and kills it 10 s later if it is still running.
    std::vector<std::string> words{pkexec, *timeout, "--kill-after=10s", "--", std::to_string(limit.count()) + "s",
                                   program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

ShellResult runAsAdmin(const std::string& program, const std::vector<std::string>& arguments) {
    return runAsAdminWithin(program, arguments, std::chrono::duration_cast<std::chrono::seconds>(Shell::toolLimit));
}

ShellResult runAsAdminWithin(const std::string& program, const std::vector<std::string>& arguments,
                             std::chrono::seconds limit) {
    const std::optional<std::string> pkexec = findTool("pkexec");
    const std::optional<std::string> timeout = findTool("timeout");
    if (!pkexec) return ShellResult{-1, "Needs pkexec, which isn't installed."};
    // pkexec becomes the program, which then runs as root, out of Korvane's reach;
    // timeout, running as root too, stops it at the limit, counted from when the password
    // was given. Until then pkexec runs as the user: one still waiting for a password
    // after twice the limit (no agent ever asks, a prompt left open) is stopped here.
    auto words = adminArguments(*pkexec, program, arguments, timeout, limit);
    // Shell::exec takes the program apart from its arguments, so pkexec leaves the word list.
    words.erase(words.begin());
    // Korvane's own limit is twice the program's limit plus 15 s, which is longer than timeout's
    // limit and its 10 s kill delay together.
    ShellResult result = Shell::exec(*pkexec, words, {}, 2 * limit + std::chrono::seconds(15));
    // Hitting Korvane's own limit is reported as a prompt left unanswered. Otherwise, and only
    // when timeout is in the command, 124 or 137 (128 plus SIGKILL, after the 10 s kill delay)
    // marks the program as stopped at its limit.
    if (result.timedOut) {
        const auto waited = 2 * limit;
        // Example: a limit of 600 s gives 1200 s, spelled as 20 minutes, while a limit of 45 s
        // gives 90 s, spelled in seconds.
        const std::string spelled =
            waited.count() % 60 == 0 ? counted(waited.count() / 60, "minute") : counted(waited.count(), "second");
        return ShellResult{-1, "The password prompt got no answer within " + spelled + ", so Korvane stopped it."};
    }
    // timeout's status when it stopped the program.
    if (timeout && (result.status == 124 || result.status == 137)) result.timedOut = true;
    return result;
}

ShellResult runAsUser(const std::string& program, const std::vector<std::string>& arguments,
                      std::chrono::milliseconds timeLimit) {
    return Shell::exec(program, arguments, {}, timeLimit);
}

ShellResult startDetached(const std::string& program, const std::vector<std::string>& arguments) {
    // Everything the child needs is made before fork: between fork and exec only
    // async-signal-safe calls are allowed in a threaded process.
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // The program outlives us: it gets no descriptor of ours beyond its standard three
    // (and the report pipe, closed by exec), and neither our blocked nor our ignored
    // signals, which exec would otherwise hand down.
    struct rlimit files {};
    // The highest descriptor the fallback close loop tries: the soft limit capped at 2^20, or
    // 65536 when the limit is unknown or unlimited.
    const int highest = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
                            ? static_cast<int>(std::min<rlim_t>(files.rlim_cur, 1 << 20))
                            : 1 << 16;
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigset_t none;
    sigemptyset(&none);
    // Opened in the parent with close-on-exec; the child dup2s it onto 0, 1 and 2, and dup2 clears
    // that flag on the copies.
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nothing < 0) return ShellResult{-1, std::string("Couldn't open /dev/null: ") + std::strerror(errno)};
    int report[2];
    // Both ends are close-on-exec: a successful exec closes the write end, so the parent's read
    // gets end-of-file, while a failed exec writes errno into it.
    if (::pipe2(report, O_CLOEXEC) != 0) {
        ::close(nothing);
        return ShellResult{-1, std::string("Couldn't create a pipe: ") + std::strerror(errno)};
    }
    // Two forks: the program is left to init, so it neither stays our zombie nor dies
    // with our session.
    const pid_t middle = ::fork();
    // The middle process starts a new session, leaving our terminal and process group, then forks
    // the program and exits at once.
    if (middle == 0) {
        ::setsid();
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(nothing, STDIN_FILENO);
            ::dup2(nothing, STDOUT_FILENO);
            ::dup2(nothing, STDERR_FILENO);
            const int keep = report[1];
            // close_range closes every descriptor from 3 up except the report end, in two ranges
            // around it; if either call fails, the loop below closes them one by one.
            const bool closed =
                (keep <= 3 || ::syscall(SYS_close_range, 3u, static_cast<unsigned>(keep) - 1, 0u) == 0) &&
                ::syscall(SYS_close_range, static_cast<unsigned>(keep) + 1, ~0u, 0u) == 0;
            if (!closed) {
                for (int fd = 3; fd < highest; ++fd) {
                    if (fd != keep) ::close(fd);
                }
            }
            // SIGKILL and SIGSTOP refuse the change, and the loop simply goes on past them.
            for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &byDefault, nullptr);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::execv(argv[0], argv.data());
            const int error = errno;
            // The parent reads this errno and reports it; 127 is the exit status after a failed
            // exec.
            [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        // A failed second fork is reported through the same pipe, as an errno.
        if (child < 0) {
            const int error = errno;
            [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
        }
        ::_exit(0);
    }
    ::close(nothing);
    ::close(report[1]);
    // The parent's write end is already closed, so the read below ends as soon as the middle and
    // final processes have closed theirs.
    if (middle < 0) {
        const int error = errno;
        ::close(report[0]);
        return ShellResult{-1, std::string("Couldn't start ") + program + ": " + std::strerror(error)};
    }
    int status = 0;
    // Reaping the middle process, which exits right after its fork, leaves no zombie; EINTR
    // retries the wait.
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    // The write end closes on a successful exec, so this returns at once either way.
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    // A full errno means the exec or the second fork failed; a read of 0 bytes means the exec
    // succeeded.
    if (got == static_cast<ssize_t>(sizeof error)) {
        return ShellResult{-1, std::string("Couldn't start ") + program + ": " + std::strerror(error)};
    }
    return ShellResult{0, ""};
}

std::optional<std::string> run(const MaintenanceTask& task, const Runner& runner, const Runner& adminRunner) {
    // Detached steps go through the plain runner here too.
    return run(task, runner, adminRunner, runner);
}

std::optional<std::string> run(const MaintenanceTask& task, const Runner& runner, const Runner& adminRunner,
                               const Runner& starter) {
    if (const auto missing = task.missingToolText()) return missing;
    // Each folder is created before any step runs; a folder that already exists is no error, and
    // one that can't be made stops the task.
    for (const auto& folder : task.preparedFolders) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) return "Couldn't create " + folder + ": " + error.message();
    }
    for (const auto& one : task.steps) {
        // Admin comes before detached: a step marked both goes to adminRunner.
        const ShellResult result = one.needsAdmin ? adminRunner(*one.program, one.arguments)
                                   : one.detached ? starter(*one.program, one.arguments)
                                                  : runner(*one.program, one.arguments);
        if (result.timedOut)
            return one.tool + (one.needsAdmin ? " didn't finish within 10 minutes, so it was stopped."
                                              : " didn't finish within 10 minutes, so Korvane stopped it.");
        // Steps run in order, and the first nonzero status ends the task with that step's trimmed
        // output as the message.
        if (result.status == 0) continue;
        // pkexec's answer when the user dismissed the password prompt.
        if (one.needsAdmin && result.status == 126) return std::string("Cancelled");
        return ProcText::trimmed(result.output);
    }
    if (task.emptiedFolder) {
        const std::string home = currentHome();
        // The guard is built from the home folder and only the emptied folder, and the category
        // lists just that folder, deleted at once; the first error is returned.
        const Cleaner cleaner(PathGuard(home, {*task.emptiedFolder}));
        const CleanCategory cache{task.id, task.title, "", {*task.emptiedFolder}, std::nullopt, false, false, false};
        const CleanResult result = cleaner.clean(cache, CleanMode::deleteNow);
        if (!result.errors.empty()) return result.errors.front();
    }
    // No value means the task ran all the way through.
    return std::nullopt;
}

std::optional<std::string> run(const MaintenanceTask& task) {
    return run(
        task,
        [](const std::string& program, const std::vector<std::string>& arguments) {
            // Wrapped in a lambda so that runAsUser's default time limit applies.
            return runAsUser(program, arguments);
        },
        runAsAdmin, startDetached);
}

}  // namespace Maintenance
}  // namespace korvane
