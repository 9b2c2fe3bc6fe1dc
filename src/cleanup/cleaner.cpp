/*
 * Runs one category's clean. It refuses a pick list with no chosen items and Docker to the Trash,
 * then takes a per-category file lock and measures. Next it either runs the owning tool's command
 * or removes the files itself, prunes worktrees, measures again and reports the difference. Docker
 * and Homebrew are sized by tool probes and everything else by SizeScanner. Helpers pick the
 * newest nvm Node, classify tool failures and trim tool output for messages.
 */
#include "cleanup/cleaner.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <set>

#include "cleanup/byte_format.h"
#include "cleanup/byte_sum.h"
#include "cleanup/tool_probes.h"
#include "cleanup/worktrees.h"
#include "index/size_scanner.h"
#include "platform/directory_entries.h"
#include "platform/file_lock.h"
#include "platform/freedesktop_trash.h"
#include "platform/safe_remove.h"
#include "platform/utf8_text.h"
#include "platform/xdg.h"

namespace korvane {

namespace {

// After a successful tool run, a remainder of at least this many bytes is reported as kept.
constexpr std::int64_t keptNoteThreshold = 1'000'000;

// With `only`, keeps the category's paths that appear in it, in category order; entries of `only`
// outside the category are ignored, and an empty `only` yields no paths.
std::vector<std::string> workingPaths(const CleanCategory& category,
                                      const std::optional<std::vector<std::string>>& only) {
    if (!only) return category.paths;
    std::vector<std::string> result;
    for (const auto& path : category.paths) {
        if (std::find(only->begin(), only->end(), path) != only->end()) result.push_back(path);
    }
    return result;
}

// Skips the first character (the "v") and reads dot-separated integers, dropping a leading '+' and
// any piece from_chars cannot read whole: "v18.17.1" gives 18,17,1 and "v20.x.3" gives 20,3.
std::vector<std::int64_t> versionOf(std::string_view name) {
    std::vector<std::int64_t> version;
    std::string_view rest = name.substr(1);
    while (!rest.empty()) {
        std::size_t dot = rest.find('.');
        std::string_view piece = rest.substr(0, dot);
        if (piece.starts_with('+')) piece.remove_prefix(1);
        std::int64_t value = 0;
        auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        if (!piece.empty() && error == std::errc() && end == piece.data() + piece.size()) version.push_back(value);
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    return version;
}

// Counts UTF-8 characters, so a cut never splits one.
std::string firstCharacters(std::string_view text, std::size_t count) {
    // Each step passes one lead byte and its continuation bytes (10xxxxxx), so a count of 117
    // takes 117 characters, or the whole text if it is shorter.
    std::size_t index = 0;
    for (std::size_t taken = 0; index < text.size() && taken < count; ++taken) {
        ++index;
        while (index < text.size() && (static_cast<unsigned char>(text[index]) & 0xC0) == 0x80) ++index;
    }
    return std::string(text.substr(0, index));
}

// Counts the bytes that are not continuation bytes, which is one per character in valid UTF-8.
std::size_t characterCount(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The id as a file-name part: percent-encoded as a Trash path is, "/" included.
std::string lockName(std::string_view id) {
    // Any '/' left by encodePath becomes %2F, so an id such as "a/b" names one file in lockFolder
    // rather than a subfolder.
    std::string name;
    for (char c : FreedesktopTrash::encodePath(id)) name += c == '/' ? std::string("%2F") : std::string(1, c);
    return name;
}

bool contains(const std::string& text, std::string_view piece) {
    return text.find(piece) != std::string::npos;
}

}  // namespace

// An empty Trash or shell operation falls back to TrashUndo::moveToTrash or Shell::run; a given
// operation is used for every move and command.
Cleaner::Cleaner(PathGuard guard, TrashOperation trashOperation, ShellRunWithEnvironment shellOperation)
    : pathGuard(std::move(guard)), trash(std::move(trashOperation)), shell(std::move(shellOperation)) {
    if (!trash) trash = [](const std::string& path) { return TrashUndo::moveToTrash(path); };
    if (!shell) {
        shell = [](const std::string& line, const ShellEnvironment& environment, std::chrono::milliseconds limit) {
            return Shell::run(line, environment, limit);
        };
    }
}

// Probes go through the same injected runner, but with no extra environment and Shell::probeLimit.
ShellRun Cleaner::plainShell() const {
    return [run = shell](const std::string& line) { return run(line, {}, Shell::probeLimit); };
}

// Docker is sized only by its tool, so an absent result means unknown; Homebrew tries its tool and
// falls back to scanning its paths; every other category is scanned.
std::optional<std::int64_t> Cleaner::measure(const CleanCategory& category) const {
    if (category.isDocker) return DockerInfo::reclaimable(plainShell());
    if (category.id == "homebrew") {
        if (auto bytes = HomebrewInfo::reclaimable(plainShell())) return bytes;
    }
    return SizeScanner::size(category.paths);
}

// With chosen items only those are scanned, since the tool probes would size the whole category.
std::int64_t Cleaner::sizeForClean(const CleanCategory& category, const std::vector<std::string>& working,
                                   bool hasOnly) const {
    if (hasOnly) return SizeScanner::size(working);
    return measure(category).value_or(0);
}

CleanResult Cleaner::clean(const CleanCategory& category, CleanMode mode,
                           const std::optional<std::vector<std::string>>& only) const {
    CleanResult result;
    if (category.isPickList && !only) {
        // Pick-list items are chosen one by one; a clean that names none must never take
        // them all. (Models also clean alone, but as their own row: the callers of bulk
        // cleans leave them out, and the row's own clean names no items.)
        result.errors.push_back(category.name + " is cleaned only item by item: choose the items to remove.");
        return result;
    }
    std::vector<std::string> working = workingPaths(category, only);
    // This refusal comes before the lock and the measurement, so nothing is touched.
    if (category.isDocker && mode == CleanMode::moveToTrash) {
        result.errors.push_back("Docker can only be cleaned with Delete now");
        return result;
    }
    // Cleans of one category take turns, in this process or another, so each measures
    // what it removes itself and freed bytes are counted once.
    FileLock turn(lockFolder() + "/korvane-clean-" + lockName(category.id) + ".lock", FileLock::Kind::exclusive);
    // turn lives until clean returns, so both measurements and the removal happen under it.
    std::int64_t before = sizeForClean(category, working, only.has_value());

    // Main repositories are found before any worktree is removed, since a removed path can no
    // longer lead to its repository; the set prunes each repository once.
    std::set<std::string> repositories;
    if (category.id == "worktrees") {
        for (const auto& path : working) {
            if (auto repository = DevTools::mainRepository(path)) repositories.insert(*repository);
        }
    }

    bool toolDidTheWork = false;
    bool removeFilesNow = true;
    std::optional<std::string> tool = category.tool();
    // The tool runs only for Delete now on the whole category, so a Trash clean or a chosen subset
    // always removes files directly; a tool that is not installed falls through to removing files.
    if (mode == CleanMode::deleteNow && !only && category.command && tool) {
        if (Shell::has(*tool, shell)) {
            ShellResult run =
                shell(std::string(toolPrefix) + *category.command, toolEnvironment(currentHome()), Shell::toolLimit);
            if (run.timedOut) {
                // Stopped half way: what it left is in no known state, so nothing more is removed.
                result.errors.push_back(*tool +
                                        " didn't finish within 10 minutes, so Korvane stopped it. Nothing "
                                        "else was removed.");
                removeFilesNow = false;
            } else if (run.status == 0) {
                toolDidTheWork = true;
                removeFilesNow = false;
            } else {
                // Both nothingToDo and other leave removeFilesNow set, so Korvane removes the
                // files itself; only other adds a note.
                switch (classifyFailure(run.output)) {
                    case ToolFailure::busy: {
                        std::string error = *tool + " is busy: another " + *tool +
                                            " process is using its cache, so nothing was removed. Try again once it "
                                            "has stopped.";
                        if (*tool == "uv") error += " uvx servers (such as MCP servers) keep it busy while they run.";
                        result.errors.push_back(error);
                        removeFilesNow = false;
                        break;
                    }
                    case ToolFailure::nothingToDo:
                        break;
                    case ToolFailure::other:
                        result.notes.push_back(*tool + " couldn't run (" + firstLine(run.output) +
                                               "), so Korvane removed the files itself.");
                        break;
                }
            }
        }
    }
    // Docker is never removed file by file; its only route is its command.
    if (removeFilesNow && !category.isDocker) removeFiles(category, mode, working, result);

    // Pruning runs even when removal failed or was skipped.
    for (const auto& repository : repositories) DevTools::pruneWorktrees(repository);

    std::int64_t after = sizeForClean(category, working, only.has_value());
    // The kept note follows only a successful tool run; when Korvane removed the files itself, any
    // leftovers show as errors instead.
    if (toolDidTheWork && !category.isDocker && after >= keptNoteThreshold && tool) {
        result.notes.push_back(*tool + " kept " + ByteFormat::longText(after) + " it still uses.");
    }
    // A size that grew between the two measurements gives 0 freed rather than a negative number.
    result.freedBytes = std::max<std::int64_t>(0, subtractBytes(before, after));
    return result;
}

void Cleaner::removeFiles(const CleanCategory& category, CleanMode mode, const std::vector<std::string>& working,
                          CleanResult& result) const {
    // Each path is handled alone: a refusal or failure adds an error and moves on to the next
    // path.
    for (const auto& path : working) {
        try {
            // check throws PathGuardError for a path it refuses, and that path is skipped.
            pathGuard.check(path);
        } catch (const PathGuardError& refusal) {
            result.errors.push_back(refusal.description());
            continue;
        }
        // A worktree judged clean when the list was made may have gained work since;
        // look again right before it goes, so uncommitted changes are never lost.
        if (category.id == "worktrees") {
            if (auto kept = DevTools::keptBecause(path)) {
                result.errors.push_back(*kept);
                continue;
            }
        }
        // In Trash mode each path moves whole, even in categories whose folders are otherwise
        // emptied and kept; an empty return from trash records neither an item nor an error.
        if (mode == CleanMode::moveToTrash) {
            try {
                if (auto trashed = trash(path)) result.trashed.push_back(TrashedItem{path, *trashed});
            } catch (const std::exception& failure) {
                result.errors.push_back(failure.what());
            }
            continue;
        }
        // Both reach the place from the home folder without passing through a link.
        if (category.removesItems) {
            // With removesItems the path itself is deleted; otherwise removeContents empties the
            // folder, keeps it and returns one message per failure.
            if (auto failure = removeTree(pathGuard.home, path)) result.errors.push_back(*failure);
            continue;
        }
        std::vector<std::string> failures = removeContents(pathGuard.home, path, true);
        result.errors.insert(result.errors.end(), failures.begin(), failures.end());
    }
}

// Built from `home` for each tool run; KORVANE_NODE_BIN is empty when nvm has no Node.
ShellEnvironment Cleaner::toolEnvironment(const std::string& home) {
    // Always set, so a value inherited from the app's own environment never reaches the prefix.
    return {{"UV_LOCK_TIMEOUT", "10"}, {"KORVANE_NODE_BIN", nvmNodeBin(home).value_or("")}};
}

// Picks the highest version among the v-prefixed folders by comparing number lists
// lexicographically: v18.17.1 is below v20.3.0, and v20 is below v20.0 because a shorter prefix
// sorts first. On a tie the first listed wins, and an unreadable folder or no v entry gives
// nothing.
std::optional<std::string> Cleaner::nvmNodeBin(const std::string& home) {
    std::string versions = home + "/.nvm/versions/node";
    auto entries = listDirectory(versions);
    if (!entries) return std::nullopt;
    const std::string* best = nullptr;
    std::vector<std::int64_t> bestVersion;
    for (const auto& entry : *entries) {
        if (!entry.name.starts_with('v')) continue;
        std::vector<std::int64_t> version = versionOf(entry.name);
        if (!best || bestVersion < version) {
            best = &entry.name;
            bestVersion = std::move(version);
        }
    }
    if (!best) return std::nullopt;
    return versions + "/" + *best + "/bin";
}

// "no matching packages" is checked first and means nothing to do. Busy needs both a lock phrase
// and one of lock, in use, in-use or busy: "waiting for lock" is busy, while "another error" is
// other.
Cleaner::ToolFailure Cleaner::classifyFailure(std::string_view output) {
    std::string lower = lowercased(output);
    if (contains(lower, "no matching packages")) return ToolFailure::nothingToDo;
    static constexpr std::string_view lockPhrases[] = {"waiting for lock", "currently in-use", "currently in use",
                                                       "another",          "resource busy",    "is locked",
                                                       "lock file"};
    bool anyPhrase = std::any_of(std::begin(lockPhrases), std::end(lockPhrases),
                                 [&](std::string_view phrase) { return contains(lower, phrase); });
    if (!anyPhrase) return ToolFailure::other;
    if (contains(lower, "lock") || contains(lower, "in use") || contains(lower, "in-use") || contains(lower, "busy")) {
        return ToolFailure::busy;
    }
    return ToolFailure::other;
}

// Returns the first line that holds more than spaces and tabs, trimmed of them; a line over 120
// characters keeps 117 and gains "…", and blank or empty output gives "no output".
std::string Cleaner::firstLine(std::string_view output) {
    std::string_view rest = output;
    while (!rest.empty()) {
        std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos) continue;
        line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
        if (characterCount(line) > 120) return firstCharacters(line, 117) + "…";
        return std::string(line);
    }
    return "no output";
}

}  // namespace korvane
