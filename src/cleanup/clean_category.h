#pragma once

// One cleanable category: a named set of places (caches, logs, leftovers, or the
// items of a pick list) plus, for some, the command of the tool that owns the data.
// The catalog builds these for one home folder; other features build one-off
// categories for the cleaner. The id is the vocabulary the rest of the app uses.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cleanup/trash.h"

namespace korvane {

struct CleanCategory {
    std::string id;                      // stable lowercase key, such as "npm"
    std::string name;                    // display name
    std::string note;                    // one line on what goes and how it comes back
    std::vector<std::string> paths;      // absolute places the category covers
    std::optional<std::string> command;  // the owning tool's own clean command line
    bool isDocker = false;               // measured and cleaned only through the docker tool
    bool isPickList = false;             // paths are separate items the user chooses among
    bool removesItems = false;           // cleaning deletes each path; otherwise folders are emptied and kept

    // The first word of the command, or absent.
    std::optional<std::string> tool() const;
    // Pick lists and AI models are never cleaned together with other categories.
    bool cleansAlone() const;
    // Only the tool can tell this category's size; never size it from an index.
    bool measuredByTool() const;
    // A copy keeping only the paths that exist (links followed: a broken link is missing).
    CleanCategory keepingExistingPaths() const;

    bool operator==(const CleanCategory&) const = default;
};

enum class CleanMode { deleteNow, moveToTrash };

struct CleanResult {
    std::int64_t freedBytes = 0;
    std::vector<std::string> errors;
    std::vector<std::string> notes;
    std::vector<TrashedItem> trashed;

    bool operator==(const CleanResult&) const = default;
};

}  // namespace korvane
