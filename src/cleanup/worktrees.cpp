#include "cleanup/worktrees.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <set>

#include "cleanup/limited_walk.h"
#include "cleanup/tool_output.h"
#include "platform/path_parts.h"
#include "platform/small_file.h"

namespace korvane {

namespace {

constexpr const char* git = "/usr/bin/git";

// Every git command starts with these: settings that would let the repository's own
// configuration start programs are switched off for this one command (log and reflog
// would run the configured signature program on a signed commit). A repository can
// also make git wait forever (its HEAD a named pipe), so every command has a limit.
ShellResult runGit(bool readOnly, const std::string& folder, const std::vector<std::string>& rest,
                   const ShellEnvironment& settings = {}) {
    // git's own status look before removing a worktree must see untracked files too,
    // whatever status.showUntrackedFiles says.
    std::vector<std::string> arguments = {"-c", "core.fsmonitor=",         "-c", "core.hooksPath=/dev/null",
                                          "-c", "log.showSignature=false", "-c", "status.showUntrackedFiles=normal"};
    if (readOnly) arguments.push_back("--no-optional-locks");
    arguments.push_back("-C");
    arguments.push_back(folder);
    arguments.insert(arguments.end(), rest.begin(), rest.end());
    // Only removing and pruning change anything; every other command is a question.
    const bool changes = rest.size() > 1 && rest[0] == "worktree" && rest[1] != "list";
    return Shell::exec(git, arguments, settings, changes ? Shell::toolLimit : Shell::probeLimit);
}

// A status compares file contents through the clean filters that the repository's
// configuration names, and each of those is a program of the repository's choosing.
// Their names are read first (reading configuration runs nothing), and every one is
// emptied for the command that follows. The settings travel in git's environment
// variables, where a name is never split at an "=" it holds, and git hands them on to
// the git processes it starts itself. A status also looks into every populated
// submodule with that submodule's own configuration, so its drivers are gathered too.
void collectFilterDrivers(const std::string& folder, int depth, std::set<std::string>& drivers) {
    ShellResult result = runGit(true, folder, {"config", "--name-only", "--get-regexp", "^filter\\..*\\.[^.]*$"});
    if (result.status == 0) {
        for (std::string_view name : ToolOutput::nonEmptyLines(result.output)) {
            const std::size_t last = name.rfind('.');
            if (last == std::string_view::npos || last <= 7) continue;
            drivers.emplace(name.substr(0, last));
        }
    }
    if (depth >= 4) return;
    ShellResult listed = runGit(true, folder, {"ls-files", "-z", "--stage"});
    if (listed.status != 0) return;
    for (std::string_view entry : ToolOutput::split(listed.output, std::string_view("\0", 1))) {
        const std::size_t tab = entry.find('\t');
        if (!entry.starts_with("160000 ") || tab == std::string_view::npos) continue;
        const std::string submodule = folder + "/" + std::string(entry.substr(tab + 1));
        struct stat info {};
        if (::lstat((submodule + "/.git").c_str(), &info) != 0) continue;  // not checked out
        collectFilterDrivers(submodule, depth + 1, drivers);
    }
}

ShellEnvironment filtersSwitchedOff(const std::vector<std::string>& folders) {
    std::set<std::string> drivers;
    for (const std::string& folder : folders) collectFilterDrivers(folder, 0, drivers);
    ShellEnvironment settings;
    std::size_t count = 0;
    for (const std::string& driver : drivers) {
        for (const char* key : {".clean", ".smudge", ".process", ".required"}) {
            const std::string number = std::to_string(count++);
            settings.emplace_back("GIT_CONFIG_KEY_" + number, driver + key);
            settings.emplace_back("GIT_CONFIG_VALUE_" + number, std::string_view(key) == ".required" ? "false" : "");
        }
    }
    settings.emplace_back("GIT_CONFIG_COUNT", std::to_string(count));
    return settings;
}

std::optional<std::string> canonical(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

// The first line of a small regular file; a link, a pipe or a folder gives nothing.
std::optional<std::string> firstLineOfFile(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > 64 * 1024) return std::nullopt;
    std::optional<std::string> text = readSmallFile(path, 64 * 1024);
    if (!text) return std::nullopt;
    return text->substr(0, text->find('\n'));
}

// git lists a linked worktree at whatever path the repository's record names, and a
// record can name any folder, such as another project or the home folder. The folder
// is that worktree only when its ".git" file points back at the record and the record
// points at that ".git" file.
}  // namespace

bool DevTools::isLinkedWorktreeOf(const std::string& repository, const std::string& path) {
    std::optional<std::string> link = firstLineOfFile(path + "/.git");
    if (!link || !link->starts_with("gitdir: ")) return false;
    std::string record = link->substr(8);
    if (record.empty()) return false;
    if (record.front() != '/') record = path + "/" + record;
    const std::optional<std::string> recordFolder = canonical(record);
    const std::optional<std::string> records = canonical(repository + "/.git/worktrees");
    if (!recordFolder || !records || deletingLastPathComponent(*recordFolder) != *records) return false;
    std::optional<std::string> back = firstLineOfFile(*recordFolder + "/gitdir");
    if (!back || back->empty()) return false;
    if (back->front() != '/') back = *recordFolder + "/" + *back;
    const std::optional<std::string> named = canonical(*back);
    return named && named == canonical(path + "/.git");
}

namespace {

bool isIgnoredNoise(std::string_view path) {
    const auto& names = DevTools::rebuildable();
    for (std::string_view component : ToolOutput::split(path, "/")) {
        if (component.empty()) continue;
        if (names.contains(component) || component.ends_with(".egg-info") || component.ends_with(".pyc") ||
            component.ends_with(".log")) {
            return true;
        }
    }
    return false;
}

}  // namespace

const std::set<std::string, std::less<>>& DevTools::rebuildable() {
    static const std::set<std::string, std::less<>> names = {
        "node_modules", ".next",         ".nuxt",       ".turbo",      ".cache",   ".parcel-cache", ".svelte-kit",
        "target",       "build",         "dist",        "out",         "coverage", ".venv",         "venv",
        "__pycache__",  ".pytest_cache", ".mypy_cache", ".ruff_cache", ".gradle",  "DerivedData",   ".build",
        "Pods",         ".terraform",    ".DS_Store",   ".idea",       ".vscode",
    };
    return names;
}

std::vector<Worktree> DevTools::worktrees(const std::string& repository) {
    // A worktree's path comes from the repository's own records and may hold a line
    // break followed by another "worktree" line; only the listing with NUL separators
    // tells such a path from two lines.
    ShellResult result = runGit(false, repository, {"worktree", "list", "--porcelain", "-z"});
    if (result.status != 0) return {};
    return parseWorktrees(result.output);
}

std::vector<Worktree> DevTools::parseWorktrees(std::string_view porcelain) {
    // The listing with NUL separators ends each line with a NUL and each block with one
    // more; the plain one uses line breaks the same way.
    const bool separatedByNul = porcelain.find('\0') != std::string_view::npos;
    const std::string_view lineEnd = separatedByNul ? std::string_view("\0", 1) : std::string_view("\n");
    const std::string blockEnd = std::string(lineEnd) + std::string(lineEnd);
    std::vector<Worktree> found;
    std::size_t blockNumber = 0;
    for (std::string_view block : ToolOutput::split(porcelain, blockEnd)) {
        const bool isFirst = blockNumber++ == 0;
        std::optional<std::string> path;
        Worktree worktree;
        for (std::string_view line : ToolOutput::split(block, lineEnd)) {
            if (line.empty()) continue;
            if (line.starts_with("worktree ")) {
                path = std::string(line.substr(9));
            } else if (line.starts_with("branch ")) {
                worktree.branch = ToolOutput::removingAll(line.substr(7), "refs/heads/");
            } else if (line.starts_with("prunable")) {
                worktree.isPrunable = true;
            }
        }
        if (!path) continue;
        worktree.path = std::move(*path);
        worktree.isMain = isFirst;
        found.push_back(std::move(worktree));
    }
    return found;
}

std::vector<std::string> DevTools::findRepositories(const std::vector<std::string>& roots, int maxDepth) {
    std::vector<std::string> repositories;
    for (const std::string& root : roots) {
        LimitedWalk::walk(root, maxDepth, [&](const WalkItem& item) {
            if (item.name == ".git") {
                if (item.isDirectory) repositories.push_back(item.parent);
                return false;
            }
            return item.name != "node_modules" && item.name != "target" && item.name.front() != '.';
        });
    }
    return repositories;
}

std::optional<Date> DevTools::lastActivity(const std::string& worktreePath) {
    std::optional<Date> latest;
    auto consider = [&](std::optional<double> seconds) {
        if (!seconds) return;
        Date date = Date::fromUnix(*seconds);
        if (!latest || date > *latest) latest = date;
    };
    ShellResult commit = runGit(true, worktreePath, {"log", "-1", "--format=%ct", "HEAD"});
    if (commit.status == 0) consider(ToolOutput::number(ToolOutput::trimmed(commit.output)));
    ShellResult reflog = runGit(true, worktreePath, {"reflog", "-1", "--date=unix", "--format=%gd", "HEAD"});
    if (reflog.status == 0) consider(reflogSeconds(reflog.output));
    return latest;
}

std::optional<double> DevTools::reflogSeconds(std::string_view output) {
    std::size_t open = output.find('{');
    std::size_t close = output.find('}');
    if (open == std::string_view::npos || close == std::string_view::npos || open > close) return std::nullopt;
    return ToolOutput::number(output.substr(open + 1, close - open - 1));
}

bool DevTools::isStale(const Worktree& worktree, std::optional<Date> lastActivity, int days, Date now) {
    if (worktree.isMain || worktree.isPrunable || !lastActivity) return false;
    return *lastActivity < now.adding(-static_cast<double>(days) * 86400.0);
}

DevTools::Changes DevTools::changes(const std::string& worktreePath) {
    // Untracked files and submodules count whatever the configuration says: a
    // status.showUntrackedFiles=no, common in some setups, would hide new work.
    ShellResult result = runGit(true, worktreePath,
                                {"status", "--porcelain", "--untracked-files=normal", "--ignore-submodules=none"},
                                filtersSwitchedOff({worktreePath}));
    if (result.status != 0 || result.timedOut) return Changes::unknown;
    return ToolOutput::trimmed(result.output).empty() ? Changes::none : Changes::some;
}

bool DevTools::hasChanges(const std::string& worktreePath) {
    return changes(worktreePath) != Changes::none;
}

std::optional<std::string> DevTools::keptBecause(const std::string& worktreePath) {
    switch (changes(worktreePath)) {
        case Changes::none:
            return std::nullopt;
        case Changes::some:
            return "'" + worktreePath + "' has uncommitted changes, so it was kept";
        case Changes::unknown:
            break;
    }
    return "git didn't answer about '" + worktreePath + "', so it was kept";
}

std::vector<std::string> DevTools::ignoredFiles(const std::string& worktreePath) {
    ShellResult result =
        runGit(true, worktreePath, {"status", "--porcelain", "--ignored=matching", "--untracked-files=normal"},
               filtersSwitchedOff({worktreePath}));
    if (result.status != 0) return {};
    return personalIgnoredFiles(result.output);
}

std::vector<std::string> DevTools::personalIgnoredFiles(std::string_view ignoredStatus) {
    std::vector<std::string> files;
    for (std::string_view line : ToolOutput::nonEmptyLines(ignoredStatus)) {
        if (!line.starts_with("!! ")) continue;
        std::string_view path = line.substr(3);
        while (!path.empty() && path.front() == '"') path.remove_prefix(1);
        while (!path.empty() && path.back() == '"') path.remove_suffix(1);
        if (isIgnoredNoise(path)) continue;
        if (!path.empty() && path.back() == '/') path.remove_suffix(1);
        files.emplace_back(path);
    }
    return files;
}

std::optional<std::string> DevTools::ignoredSummary(const std::vector<std::string>& files) {
    if (files.empty()) return std::nullopt;
    std::string summary = "has ignored " + lastPathComponent(files.front());
    if (files.size() > 1) summary += " and " + std::to_string(files.size() - 1) + " more";
    return summary;
}

std::vector<OldWorktree> DevTools::oldWorktrees(const std::vector<std::string>& roots, int days, Date now) {
    std::vector<OldWorktree> old;
    for (const std::string& repository : findRepositories(roots, 4)) {
        for (const Worktree& worktree : worktrees(repository)) {
            if (worktree.isMain || worktree.isPrunable) continue;  // spares asking git about them
            // What is listed here goes to the Trash when picked, so it must be the worktree.
            if (!isLinkedWorktreeOf(repository, worktree.path)) continue;
            std::optional<Date> activity = lastActivity(worktree.path);
            if (!isStale(worktree, activity, days, now) || hasChanges(worktree.path)) continue;
            old.push_back({worktree.path, repository, worktree.branch, *activity, ignoredFiles(worktree.path)});
        }
    }
    return old;
}

std::optional<std::string> DevTools::mainRepository(const std::string& worktreePath) {
    ShellResult result = runGit(true, worktreePath, {"rev-parse", "--path-format=absolute", "--git-common-dir"});
    if (result.status != 0) return std::nullopt;
    std::string_view commonDir = ToolOutput::trimmed(result.output);
    if (commonDir.empty() || commonDir.front() != '/') return std::nullopt;
    return deletingLastPathComponent(commonDir);
}

bool DevTools::pruneWorktrees(const std::string& repository) {
    return pruneWorktreeRecords(repository).status == 0;
}

ShellResult DevTools::pruneWorktreeRecords(const std::string& repository) {
    return runGit(false, repository, {"worktree", "prune"});
}

ShellResult DevTools::removeWorktree(const std::string& repository, const std::string& worktreePath) {
    // A worktree judged clean when it was listed may have changed since; look again
    // right before the removal. A folder that is gone has nothing to lose: git answers.
    struct stat info {};
    if (::lstat(worktreePath.c_str(), &info) == 0) {
        if (auto kept = keptBecause(worktreePath)) return {1, *kept};
    }
    // The path comes from git's own listing, which a repository's records decide; "--"
    // keeps one that begins with "-" from being read as an option such as --force.
    return runGit(false, repository, {"worktree", "remove", "--", worktreePath},
                  filtersSwitchedOff({repository, worktreePath}));
}

}  // namespace korvane
