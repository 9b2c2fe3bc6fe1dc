#include "cleanup/worktrees.h"

#include <sys/stat.h>

#include "cleanup/limited_walk.h"
#include "cleanup/tool_output.h"
#include "platform/path_parts.h"

namespace korvane {

namespace {

constexpr const char* git = "/usr/bin/git";

// Every git command starts with these: settings that would let the repository's own
// configuration start programs are switched off for this one command.
ShellResult runGit(bool readOnly, const std::string& folder, const std::vector<std::string>& rest) {
    std::vector<std::string> arguments = {"-c", "core.fsmonitor=", "-c", "core.hooksPath=/dev/null"};
    if (readOnly) arguments.push_back("--no-optional-locks");
    arguments.push_back("-C");
    arguments.push_back(folder);
    arguments.insert(arguments.end(), rest.begin(), rest.end());
    return Shell::exec(git, arguments);
}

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
    ShellResult result = runGit(false, repository, {"worktree", "list", "--porcelain"});
    if (result.status != 0) return {};
    return parseWorktrees(result.output);
}

std::vector<Worktree> DevTools::parseWorktrees(std::string_view porcelain) {
    std::vector<Worktree> found;
    std::size_t blockNumber = 0;
    for (std::string_view block : ToolOutput::split(porcelain, "\n\n")) {
        const bool isFirst = blockNumber++ == 0;
        std::optional<std::string> path;
        Worktree worktree;
        for (std::string_view line : ToolOutput::nonEmptyLines(block)) {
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

bool DevTools::hasChanges(const std::string& worktreePath) {
    ShellResult result = runGit(true, worktreePath, {"status", "--porcelain"});
    if (result.status != 0) return true;
    return !ToolOutput::trimmed(result.output).empty();
}

std::vector<std::string> DevTools::ignoredFiles(const std::string& worktreePath) {
    ShellResult result =
        runGit(true, worktreePath, {"status", "--porcelain", "--ignored=matching", "--untracked-files=normal"});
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
    return runGit(false, repository, {"worktree", "prune"}).status == 0;
}

ShellResult DevTools::removeWorktree(const std::string& repository, const std::string& worktreePath) {
    // A worktree judged clean when it was listed may have changed since; look again
    // right before the removal. A folder that is gone has nothing to lose: git answers.
    struct stat info {};
    if (::lstat(worktreePath.c_str(), &info) == 0 && hasChanges(worktreePath)) {
        return {1, "'" + worktreePath + "' has uncommitted changes, so it was kept"};
    }
    // The path comes from git's own listing, which a repository's records decide; "--"
    // keeps one that begins with "-" from being read as an option such as --force.
    return runGit(false, repository, {"worktree", "remove", "--", worktreePath});
}

}  // namespace korvane
