#pragma once

// Carries out cleanups. Given a category it measures how many bytes it holds, and
// cleans it: through the owning tool's own command when that tool is installed and
// the user chose to delete now, otherwise by removing the category's places itself,
// at once or to the Trash with undo records. Every place passes the path guard first,
// and nothing is ever done through a symbolic link: a place that is a link is moved
// or deleted as the link, and a folder being emptied is never left through one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/clean_category.h"
#include "cleanup/path_guard.h"
#include "cleanup/shell.h"
#include "cleanup/trash.h"

namespace korvane {

struct Cleaner {
    enum class ToolFailure { busy, nothingToDo, other };

    // `trash` defaults to TrashUndo::moveToTrash, `shell` to Shell::run.
    explicit Cleaner(PathGuard pathGuard, TrashOperation trash = {}, ShellRunWithEnvironment shell = {});

    // The category's size in bytes; absent only for Docker when docker gives no answer.
    std::optional<std::int64_t> measure(const CleanCategory& category) const;

    // Cleans the category. With `only`, just the category's paths found in it are
    // touched (the ticked items of a pick list, the items the explorer hands in).
    // A category that cleans alone (pick lists, AI models) is cleaned only with `only`.
    CleanResult clean(const CleanCategory& category, CleanMode mode,
                      const std::optional<std::vector<std::string>>& only = std::nullopt) const;

    // What every tool command runs with: the uv lock time-out and, when nvm has Node
    // installed, its newest "bin" folder. Values travel in the environment; the fixed
    // `toolPrefix` (which reads them) goes in front of the command, after the login
    // start-up files have set the search path.
    static ShellEnvironment toolEnvironment(const std::string& home);
    static constexpr std::string_view toolPrefix =
        "export UV_LOCK_TIMEOUT=10; "
        "if [ -n \"${KORVANE_NODE_BIN:-}\" ]; then export PATH=\"$KORVANE_NODE_BIN:$PATH\"; fi; ";

    // The "bin" folder of the newest Node installed with nvm, or absent.
    static std::optional<std::string> nvmNodeBin(const std::string& home);
    // Sorts the output of a failed tool command.
    static ToolFailure classifyFailure(std::string_view output);
    // The first non-empty line of the output, cut to 118 characters; "no output" when none.
    static std::string firstLine(std::string_view output);

    PathGuard pathGuard;            // every place must pass it before anything happens to it
    TrashOperation trash;           // moves one item to the Trash
    ShellRunWithEnvironment shell;  // runs one command line with the login shell's environment

private:
    std::int64_t sizeForClean(const CleanCategory& category, const std::vector<std::string>& working,
                              bool hasOnly) const;
    ShellRun plainShell() const;
    void removeFiles(const CleanCategory& category, CleanMode mode, const std::vector<std::string>& working,
                     CleanResult& result) const;
};

}  // namespace korvane
