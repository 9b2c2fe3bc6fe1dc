#pragma once

// One build or dependency folder found beside its project's marker file: a
// "node_modules" next to a "package.json", a "target" next to a "Cargo.toml".
// The project's own tools recreate it, so it can go without losing work.

#include <optional>
#include <string>

#include "platform/date.h"
#include "platform/path_parts.h"

namespace korvane {

struct ProjectArtifact {
    // Absolute path of the artifact folder; it identifies the artifact.
    std::string url;
    // The folder's name, one of ProjectScanner::markers' keys.
    std::string kind;
    // The newest change among the project's own entries; absent when none could be read.
    std::optional<Date> lastTouched;

    // The project folder the artifact belongs to.
    std::string project() const { return deletingLastPathComponent(url); }

    bool operator==(const ProjectArtifact&) const = default;
};

}  // namespace korvane
