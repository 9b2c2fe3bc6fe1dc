#pragma once

// Queries on the extra working trees of git repositories. Every git command runs
// "/usr/bin/git" directly with "-C" and the folder; the read-only ones also pass
// "--no-optional-locks" so that a scan never competes with the user's own git for
// the index lock. A repository's own configuration must not run programs when we
// look at it (a planted core.fsmonitor would run on every status), so every command
// also clears core.fsmonitor and points core.hooksPath at nothing.
//
// Only pruning and removing change anything; the rest only read. All are
// synchronous and stateless: callers run them on background tasks.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/shell.h"
#include "cleanup/worktree.h"
#include "platform/date.h"

namespace korvane::DevTools {

// Names of folders and files that tools rebuild or that carry nothing personal.
const std::set<std::string, std::less<>>& rebuildable();

// The repository's worktrees, main first; empty when git fails.
std::vector<Worktree> worktrees(const std::string& repository);
std::vector<Worktree> parseWorktrees(std::string_view porcelain);

// Folders holding a ".git" folder, down to `maxDepth` levels below each root, root by
// root in walk order. Hidden folders, "node_modules" and "target" are not entered.
std::vector<std::string> findRepositories(const std::vector<std::string>& roots, int maxDepth = 4);

// The later of the last commit's time and the newest reflog entry's; absent when git
// gives neither.
std::optional<Date> lastActivity(const std::string& worktreePath);
// The seconds since 1970 between the first "{" and the first "}" of the reflog line.
std::optional<double> reflogSeconds(std::string_view output);

// True for an extra, present worktree whose activity lies strictly before now - days.
bool isStale(const Worktree& worktree, std::optional<Date> lastActivity, int days, Date now);

// What git status says of a worktree's uncommitted and untracked changes; `unknown` when
// git failed or did not answer in time.
enum class Changes { none, some, unknown };
Changes changes(const std::string& worktreePath);
// True when the worktree has uncommitted or untracked changes, and also when git
// cannot tell: a worktree we cannot read is never offered for removal.
bool hasChanges(const std::string& worktreePath);
// Why a worktree that is not to lose anything was kept: "'PATH' has uncommitted changes,
// so it was kept" or, when git gave no answer, "git didn't answer about 'PATH', so it was
// kept"; absent for a worktree without changes.
std::optional<std::string> keptBecause(const std::string& worktreePath);

// The worktree's ignored files that a user would lose with the folder (".env"),
// leaving out what tools rebuild.
std::vector<std::string> ignoredFiles(const std::string& worktreePath);
std::vector<std::string> personalIgnoredFiles(std::string_view ignoredStatus);
// "has ignored .env" or "has ignored .env and 2 more"; absent for no files.
std::optional<std::string> ignoredSummary(const std::vector<std::string>& files);

// The extra worktrees below the roots that are neither main nor prunable, have no
// changes and saw no activity for `days` days.
std::vector<OldWorktree> oldWorktrees(const std::vector<std::string>& roots, int days = 30, Date now = Date::now());

// The folder holding the repository's shared git folder (the main checkout); absent
// when git does not answer.
std::optional<std::string> mainRepository(const std::string& worktreePath);

// True when the folder is a linked worktree of the repository: its ".git" file names one
// of the repository's worktree records, and that record names the folder back. git
// lists whatever folder a record names, which can be any folder at all.
bool isLinkedWorktreeOf(const std::string& repository, const std::string& path);

// Lets git forget the worktrees whose folders are gone; true when git exits with 0.
bool pruneWorktrees(const std::string& repository);
// The same with git's own answer, for a message.
ShellResult pruneWorktreeRecords(const std::string& repository);

// Removes one worktree with git, never forcing it. Its status is read again first, so
// a worktree that was clean when it was listed but has changes now is kept; git itself
// then refuses a dirty or locked worktree. Status 0 when it was removed; otherwise the
// reason in `output`.
ShellResult removeWorktree(const std::string& repository, const std::string& worktreePath);

}  // namespace korvane::DevTools
